// The same interface in WebKitGTK, the engine of the desktop window: Debian's
// MiniBrowser driven through WebKitWebDriver against loomaris-devserver, run
// under Xvfb. Onboarding, the shell, the planner, the Lab, a production
// order placed and completed into stock, a season reviewed in the R&D Lab
// with a style carried over, and a pack made by hand with a linked flat
// image, checked on the page.
//
//   xvfb-run node webkit.mjs --devserver PATH --screenshots DIR
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync, mkdirSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { ICON_INK_SCRIPT, readArgs, startDevserver, stepRunner } from "./harness.mjs";
import { OVERFLOW_SCRIPT } from "./overflow.mjs";
import { rndReviewSteps } from "./webkit-rndreview.mjs";
import { webkitMarketing } from "./webkit-marketing.mjs";
import { webkitSocial } from "./webkit-social.mjs";
import { approvalsInWebKit } from "./webkit-approvals.mjs";
import { rndSteps } from "./webkit-rnd.mjs";
import { labFlatsSteps } from "./webkit-labflats.mjs";

const args = readArgs();
const miniBrowser = ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "/usr/libexec/webkit2gtk-4.1/MiniBrowser"].find(
  (candidate) => existsSync(candidate),
);
if (!miniBrowser) throw new Error("WebKitGTK's MiniBrowser is not installed");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const shots = path.resolve(args.screenshots);
mkdirSync(shots, { recursive: true });
const workspace = mkdtempSync(path.join(tmpdir(), "loomaris-webkit-"));

const { child: server, base } = await startDevserver(args.devserver, path.join(workspace, "ws"));
const driverPort = 20000 + (process.pid % 20000);
const driver = spawn("WebKitWebDriver", [`--port=${driverPort}`], { stdio: ["ignore", "ignore", "inherit"] });
const root = `http://127.0.0.1:${driverPort}`;

async function call(method, route, body) {
  const response = await fetch(root + route, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = await response.json();
  if (reply.value && reply.value.error) throw new Error(`${route}: ${reply.value.error} ${reply.value.message}`);
  return reply.value;
}

let session = null;
for (let attempt = 0; attempt < 50 && !session; attempt++) {
  try {
    session = await call("POST", "/session", {
      capabilities: {
        alwaysMatch: { "webkitgtk:browserOptions": { binary: miniBrowser, args: ["--automation", "--geometry=1280x800"] } },
      },
    });
  } catch {
    await sleep(200);
  }
}
if (!session) throw new Error("WebKitWebDriver did not start a session");
const S = `/session/${session.sessionId}`;
// Elements that a step brings up may take a moment to appear.
await call("POST", `${S}/timeouts`, { implicit: 15000 });
const find = async (css) => Object.values(await call("POST", `${S}/element`, { using: "css selector", value: css }))[0];
const click = async (css) => call("POST", `${S}/element/${await find(css)}/click`, {});
const type = async (css, text) => call("POST", `${S}/element/${await find(css)}/value`, { text });
const script = (source, values = []) => call("POST", `${S}/execute/sync`, { script: source, args: values });
const pageText = () => script("return document.body.innerText");
const shot = async (name) =>
  writeFileSync(path.join(shots, `webkit-${name}.png`), Buffer.from(await call("GET", `${S}/screenshot`), "base64"));
// Sliders and WebKit's segmented date field take no typed keys from the
// driver: their value is set the way a person's input would leave it.
const setValue = (css, value) =>
  script(
    `const el = document.querySelector(arguments[0]);
     Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), "value").set.call(el, arguments[1]);
     el.dispatchEvent(new Event("input", { bubbles: true }));
     el.dispatchEvent(new Event("change", { bubbles: true }));`,
    [css, value],
  );
// Generous deadlines: the suites run side by side and a loaded machine is slow.
async function waitForText(wanted) {
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    if ((await pageText()).includes(wanted)) return;
    await sleep(150);
  }
  throw new Error(`the page never showed: ${wanted}`);
}

