// The Tech Pack Lab in a real browser: Debian's Chromium driven by Playwright
// against loomaris-devserver on a temporary workspace holding one pack. Opens
// the pack, saves the quick edits, keeps what was typed when a save is
// refused, places and drags a callout on the flat, and tries a freeze; a role
// that may not edit packs reads why the unlocked pack is read-only.
//
//   node lab.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import { spawn, execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { shellPage } from "./harness.mjs";

const args = Object.fromEntries(
  process.argv
    .slice(2)
    .flatMap((value, index, all) => (value.startsWith("--") ? [[value.slice(2), all[index + 1]]] : [])),
);
const require = createRequire(path.join(path.resolve(args.ui), "package.json"));
const { chromium } = require("playwright-core");

const chromiumPath = ["chromium", "chromium-browser"]
  .map((name) => {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      return "";
    }
  })
  .find(Boolean);
if (!chromiumPath) throw new Error("chromium is not on PATH — scripts/setup installs it");

const root = mkdtempSync(path.join(tmpdir(), "loomaris-lab-"));
const workspace = path.join(root, "ws");
const server = spawn(args.devserver, [workspace, "0"], { stdio: ["ignore", "pipe", "inherit"] });
const base = await new Promise((resolve, reject) => {
  let seen = "";
  server.stdout.on("data", (chunk) => {
    seen += chunk;
    const match = seen.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
    if (match) resolve(match[0]);
  });
  server.on("exit", (code) => reject(new Error(`devserver exited with ${code}`)));
});

const shots = path.resolve(args.screenshots);
mkdirSync(shots, { recursive: true });
const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: ["--disable-gpu", "--no-first-run"] });
const { page, errors: pageErrors } = await shellPage(browser);

