// The Lab's flats and the pack made by hand, in a real browser: a style made
// in the Season Planner gets its pack in the Lab without the AI engine and
// is frozen and exported; a front flat image linked to a pack replaces the
// drawing in section 3 and on the pack card, takes a callout where it is
// clicked, and carries the measurement diagram's markers; the Studio design's
// render is reused in a slot.
//
// The development server runs no job worker and no engine: a job's outcome
// is written into the workspace database with the sqlite3 shell, and its
// picture where the job's payload told the engine to write it. The page runs
// as in the desktop window: a stand-in for the host's bridge answers api_call
// through the development server and serves pictures of the generations
// folder only.
//
//   node labflats.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import { execFileSync } from "node:child_process";
import { copyFileSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import {
  assert,
  desktopPage,
  fullShot,
  openWorkspace,
  pageApi,
  readArgs,
  stepRunner,
  workspaceJobs,
} from "./harness.mjs";

const args = readArgs();
const uiDir = path.resolve(args.ui);
const { root, workspace, base, shots, browser, close } = await openWorkspace("labflats", args);
// The person saves a copy of an exported PDF there.
const savedCopy = path.join(root, "TechPack-Eid-Panjabi.pdf");
const generations = path.join(workspace, "generations");
const { sql, recordOutcome } = workspaceJobs(path.join(workspace, "loomaris.db"));
const { page, errors: pageErrors } = await desktopPage(browser, workspace, {
  hostCommand: (name, args) => {
    if (name === "plugin:dialog|save") return { ok: savedCopy };
    if (name !== "copy_export_file") return null;
    copyFileSync(args.sourcePath, args.destPath);
    return { ok: args.destPath };
  },
});

const { step, finish } = stepRunner(() => page.screenshot({ path: path.join(shots, "labflats-failed.png"), fullPage: true }));
const shot = (name) => fullShot(page, path.join(shots, `${name}.png`));
// A picture of one part of the page, at its own size.
const partShot = (locator, name) => locator.screenshot({ path: path.join(shots, `${name}.png`) });
const api = pageApi(page);
const made = async (method, route, body) => {
  const reply = await api(method, route, body);
  assert(reply.status < 300, `${method} ${route}: ${reply.status} ${JSON.stringify(reply.body)}`);
  return reply.body;
};
const text = (content, within = page) => within.getByText(content, { exact: false }).first();
const visible = (locator) => locator.first().waitFor({ state: "visible" });
const button = (name, within = page) => within.getByRole("button", { name, exact: true }).first();
const nav = (name) => page.locator(".sidebar .nav-item", { hasText: name }).first();
const packView = (id) => made("GET", `/tech-packs/${id}`);
const garment = (name) => readFileSync(path.join(uiDir, `src/assets/garments/${name}.png`));
// A design job finished as the engine would leave it, its picture in the generations folder.
async function finishedDesign(picture) {
  const payload = { prompt: `${picture} | fabric: Pique`, garment: picture, negative: "", seed: 3, steps: 15, guidance: 7.5, cn_scale: 1, width: 768, height: 512 };
  const job = await made("POST", "/jobs", { kind: "design", core: "LMR·D1", payload });
  const output = job.payload.output_path;
  assert(path.dirname(output) === generations, `output ${output}`);
  writeFileSync(output, garment(picture));
  recordOutcome(job.id, "done", { status: "done", output, width: 768, height: 512, seed: 3, steps: 15, seconds: 30 });
  return { id: job.id, output, name: path.basename(output) };
}
// An image has loaded the picture of that file.
const imageShows = (selector, file) =>
  page.waitForFunction(
    ([selector, file]) => {
      const img = document.querySelector(selector);
      return img && img.complete && img.naturalWidth === 768 && decodeURI(img.src).endsWith(file);
    },
    [selector, file],
  );
// The centre of an element, relative to the top-left corner of another, in px.
const centreWithin = async (inner, outer) =>
  page.evaluate(
    ([inner, outer]) => {
      const a = inner.getBoundingClientRect();
      const b = outer.getBoundingClientRect();
      return { x: a.left + a.width / 2 - b.left, y: a.top + a.height / 2 - b.top, w: b.width, h: b.height };
    },
    [await inner.elementHandle(), await outer.elementHandle()],
  );
const near = (a, b, what) => assert(Math.abs(a - b) <= 2, `${what}: ${a.toFixed(1)} is not ${b.toFixed(1)}`);

let season = null;
let handPack = null;
let flatPack = null;
let design = null;
let flat = null;
let flatAsset = null;

try {
  await step("a style made in the Season Planner is offered for a pack in the Lab, a style with a pack is not", async () => {
    await page.goto(base);
    season = await made("POST", "/seasons", { name: "Eid 2027", kind: "festive", showroom_date: "2027-01-20" });
    await made("POST", "/size-charts", { name: "Panjabi fit", unit: "in", sizes: ["S", "M", "L"] });
    await page.reload();
    await nav("Season Planner").click();
    for (const [code, name] of [
      ["PJ-01", "Eid Panjabi"],
      ["PJ-02", "Kids Panjabi"],
    ]) {
      await page.getByLabel("Style code").fill(code);
      await page.getByLabel("Style name").fill(name);
      await button("Create style").click();
      await visible(text(`${code} — ${name}`));
    }
    await visible(text("Style created ✓ — open the Tech Pack Lab and choose “New tech pack for a style” to build its pack"));
    // A third style whose pack exists already.
    const packed = await made("POST", "/styles", { season_id: season.id, code: "PJ-03", name: "Packed Panjabi" });
    await made("POST", `/styles/${packed.id}/tech-pack`, { source: "human" });

    await nav("Tech Pack Lab").click();
    await visible(text("📦 My Tech Packs — all created packs (1)"));
    await button("New tech pack for a style").click();
    const form = page.getByTestId("new-pack-form");
    await page.waitForFunction(() => document.querySelector('[data-testid="new-pack-form"] select')?.selectedOptions[0]?.textContent === "Eid 2027 (active)");
    const styles = form.getByLabel("Style");
    await page.waitForFunction(() => [...document.querySelectorAll('[data-testid="new-pack-form"] select')][1]?.options.length === 3);
    const offered = (await styles.locator("option").allTextContents()).join("|");
    assert(offered === "Choose a style…|PJ-01 · Eid Panjabi|PJ-02 · Kids Panjabi", `styles offered: ${offered}`);
    assert(await button("Create tech pack", form).isDisabled(), "a pack can be asked for without a style");
    await styles.selectOption({ label: "PJ-01 · Eid Panjabi" });
    await visible(form.getByText("S · M · L"));
    const charts = (await form.getByLabel("Size chart (seeds the POM table)").locator("option").allTextContents()).join("|");
    assert(charts === "No chart — empty POM table|Panjabi fit (in)", `charts offered: ${charts}`);
    await shot("labflats-01-new-pack-form");
  });

  await step("the core's refusal shows in its own words and the form stays", async () => {
    const form = page.getByTestId("new-pack-form");
    await form.getByLabel("Style").selectOption({ label: "PJ-02 · Kids Panjabi" });
    // Someone else made this style's pack meanwhile.
    const kids = (await made("GET", `/styles?season=${season.id}`)).styles.find((style) => style.code === "PJ-02");
    await made("POST", `/styles/${kids.id}/tech-pack`, { source: "human" });
    await button("Create tech pack", form).click();
    await visible(form.getByText(`⚠ conflict: style ${kids.id} already has a tech pack (one pack of record per style)`));
    assert((await made("GET", "/tech-packs")).tech_packs.length === 2, "the refused request made a pack");
  });

  await step("a pack made by hand opens in the Lab with its starter content", async () => {
    const form = page.getByTestId("new-pack-form");
    await form.getByLabel("Style").selectOption({ label: "PJ-01 · Eid Panjabi" });
    await visible(form.getByText("S · M · L"));
    await button("Create tech pack", form).click();
    await visible(text("Tech pack created ✓"));
    const card = page.locator("#tpEditor");
    await visible(card.locator("h3", { hasText: "📄 Pack — Eid Panjabi" }));
    await visible(card.getByText("Built by hand"));
    await visible(text("📦 My Tech Packs — all created packs (3)"));
    const packs = (await made("GET", "/tech-packs")).tech_packs;
    handPack = packs.find((pack) => pack.style_code === "PJ-01").id;
    const view = await packView(handPack);
    assert(view.source === "human" && view.chart_id !== null && view.size_set.join() === "S,M,L", `pack ${JSON.stringify({ source: view.source, chart: view.chart_id, sizes: view.size_set })}`);
    assert(view.poms.length > 1 && view.bom.length > 0 && view.construction.length > 0 && view.callouts.length > 0, "the pack has no starter content");
    // The card shows what the core seeded: the chest row and the POM table.
    const chest = view.poms.find((pom) => pom.name.toLowerCase() === "chest");
    await visible(card.getByText(`Chest (S/M/L): ${["S", "M", "L"].map((size) => chest.values[size]).join(" / ")}`));
    await visible(card.getByText("Measurements — all points of measure (in)"));
    assert((await card.getByTestId("pom-table").locator("tbody tr").count()) === view.poms.length, "the POM table");
    await visible(card.locator('.flat-surface[data-view="front"] svg'));
    // Its style is no longer offered, nor the one whose pack was made meanwhile.
    await button("New tech pack for a style").click();
    const styles = page.getByTestId("new-pack-form").getByLabel("Style");
    await page.waitForFunction(() => document.querySelector('[data-testid="new-pack-form"]')?.textContent.includes("No style of this season is waiting for a pack"));
    assert((await styles.locator("option").allTextContents()).join("|") === "Choose a style…", "a style with a pack is offered");
    await button("Cancel", page.getByTestId("new-pack-form")).click();
    await card.scrollIntoViewIfNeeded();
    await shot("labflats-02-hand-made-pack");
  });

  await step("the hand-made pack is frozen and exported as a PDF through the interface", async () => {
    await button("Show").click();
    await button("Freeze as v1").click();
    await visible(text("Version frozen — the sealed copy is immutable and a fresh working draft is open ✓"));
    const panel = page.getByTestId("export-panel");
    await button("Export watermarked PDF", panel).click();
    await visible(panel.getByText(`Watermarked PDF created ✓ — the watermark is printed on every page. Saved to ${savedCopy} ✓`));
    const list = (await made("GET", `/tech-packs/${handPack}/exports`)).exports;
    assert(list.length === 1, `exports: ${JSON.stringify(list)}`);
    const check = execFileSync("qpdf", ["--check", savedCopy], { encoding: "utf8" });
    assert(/No syntax or stream encoding errors found/.test(check), `qpdf: ${check}`);
    const words = execFileSync("pdftotext", ["-layout", savedCopy, "-"], { encoding: "utf8" });
    assert(words.includes("Eid Panjabi") && words.includes("PJ-01"), "the PDF does not name the style");
    execFileSync("pdftoppm", ["-png", "-r", "60", "-f", "1", "-l", "1", savedCopy, path.join(shots, "labflats-03-pdf-page")]);
    await partShot(panel, "labflats-03-hand-made-pdf");
  });

  await step("a linked front flat image replaces the drawing in section 3 and on the pack card", async () => {
    design = await finishedDesign("polo");
    flat = await finishedDesign("hoodie");
    const style = await made("POST", "/styles", { season_id: season.id, code: "PL-01", name: "Striped Polo" });
    flatPack = (await made("POST", `/styles/${style.id}/tech-pack`, { source: "ai", size_set: ["S", "M", "L"], design_job_id: design.id })).id;
    const linked = await made("POST", `/tech-packs/${flatPack}/assets`, { job_id: flat.id, role: "flat_front" });
    flatAsset = linked.assets.find((asset) => asset.role === "flat_front").asset_id;
    // Every POM on the front: A at 25 % / 40 % as percentages, B at a quarter
    // across as a fraction, the others where the core placed them.
    const view = await packView(flatPack);
    const poms = view.poms.map((pom, index) => ({
      code: pom.code, name: pom.name, method: pom.method, unit: pom.unit, base_size: pom.base_size,
      tolerance_value: pom.tolerance_value, tolerance_unit: pom.tolerance_unit, grade_value: pom.grade_value,
      grade_rule: pom.grade_rule, graded: pom.graded, half_measure: pom.half_measure, pom_kind: pom.pom_kind,
      measurement_condition: pom.measurement_condition, values: pom.values, diagram_view: "front",
      diagram_x: index === 0 ? 25 : index === 1 ? 0.25 : pom.diagram_x,
      diagram_y: index === 0 ? 40 : index === 1 ? 0.6 : pom.diagram_y,
      diagram_x2: null, diagram_y2: null, diagram_label_side: pom.diagram_label_side, sort_order: index,
    }));
    await made("PUT", `/tech-packs/${flatPack}/poms`, { poms });

    // The Lab reads its list again when it is opened.
    await nav("Seasons").click();
    await nav("Tech Pack Lab").click();
    const row = page.locator(`[data-testid="pack-row"][data-pack-id="${flatPack}"]`);
    await button("Open in editor", row).click();
    const card = page.locator("#tpEditor");
    await visible(card.locator("h3", { hasText: "📄 Pack — Striped Polo" }));
    await imageShows('#tpEditor .flat-surface[data-view="front"] img.flat-image', flat.name);
    await visible(card.getByText("Flat — front (T-pose) · your linked image"));
    await visible(card.getByText("Flat — back (T-pose) · auto-generated drawing"));
    assert((await card.locator('.flat-surface[data-view="front"] svg').count()) === 0, "the card still draws the front");
    const cardBadges = card.locator('.flat-surface[data-view="front"] .callout-badge');
    const placedFront = view.callouts.filter((c) => c.view === "front" && c.x !== null && c.y !== null);
    assert((await cardBadges.count()) === placedFront.length, "the card's front badges");
    assert((await card.locator(".flat-surface.placing").count()) === 0, "the card's flats take callouts");
    await partShot(card.locator(".pack-flats"), "labflats-04-card-linked-flat");

    await button("Show sections").click();
    const section = page.locator("#lab-s3");
    await imageShows('#lab-s3 .flat-surface[data-view="front"] img.flat-image', flat.name);
    assert(await section.locator('.flat-surface[data-view="front"] img').evaluate((img) => img.draggable === false), "the flat image drags");
    await visible(section.getByTestId("flat-footer-front").getByText(`${flat.name} — your linked image replaces the auto-generated drawing for this view.`));
    await visible(button("Reuse the Studio design render here (not a technical flat)", section.getByTestId("flat-footer-back")));
    await visible(section.getByTestId("slot-detail").getByText("Nothing linked."));
    await visible(section.getByTestId("slot-reference").getByText("Nothing linked."));
    await partShot(section.locator(".flats-pair"), "labflats-05-section-linked-flat");
    await partShot(section.locator(".asset-slots"), "labflats-05-section-slots");
  });

  await step("a click on the linked image adds a callout there, saved with the image's asset id", async () => {
    const section = page.locator("#lab-s3");
    const surface = section.locator('.flat-surface[data-view="front"]');
    const rows = section.getByTestId("callout-row");
    const before = await rows.count();
    await surface.scrollIntoViewIfNeeded();
    const box = await surface.boundingBox();
    // Top right, clear of the starter badges.
    await page.mouse.click(box.x + box.width * 0.9, box.y + box.height * 0.08);
    await page.waitForFunction(([n]) => document.querySelectorAll('#lab-s3 [data-testid="callout-row"]').length === n, [before + 1]);
    const badge = surface.locator(".callout-badge.selected");
    const centre = await centreWithin(badge, surface);
    near(centre.x, centre.w * 0.9, "the badge's x");
    near(centre.y, centre.h * 0.08, "the badge's y");
    const added = rows.last();
    const [x, y] = await added.locator('input[type="number"]').evaluateAll((inputs) => inputs.map((input) => Number(input.value)));
    // The pointer lands on whole pixels: within half a percent of the aim.
    assert(Math.abs(x - 90) < 0.5 && Math.abs(y - 8) < 0.5, `the row's position ${x} / ${y}`);
    await page.waitForFunction(() => document.activeElement?.id?.startsWith("callout-feature-"));
    await page.keyboard.type("Hood drawcord");
    await button("Save section", section).click();
    await visible(section.getByText("Saved ✓"));
    const saved = (await packView(flatPack)).callouts.find((callout) => callout.feature === "Hood drawcord");
    assert(saved && saved.view === "front" && saved.asset_id === flatAsset, `saved callout ${JSON.stringify(saved)}`);
    assert(Math.abs(saved.x - x / 100) < 1e-9 && Math.abs(saved.y - y / 100) < 1e-9, `saved at ${saved.x} / ${saved.y}`);
    const stored = sql(`SELECT asset_id FROM tech_pack_callouts WHERE feature = 'Hood drawcord'`);
    assert(stored === String(flatAsset), `the database holds asset ${stored}`);
    await partShot(section.locator(".flats-pair"), "labflats-06-callout-on-image");
  });

  await step("the measurement diagram shows the front image with a marker per placed POM, and the back none", async () => {
    const view = await packView(flatPack);
    const front = page.getByTestId("diagram-front");
    await imageShows('[data-testid="diagram-front"] img', flat.name);
    const markers = front.locator(".diagram-marker");
    assert((await markers.count()) === view.poms.length, `${await markers.count()} markers for ${view.poms.length} POMs`);
    const image = front.locator("img");
    const height = (await image.boundingBox()).height;
    assert(height <= 340.5, `the diagram is ${height} px high`);
    const [a, b] = view.poms;
    assert((await markers.nth(0).getAttribute("title")) === `${a.code} — ${a.name}`, "the marker's tooltip");
    const first = await centreWithin(markers.nth(0), image);
    near(first.x, first.w * 0.25, "marker A's x (a percentage)");
    near(first.y, first.h * 0.4, "marker A's y");
    const second = await centreWithin(markers.nth(1), image);
    near(second.x, second.w * 0.25, `marker ${b.code}'s x (a fraction)`);
    near(second.y, second.h * 0.6, `marker ${b.code}'s y`);
    await visible(front.getByText("Measurement diagram — front"));
    assert((await front.getByText("No POM markers placed on this view yet").count()) === 0, "the front says it has no markers");
    const back = page.getByTestId("diagram-back");
    await visible(back.getByText("Measurement diagram — back"));
    await visible(back.getByText("No POM markers placed on this view yet — set diagram x/y in the table."));
    assert((await back.locator("img, .diagram-marker").count()) === 0, "the back shows an image or markers");
    await partShot(page.locator("#lab-s4 .diagram-pair"), "labflats-07-measurement-diagram");
  });

  await step("the Studio design render is reused in the detail slot, and a refusal shows below the rows", async () => {
    const section = page.locator("#lab-s3");
    const slot = section.getByTestId("slot-detail");
    const reuse = button("Reuse the Studio design render here (not a technical flat)", slot);
    // The design job is not done for a moment: the core refuses the link.
    sql(`UPDATE jobs SET status = 'failed' WHERE id = ${design.id}`);
    await reuse.click();
    const refusal = section.locator(".error", { hasText: `⚠ validation error: job ${design.id} is failed — only a done job's output can be linked` });
    await visible(refusal);
    await partShot(refusal, "labflats-08-refusal");
    assert(await refusal.evaluate((el) => getComputedStyle(el).color !== getComputedStyle(document.body).color), "the refusal is not in red");
    sql(`UPDATE jobs SET status = 'done' WHERE id = ${design.id}`);
    await reuse.click();
    await imageShows('#lab-s3 [data-testid="slot-detail"] img', design.name);
    await visible(slot.getByText(design.name));
    assert((await section.locator(".error", { hasText: "only a done job" }).count()) === 0, "the refusal stayed");
    const height = (await slot.locator("img").boundingBox()).height;
    near(height, 130, "the slot image's height");
    const detail = (await packView(flatPack)).assets.filter((asset) => asset.role === "detail");
    assert(detail.length === 1 && detail[0].job_id === design.id, `detail links ${JSON.stringify(detail)}`);
    // The unsaved callout rows stay through the link; the saved one is still there.
    await visible(section.getByTestId("callout-row").last().locator('input[value="Hood drawcord"]'));
    await partShot(section.locator(".asset-slots"), "labflats-08-render-in-slot");
  });

  await step("the page raised no errors", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}
process.exit(finish());