// The button of that label inside `within`. It stays switched off while the
// screen is busy or the acting user's rights are still being asked: press it
// once it is on.
const pressButton = async (label, within = "body") => {
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    const pressed = await script(
      `const button = [...document.querySelector(arguments[1]).querySelectorAll("button")].find((b) => b.textContent === arguments[0]);
       if (!button || button.disabled) return false;
       button.click();
       return true;`,
      [label, within],
    );
    if (pressed) return;
    await sleep(150);
  }
  throw new Error(`the button "${label}" never became available`);
};

const { step, finish } = stepRunner((name) => shot(`failed-${name.replace(/\W+/g, "-")}`));

const next = () => click(".flow-actions .btn.olive");
try {
  await step("onboarding in WebKitGTK", async () => {
    await call("POST", `${S}/url`, { url: base });
    await waitForText("Welcome to Loomaris");
    await next();
    await click('#target-market option[value="Bangladesh"]');
    await next();
    await type("#onboarding-season", "Eid 2027");
    await setValue("#onboarding-date", "2027-02-20");
    await next();
    await setValue("#mix-men", "50");
    await setValue("#mix-women", "30");
    await setValue("#mix-kids", "10");
    await waitForText("Total: 90% — must total 100%");
    await click(".mix-total .btn");
    await waitForText("Total: 100% ✓");
    await next();
    await waitForText("Target market Bangladesh · Showroom Product Display (Tentative) 2027-02-20");
    await waitForText("mix 60/30/10 (Men's/Women's/Kids).");
    await shot("onboarding");
    await next();
    // The shell can show before the model status is known; once it is, an
    // incomplete pack brings up the model manager, which lets one go on.
    const deadline = Date.now() + 30000;
    let text = "";
    while (Date.now() < deadline && !text.includes("Download later") && !text.includes("AI models aren't downloaded yet")) {
      await sleep(150);
      text = await pageText();
    }
    if (text.includes("Download later")) {
      await script(
        `[...document.querySelectorAll("button")].find((b) => b.textContent.startsWith("Download later")).click();`,
      );
    }
    await waitForText("Setup status");
    await waitForText("Done ✓");
  });

  await step("icon characters draw in colour in WebKitGTK", async () => {
    const { ink, coloured } = await script(ICON_INK_SCRIPT);
    if (!(ink > 0 && coloured > 0)) throw new Error(`the icon drew ${ink} pixels, ${coloured} in colour`);
  });

  await step("the planner in WebKitGTK", async () => {
    await click('.nav-item[data-screen="season-planner"]');
    await waitForText("Production mix");
    await type("#planner-target", "1000");
    await click(".card.narrow .btn.olive");
    await waitForText("Season plan saved.");
    await waitForText("Mix totals 100% · Allocated 1,000 of 1,000 pieces");
    await waitForText("2027-01-30");
    await shot("planner");
  });
  // The Lab's callout badges follow pointer events with capture: a click on
  // the flat adds one, a press-move-release on the badge moves it.
  await step("callouts placed and dragged in WebKitGTK", async () => {
    const style = await script(
      `return fetch("/api/v1/styles", { method: "POST", headers: { "Content-Type": "application/json" },
         body: JSON.stringify({ season_id: 1, code: "EP-01", name: "Eid Panjabi" }) }).then((r) => r.json());`,
    );
    await script(
      `return fetch("/api/v1/styles/" + arguments[0] + "/tech-pack", { method: "POST", headers: { "Content-Type": "application/json" },
         body: JSON.stringify({ source: "human", size_set: ["S", "M", "L"] }) }).then((r) => r.json());`,
      [style.id],
    );
    await click('.nav-item[data-screen="tech-pack-lab"]');
    await waitForText("My Tech Packs — all created packs (1)");
    await script(`[...document.querySelectorAll("button")].find((b) => b.textContent === "Open in editor").click();`);
    await waitForText("Pack — Eid Panjabi");
    await script(`[...document.querySelectorAll("button")].find((b) => b.textContent === "Show sections").click();`);
    await waitForText("3 · Flats & Callouts");
    // Opening the pack scrolls smoothly to its card; the flat is brought into
    // view once that has come to rest.
    await sleep(1000);
    await script(`document.querySelector('#lab-s3 .flat-surface[data-view="front"]').scrollIntoView({ block: "center" });`);
    await sleep(300);
    const element = (id) => ({ "element-6066-11e4-a52e-4f735466cecf": id });
    const mouse = (actions) =>
      call("POST", `${S}/actions`, { actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }] });
    const flat = await find('#lab-s3 .flat-surface[data-view="front"]');
    const box = await script(
      `const r = document.querySelector('#lab-s3 .flat-surface[data-view="front"]').getBoundingClientRect(); return { w: r.width, h: r.height };`,
    );
    const rowCount = `return document.querySelectorAll('#lab-s3 [data-testid="callout-row"]').length;`;
    const before = await script(rowCount);
    // Offsets are from the flat's centre: the click lands at (75 %, 15 %),
    // clear of the starter callouts' badges.
    await mouse([
      { type: "pointerMove", origin: element(flat), x: Math.round(box.w * 0.25), y: Math.round(-box.h * 0.35) },
      { type: "pointerDown", button: 0 },
      { type: "pointerUp", button: 0 },
    ]);
    const added = Date.now() + 15000;
    while (Date.now() < added && (await script(rowCount)) === before) await sleep(100);
    // The new row's feature input takes the focus and scrolls smoothly into
    // view: the drag waits for the page to come to rest.
    const settle = Date.now() + 15000;
    while (Date.now() < settle && !(await script(`return document.activeElement?.id?.startsWith("callout-feature-") ?? false;`))) {
      await sleep(100);
    }
    await sleep(800);
    await script(`document.querySelector('#lab-s3 .flat-surface[data-view="front"]').scrollIntoView({ block: "center" });`);
    await sleep(300);
    const badge = await find("#lab-s3 .callout-badge.selected");
    await mouse([
      { type: "pointerMove", origin: element(badge), x: 0, y: 0 },
      { type: "pointerDown", button: 0 },
      { type: "pointerMove", origin: element(flat), x: Math.round(-box.w * 0.15), y: Math.round(box.h * 0.05), duration: 200 },
      { type: "pointerMove", origin: element(flat), x: Math.round(-box.w * 0.25), y: Math.round(box.h * 0.1), duration: 200 },
      { type: "pointerUp", button: 0 },
    ]);
    const placed = await script(
      `const rows = document.querySelectorAll('#lab-s3 [data-testid="callout-row"]');
       const inputs = rows[rows.length - 1].querySelectorAll('input[type="number"]');
       return { rows: rows.length, x: inputs[0].value, y: inputs[1].value };`,
    );
    if (placed.rows !== before + 1 || Math.abs(Number(placed.x) - 25) > 1 || Math.abs(Number(placed.y) - 60) > 1) {
      throw new Error(`after the drag: ${JSON.stringify(placed)}`);
    }
    await shot("callouts");
  });

  // The Lab's main way out: the draft frozen, then a watermarked PDF exported
  // from the frozen version and listed with it.
  await step("a version frozen and exported as a PDF in WebKitGTK", async () => {
    // The callout placed by hand above references nothing, a blocker: it gets an operation.
    const packId = await script(
      `return (async () => {
       const api = (method, route, body) => fetch("/api/v1" + route, { method, headers: { "Content-Type": "application/json" },
         body: body === undefined ? undefined : JSON.stringify(body) }).then((r) => r.json());
       const id = (await api("GET", "/tech-packs")).tech_packs[0].id;
       const view = await api("GET", "/tech-packs/" + id);
       const callouts = view.callouts.map((c, i) => ({ callout_code: c.callout_code, view: c.view, feature: c.feature, asset_id: c.asset_id,
         x: c.x, y: c.y, note: c.note, sort_order: i, bom_line_ids: c.bom_line_ids,
         construction_op_id: c.construction_op_id ?? (c.bom_line_ids.length ? null : view.construction[0].id) }));
       await api("PUT", "/tech-packs/" + id + "/callouts", { callouts });
       return id;
       })();`,
    );
    await pressButton("Open now ↓");
    await pressButton("Show");
    await waitForText("Freeze as v1");
    await pressButton("Freeze as v1");
    // The callout placed above was never saved: the freeze asks before it leaves it out.
    await waitForText("Your edits in 3 · Flats & Callouts are not saved — freezing now seals the version without them, and they are dropped.");
    await pressButton("Freeze without them");
    await waitForText("Version frozen — the sealed copy is immutable and a fresh working draft is open ✓");
    await pressButton("Export watermarked PDF");
    await waitForText("Watermarked PDF created ✓ — the watermark is printed on every page.");
    await waitForText("Exports of this version");
    const exported = await script(
      `return fetch("/api/v1/tech-packs/" + arguments[0] + "/exports").then((r) => r.json());`,
      [packId],
    );
    if (exported.exports.length !== 1 || exported.exports[0].commercial !== false) {
      throw new Error(`exports: ${JSON.stringify(exported)}`);
    }
    await script(`document.querySelector('[data-testid="export-panel"]').scrollIntoView({ block: "center" });`);
    await sleep(300);
    await shot("lab-export");
  });

  // Production's main path: a direct order on the frozen version, moved to
  // completion, its pieces on the stock tab.
  await step("a direct order placed and completed into stock in WebKitGTK", async () => {
    // QC names its checker: the workspace gets its CEO.
    await script(
      `return fetch("/api/v1/users", { method: "POST", headers: { "Content-Type": "application/json" },
         body: JSON.stringify({ username: "nadia", role: "CEO", password: "ceo-password-1", must_change: false }) }).then((r) => r.json());`,
    );
    const vendor = await script(
      `return fetch("/api/v1/vendors", { method: "POST", headers: { "Content-Type": "application/json" },
         body: JSON.stringify({ name: "Rupa Knit", kind: "Factory" }) }).then((r) => r.json());`,
    );
    await click('.nav-item[data-screen="production"]');
    await waitForText("No production orders yet");
    await waitForText("Place a direct order");
    await waitForText("Can edit production");
    // The vendors are read after the screen opens: a value set before its
    // option is drawn leaves the select empty and placing switched off.
    const offered = Date.now() + 30000;
    const option = `#direct-vendor option[value="${vendor.id}"]`;
    while (!(await script(`return Boolean(document.querySelector(arguments[0]));`, [option]))) {
      if (Date.now() > offered) throw new Error(`the vendor ${vendor.id} was never offered`);
      await sleep(150);
    }
    await setValue("#direct-vendor", String(vendor.id));
    await type("#direct-pieces", "12");
    await type("#direct-cost", "400.5");
    await pressButton("Place direct order");
    await waitForText("placed ✓ — it carries no RFQ lineage and is labelled direct everywhere.");
    await waitForText("400.50 BDT per piece · total 4,806.00 BDT");
    await pressButton("Move to In production");
    await waitForText("Order moved to In production ✓");
    // The floor's count: every ordered piece made. The order is read again
    // after each move, which redraws its rows: count until Save takes it.
    const deadline = Date.now() + 30000;
    for (;;) {
      const saved = await script(
        `for (const input of document.querySelectorAll('.production-quantities input[aria-label^="Produced"]')) {
           const ordered = input.closest("tr").querySelector('input[aria-label^="Ordered"]').value;
           Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, ordered);
           input.dispatchEvent(new Event("input", { bubbles: true }));
         }
         const save = [...document.querySelectorAll("button")].find((b) => b.textContent === "Save quantities");
         if (!save || save.disabled) return false;
         save.click();
         return true;`,
      );
      if (saved) break;
      if (Date.now() > deadline) throw new Error('"Save quantities" never took the floor\'s count');
      await sleep(150);
    }
    await waitForText("Quantities saved — the total above is the core's own sum ✓");
    await pressButton("Move to QC pending");
    await waitForText("Ready comes only from a final QC pass below.");
    await pressButton("Record QC check");
    await waitForText("Final QC passed ✓ — the order is Ready.");
    await waitForText("— Ready · Direct order (no RFQ)");
    const database = path.join(workspace, "ws", "loomaris.db");
    await pressButton("Move to Shipped");
    await waitForText("Order moved to Shipped ✓");
    await pressButton("Move to Completed");
    await waitForText("pieces received into stock.");
    await shot("production");
    await pressButton("View in Orders & Sales");
    await waitForText("Showing one style's stock (you came from Production).");
    await waitForText("Balances — every number below is the ledger's");
    // The seasons come in their own read: wait for the choice, not just the tab.
    const chosenBy = Date.now() + 30000;
    for (;;) {
      const season = await script(`const s = document.querySelector("#sales-season"); return s?.options[s.selectedIndex]?.textContent ?? "";`);
      if (season === "Eid 2027") break;
      if (Date.now() > chosenBy) throw new Error(`the season choice reads "${season}"`);
      await sleep(150);
    }
    const rows = await script(`return document.querySelectorAll(".stock-balances tbody tr").length;`);
    const held = Number(execFileSync("sqlite3", [database, "SELECT count(*) FROM stock_items WHERE qty > 0"], { encoding: "utf8" }));
    if (rows === 0 || rows !== held) throw new Error(`the stock tab shows ${rows} rows, the database holds ${held}`);
    await shot("stock");
  });

  // The narrow window of a small laptop: every screen keeps its words whole
  // and inside its cards.
  await step("every screen fits a 1024 px window in WebKitGTK", async () => {
    await call("POST", `${S}/window/rect`, { width: 1024, height: 768 });
    const width = await script("return window.innerWidth");
    if (width > 1024) throw new Error(`the window stayed ${width} px wide`);
    const screens = await script(`return [...document.querySelectorAll(".sidebar .nav-item[data-screen]")].map((item) => item.dataset.screen)`);
    const faults = [];
    for (const screen of screens) {
      await click(`.sidebar .nav-item[data-screen="${screen}"]`);
      await sleep(600);
      for (const fault of await script(OVERFLOW_SCRIPT)) faults.push(`${screen}: ${fault}`);
    }
    await shot("narrow");
    if (faults.length) throw new Error(`at ${width} px:\n${faults.join("\n")}`);
  });

  await webkitMarketing({ step, click, pressButton, find, type, script, setValue, waitForText, shot, database: path.join(workspace, "ws", "loomaris.db") });
  await webkitSocial({ step, script, click, type, setValue, waitForText, shot, sleep });
  await approvalsInWebKit({ step, click, find, script, waitForText, shot, database: path.join(workspace, "ws", "loomaris.db") });
  await rndSteps({ step, click, pressButton, type, script, waitForText, shot, database: path.join(workspace, "ws", "loomaris.db") });
  await rndReviewSteps({ step, script, click, pressButton, waitForText, shot });
  await labFlatsSteps({ step, call, session: S, find, click, type, pressButton, setValue, script, waitForText, shot, sleep, workspace: path.join(workspace, "ws") });
} finally {
  await call("DELETE", S).catch(() => {});
  driver.kill("SIGTERM");
  server.kill("SIGTERM");
  rmSync(workspace, { recursive: true, force: true });
}
process.exit(finish());