let passed = 0;
let failed = 0;
async function step(name, body) {
  if (failed) return;
  try {
    await body();
    passed += 1;
    console.log(`ok   ${name}`);
  } catch (error) {
    failed += 1;
    console.log(`FAIL ${name}\n     ${String(error?.message ?? error).split("\n").slice(0, 6).join("\n     ")}`);
    await page.screenshot({ path: path.join(shots, "lab-failed.png"), fullPage: true }).catch(() => {});
  }
}
async function shot(name) {
  const height = await page.evaluate(() => {
    const column = document.querySelector(".main-column");
    return column ? column.scrollHeight : document.documentElement.scrollHeight;
  });
  await page.setViewportSize({ width: 1280, height: Math.max(800, Math.min(height, 6000)) });
  await page.screenshot({ path: path.join(shots, `${name}.png`) });
  await page.setViewportSize({ width: 1280, height: 800 });
}
const text = (content) => page.getByText(content, { exact: false }).first();
const visible = (locator) => locator.waitFor({ state: "visible" });
const button = (name) => page.getByRole("button", { name, exact: true }).first();
function assert(condition, message) {
  if (!condition) throw new Error(message);
}
async function api(method, route, body) {
  return page.evaluate(
    async ([method, route, body]) => {
      const response = await fetch(`/api/v1${route}`, {
        method,
        headers: { "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      return { status: response.status, body: await response.json() };
    },
    [method, route, body],
  );
}
let packId = 0;
let chestCode = "";
const pack = async () => (await api("GET", `/tech-packs/${packId}`)).body;

try {
  await step("a workspace with one pack lists it in the Lab", async () => {
    await page.goto(base);
    const season = await api("POST", "/seasons", { name: "Eid 2027", kind: "festive", showroom_date: "2027-01-10" });
    assert(season.status < 300, `season: ${JSON.stringify(season.body)}`);
    const style = await api("POST", "/styles", { season_id: season.body.id, code: "EP-01", name: "Eid Panjabi" });
    assert(style.status < 300, `style: ${JSON.stringify(style.body)}`);
    const made = await api("POST", `/styles/${style.body.id}/tech-pack`, { source: "human", size_set: ["S", "M", "L"] });
    assert(made.status < 300, `pack: ${JSON.stringify(made.body)}`);
    packId = (await api("GET", "/tech-packs")).body.tech_packs[0].id;
    await page.locator(".sidebar .nav-item", { hasText: "Tech Pack Lab" }).first().click();
    await visible(text("📦 My Tech Packs — all created packs (1)"));
    await visible(text("Built by hand"));
    await visible(text("Editing is open in this mode"));
  });

  await step("opening the pack shows its card with the flats", async () => {
    await button("Open in editor").click();
    await visible(text("📄 Pack — Eid Panjabi"));
    await visible(button("Open now ↓"));
    await visible(page.locator("#tpEditor .flat-svg").first());
    await visible(page.getByTestId("pack-summary"));
    await shot("lab-open-pack");
  });

  await step("the chest and fabric quick edits save whole sections", async () => {
    await page.getByLabel("Chest for size S").fill("38");
    await page.getByLabel("Chest for size M").fill("40");
    await button("Save measurements").click();
    await visible(page.locator("#tpEditor").getByText("Saved ✓"));
    const chest = (await pack()).poms.find((pom) => pom.name.toLowerCase() === "chest");
    assert(chest && chest.values.S === 38 && chest.values.M === 40, `chest: ${JSON.stringify(chest)}`);
    chestCode = chest.code;
    // The fabric save re-sends the whole BOM: the callouts keep their BOM links.
    const linksBefore = JSON.stringify((await pack()).callouts.map((c) => c.bom_line_ids));
    await page.locator("#tpEditor").getByLabel("Fabric", { exact: true }).fill("Cotton twill");
    await page.locator("#tpEditor").getByLabel("GSM").fill("180");
    await button("Save fabric").click();
    await visible(page.getByText(/^Cotton twill, 180 GSM · Chest \(S\/M\/L\): 38 \/ 40 \//));
    const after = await pack();
    const line = after.bom.find((l) => l.group_name.toLowerCase() === "main fabric");
    assert(line.component === "Cotton twill" && line.gsm === 180, `bom: ${JSON.stringify(line)}`);
    assert(JSON.stringify(after.callouts.map((c) => c.bom_line_ids)) === linksBefore, "the fabric save dropped callout links");
    await page.getByLabel("Wash care").selectOption("Dry clean only.");
    await visible(text("Wash care saved ✓"));
    assert((await pack()).details.care_text_en === "Dry clean only.", "care text not saved");
  });

  await step("a refused section save keeps what was typed", async () => {
    await button("Show sections").click();
    const bom = page.locator("#lab-s5");
    // The quick fabric edit is in the section editor's copy too.
    const components = await bom.getByLabel("BOM component").evaluateAll((inputs) => inputs.map((input) => input.value));
    assert(components.includes("Cotton twill"), `BOM editor not re-seeded: ${components}`);
    const lines = components.length;
    await bom.getByRole("button", { name: "+ Add BOM line" }).click();
    await bom.getByLabel("BOM component").nth(lines).fill("Horn button");
    await bom.getByRole("button", { name: "Save section" }).click();
    await visible(bom.getByText("every BOM line needs a line code"));
    assert((await bom.getByLabel("BOM component").nth(lines).inputValue()) === "Horn button", "typed component lost");
    await bom.getByLabel("BOM line code").nth(lines).fill("T9");
    await bom.locator("input[list=bom-groups]").nth(lines).fill("Button");
    await bom.getByRole("button", { name: "Save section" }).click();
    await visible(bom.getByText("Saved ✓"));
    assert((await pack()).bom.length === lines + 1, "the new BOM line not saved");
    // The POM editor follows the chest saved from the card.
    const s4 = page.locator("#lab-s4");
    assert((await s4.getByLabel(`${chestCode} S`).inputValue()) === "38", "POM editor not re-seeded");
  });

  await step("a click on the flat adds a callout and a drag moves its badge", async () => {
    const s3 = page.locator("#lab-s3");
    const flat = s3.locator(".flat-surface[data-view=front]");
    await flat.scrollIntoViewIfNeeded();
    let box = await flat.boundingBox();
    const rowsBefore = await s3.locator("[data-testid=callout-row]").count();
    // A spot clear of the starter badges.
    await page.mouse.click(box.x + box.width * 0.75, box.y + box.height * 0.15);
    await visible(s3.getByRole("button", { name: /^Callout \d+ — new callout/ }));
    // The new row's feature input takes the focus.
    await page.waitForFunction(() => document.activeElement?.id?.startsWith("callout-feature-"));
    await page.keyboard.type("Placket");
    await page.waitForTimeout(800); // the smooth scroll to the row comes to rest
    await flat.scrollIntoViewIfNeeded();
    box = await flat.boundingBox();
    const badge = s3.getByRole("button", { name: /^Callout \d+ — Placket/ });
    const start = await badge.boundingBox();
    await page.mouse.move(start.x + start.width / 2, start.y + start.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.25, box.y + box.height * 0.6, { steps: 8 });
    await page.mouse.up();
    const row = s3.locator("[data-testid=callout-row]").last();
    assert((await row.getByLabel("Position x (%)").inputValue()) === "25", `x after drag: ${await row.getByLabel("Position x (%)").inputValue()}`);
    assert((await s3.locator("[data-testid=callout-row]").count()) === rowsBefore + 1, "the drag added a callout");
    await row.locator("input[type=checkbox]").first().check();
    await s3.getByRole("button", { name: "Save section" }).click();
    await visible(s3.getByText("Saved ✓"));
    const callout = (await pack()).callouts.find((c) => c.feature === "Placket");
    assert(callout && Math.abs(callout.x - 0.25) < 0.01 && Math.abs(callout.y - 0.6) < 0.01, `callout: ${JSON.stringify(callout)}`);
    await s3.screenshot({ path: path.join(shots, "lab-callouts.png") });
    await shot("lab-sections");
  });

  await step("after a chart is applied the POM editor saves the reloaded table", async () => {
    const chart = await api("POST", "/size-charts", {
      name: "Panjabi", unit: "in", sizes: ["S", "M", "L"], ratios: {},
      // An older chart: a fraction is kept with its text, a cell of no number is named.
      poms: [{ code: "ZZ", name: "Test length", values: { S: 40, M: "41 1/2", L: "n/a" } }],
    });
    assert(chart.status < 300, `chart: ${JSON.stringify(chart.body)}`);
    // The chart list is read when the sections are shown.
    await button("Hide sections").click();
    await button("Show sections").click();
    const s4 = page.locator("#lab-s4");
    await s4.locator("select").first().selectOption({ label: "Panjabi (in)" });
    await s4.getByRole("button", { name: "Apply chart" }).click();
    // "n/a" is no value, so the chart holds none for L: asked about first.
    const question = page.getByRole("alertdialog");
    await visible(question.getByText("The chart “Panjabi” has no values for size L of this pack", { exact: false }));
    await question.getByRole("button", { name: "Apply the chart", exact: true }).click();
    await visible(s4.getByText("Chart applied — left out, not numbers: Test length, size L: \"n/a\"."));
    await visible(s4.getByLabel("ZZ S"));
    const zz = (await pack()).poms.find((pom) => pom.code === "ZZ");
    assert(
      JSON.stringify([zz.values, zz.display_values]) === '[{"M":41.5,"S":40},{"M":"41 1/2"}]',
      `the chart's fraction: ${JSON.stringify(zz)}`,
    );
    await s4.getByLabel(`${chestCode} L`).fill("42");
    await s4.getByRole("button", { name: "Save section" }).click();
    await visible(s4.getByText("Saved ✓"));
    const poms = (await pack()).poms;
    assert(poms.some((pom) => pom.code === "ZZ"), "the chart's POM was written back away");
    assert(poms.find((pom) => pom.code === chestCode).values.L === 42, "the typed chest value not saved");
    // A regrade needs a grade: the core's refusal is the section's status.
    await s4.locator("tr", { has: page.getByLabel("ZZ S") }).getByRole("button", { name: "Regrade" }).click();
    await visible(s4.getByText("POM ZZ has no grade value to regrade with"));
    // The card's chest row follows the change made in the editor.
    assert((await page.getByLabel("Chest for size L").inputValue()) === "42", "the card's chest row not re-seeded");
  });

  await step("a freeze is refused on blockers, or seals the draft", async () => {
    await button("Show").click();
    await visible(page.getByTestId("readiness"));
    const ready = (await api("GET", `/tech-packs/${packId}/validate`)).body.ready;
    await page.getByRole("button", { name: /^Freeze as / }).click();
    await visible(
      ready
        ? text("Version frozen — the sealed copy is immutable and a fresh working draft is open ✓")
        : page.getByText(/^⚠ .*\d+ blocker\(s\) stop v\d+ from freezing/),
    );
    await page.getByTestId("readiness").screenshot({ path: path.join(shots, "lab-readiness.png") });
  });

  await step("the CEO approves from the row, reads the sealed copy and unlocks", async () => {
    await api("POST", "/users", { username: "ceo", role: "CEO", password: "ceo-password-1", must_change: false });
    await page.locator(".sidebar .nav-item", { hasText: "Seasons" }).first().click();
    await page.locator(".sidebar .nav-item", { hasText: "Tech Pack Lab" }).first().click();
    await visible(text("Can edit packs · Can approve & lock"));
    await button("✓ Approve").click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Approve and lock", exact: true }).click();
    await visible(text("Tech pack approved — locked for production ✓"));
    await visible(page.getByTestId("pack-row").getByText("✓ CEO Approved"));
    assert((await pack()).locked === true, "the pack is not locked");
    await button("Open in editor").click();
    await visible(text("Read-only — this pack is locked."));
    assert(await page.getByLabel("Chest for size S").isDisabled(), "a locked pack's chest input is editable");
    await button("Show").click();
    await button("View sealed copy").click();
    await visible(page.getByTestId("sealed-version").getByText("Style: Eid Panjabi (EP-01)"));
    await visible(page.getByTestId("sealed-version").getByText(/\(front\) — Placket/));
    await page.getByTestId("sealed-version").screenshot({ path: path.join(shots, "lab-sealed.png") });
    await button("← Back to the working draft").click();
    await button("Unlock to edit").click();
    await visible(text("Pack unlocked — you can edit it again. The approved version stays on record."));
    assert((await pack()).locked === false, "the pack is still locked");
  });

  await step("a role that may not edit packs reads so on the unlocked pack, not that it is locked", async () => {
    const ceo = (await api("GET", "/users")).body.users.find((user) => user.username === "ceo");
    const made = await api("POST", "/users", {
      username: "mira",
      role: "Marketer",
      password: "mira-password-1",
      must_change: false,
      actor_id: ceo.id,
    });
    assert(made.status === 201 || made.status === 200, `the Marketer: ${JSON.stringify(made.body)}`);
    await page.locator(".sidebar .nav-item", { hasText: "Seasons" }).first().click();
    await page.locator(".sidebar .nav-item", { hasText: "Tech Pack Lab" }).first().click();
    await page.getByLabel("Acting as").selectOption({ label: "mira — Marketer" });
    await button("Open in editor").click();
    await visible(text("Read-only — your role cannot edit this pack."));
    assert((await page.getByText("Read-only — this pack is locked.").count()) === 0, "an unlocked pack reads as locked");
    assert((await pack()).locked === false, "the pack is locked");
    assert(await page.getByLabel("Chest for size S").isDisabled(), "a role that may not edit has an editable chest input");
  });

  await step("the page raised no errors", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await browser.close();
  server.kill();
  rmSync(root, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
