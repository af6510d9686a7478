// The Tech Pack Lab's way out of the workspace, in Debian's Chromium against
// loomaris-devserver: freezing, the PDF exports of a version and their list,
// the pack row's download (refused on blockers without leaving a version
// behind, the frozen version reused while nothing changed, a fresh copy
// after a change, edits not saved left out of it and kept, unsaved, in the
// form after it), the artwork, quality and schedule sections saved and read
// back after a reload, and outside text shown as text.
//
//   node labexports.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { assert, fullShot, launchChromium, pageApi, readArgs, shellPage, startDevserver, stepRunner } from "./harness.mjs";

const args = readArgs();
const shots = path.resolve(args.screenshots);
mkdirSync(shots, { recursive: true });
const root = mkdtempSync(path.join(tmpdir(), "loomaris-labexports-"));
const { child: server, base } = await startDevserver(args.devserver, path.join(root, "ws"));
const browser = await launchChromium(args.ui);
const { page, errors: pageErrors } = await shellPage(browser);
const api = pageApi(page);
const { step, finish } = stepRunner((name) => fullShot(page, path.join(shots, `labexports-failed-${name.replace(/\W+/g, "-")}.png`)));
const shot = (name) => fullShot(page, path.join(shots, `${name}.png`));
// A part of the page taken whole: the window grows to the content column's
// height first, so the sticky header and the column's scroll clip nothing.
async function partShot(locator, name) {
  const height = await page.evaluate(() => document.querySelector(".main-column")?.scrollHeight ?? 800);
  await page.setViewportSize({ width: 1280, height: Math.min(height, 12000) });
  await locator.screenshot({ path: path.join(shots, `${name}.png`) });
  await page.setViewportSize({ width: 1280, height: 800 });
}
const visible = (locator) => locator.waitFor({ state: "visible" });
const button = (name, scope = page) => scope.getByRole("button", { name, exact: true }).first();
const row = () => page.getByTestId("pack-row").first();

// Outside text that would run or draw if it were taken as markup.
const MARKUP_NOTE = `<img src=x onerror="window.__injected=1">Proto issue`;

let packId = 0;
const read = async (route) => {
  const reply = await api("GET", route);
  assert(reply.status === 200, `${route}: ${JSON.stringify(reply.body)}`);
  return reply.body;
};
const pack = () => read(`/tech-packs/${packId}`);
const versions = async () => (await read(`/tech-packs/${packId}/versions`)).versions;
const latestFrozenOf = (list) => list.filter((v) => v.is_frozen).pop();
const exportsList = async () => (await read(`/tech-packs/${packId}/exports`)).exports;
// The callouts sent back with the first one's operation link set, or cleared
// (which makes it a blocker: it then references nothing).
async function linkFirstCallout(opId) {
  const view = await pack();
  const callouts = view.callouts.map((c, index) => ({
    callout_code: c.callout_code, view: c.view, feature: c.feature, asset_id: c.asset_id, x: c.x, y: c.y, note: c.note, sort_order: index,
    construction_op_id: index === 0 ? opId : c.construction_op_id,
    bom_line_ids: index === 0 ? [] : c.bom_line_ids,
  }));
  // Every other callout points at something.
  for (const c of callouts.slice(1)) if (c.construction_op_id === null && c.bom_line_ids.length === 0) c.construction_op_id = view.construction[0].id;
  const reply = await api("PUT", `/tech-packs/${packId}/callouts`, { callouts });
  assert(reply.status === 200, `callouts: ${JSON.stringify(reply.body)}`);
}
function qpdfCheck(file) {
  assert(existsSync(file), `no file at ${file}`);
  const out = execFileSync("qpdf", ["--check", file], { encoding: "utf8" });
  assert(/No syntax or stream encoding errors found/.test(out), `qpdf: ${out}`);
}
async function openLab() {
  await page.locator(".sidebar .nav-item", { hasText: "Seasons" }).first().click();
  await page.locator(".sidebar .nav-item", { hasText: "Tech Pack Lab" }).first().click();
  await visible(page.getByText("📦 My Tech Packs — all created packs (1)"));
}

try {
  await step("a workspace with one pack lists it with its Download", async () => {
    await page.goto(base);
    const season = await api("POST", "/seasons", { name: "Eid 2027", kind: "festive", showroom_date: "2027-01-10" });
    const style = await api("POST", "/styles", { season_id: season.body.id, code: "EP-01", name: "Eid Panjabi" });
    const made = await api("POST", `/styles/${style.body.id}/tech-pack`, { source: "human", size_set: ["S", "M", "L"] });
    assert(made.status < 300, `pack: ${JSON.stringify(made.body)}`);
    packId = made.body.id;
    await openLab();
    await visible(button("⬇ Download", row()));
  });

  await step("a Download with a blocker is refused before any copy is frozen", async () => {
    // The starter pack is ready as it stands; a callout that points nowhere makes the blocker.
    assert((await read(`/tech-packs/${packId}/validate`)).validation.blockers.length === 0, "the starter pack holds a blocker");
    await linkFirstCallout(null);
    const blockers = (await read(`/tech-packs/${packId}/validate`)).validation.blockers;
    assert(blockers.length > 0, "the unlinked callout is not a blocker");
    await button("⬇ Download", row()).click();
    await visible(row().getByText(/^⚠ \d+ blocker\(s\) stop v1 from exporting — first: /));
    assert((await versions()).length === 1, "a version was frozen for the refused download");
    assert((await exportsList()).length === 0, "an export was stored");
  });

  await step("the readiness panel names the sections by their titles", async () => {
    await button("Open in editor", row()).click();
    await visible(page.getByText("📄 Pack — Eid Panjabi"));
    await button("Show").click();
    const readiness = page.getByTestId("readiness");
    await visible(readiness.getByText("3 · Flats & Callouts", { exact: true }).first());
    await visible(readiness.getByText("5 · Bill of Materials", { exact: true }).first());
    assert((await readiness.getByText("callouts", { exact: true }).count()) === 0, "a raw section key is shown");
    await readiness.screenshot({ path: path.join(shots, "labexports-readiness.png") });
  });

  await step("freeze, then a watermarked and a commercial export listed with the version", async () => {
    await linkFirstCallout((await pack()).construction[0].id);
    await button("Open now ↓", row()).click();
    await visible(page.getByRole("button", { name: /^Freeze as v1$/ }));
    await page.getByLabel("Freeze note (optional)").fill(MARKUP_NOTE);
    await button("Freeze as v1").click();
    await visible(page.getByText("Version frozen — the sealed copy is immutable and a fresh working draft is open ✓"));
    const panel = page.getByTestId("export-panel");
    await button("Export watermarked PDF", panel).click();
    await visible(panel.getByText("Watermarked PDF created ✓ — the watermark is printed on every page."));
    await visible(panel.getByTestId("export-entry").getByText(/ · Watermarked · \d+ KB · \d{4}-\d\d-\d\d/));
    await button("Export commercial PDF", panel).click();
    await visible(panel.getByText("Commercial PDF created ✓ — clean copy, no watermark."));
    await visible(panel.getByTestId("export-entry").nth(1));
    const v1 = (await versions()).find((v) => v.version_label === "v1");
    const list = await exportsList();
    assert(list.length === 2 && list.every((e) => e.version_id === v1.id), `exports: ${JSON.stringify(list)}`);
    assert(list[0].commercial === false && list[1].commercial === true, "the kinds of the exports");
    assert((await panel.getByTestId("export-entry").count()) === 2, "the panel lists other than the two exports");
    for (const entry of list) qpdfCheck(entry.path);
    await panel.screenshot({ path: path.join(shots, "labexports-export-panel.png") });
  });

  await step("the sealed copy has the same exports", async () => {
    await button("View sealed copy").click();
    await visible(page.getByTestId("sealed-version"));
    const panel = page.getByTestId("export-panel");
    await visible(panel.getByTestId("export-entry").nth(1));
    await button("← Back to the working draft").click();
  });

  await step("a Download of an unchanged draft exports the frozen version again", async () => {
    const before = await versions();
    await button("⬇ Download", row()).click();
    await visible(row().getByText(/^Tech pack PDF created ✓ — saved in the workspace at .*\.pdf$/));
    await visible(button("Open PDF", row()));
    await visible(button("Save a copy…", row()));
    assert((await versions()).length === before.length, "a download copy was frozen of an unchanged draft");
    const list = await exportsList();
    const v1 = before.find((v) => v.version_label === "v1");
    assert(list.length === 3 && list[2].version_id === v1.id, `exports: ${JSON.stringify(list)}`);
    qpdfCheck(list[2].path);
    // The open pack's export panel follows the export made from the row.
    await visible(page.getByTestId("export-panel").getByTestId("export-entry").nth(2));
    await shot("labexports-row-download");
  });

  await step("after a change the Download freezes a copy and exports it", async () => {
    await page.getByLabel("Wash care").selectOption("Dry clean only.");
    await visible(page.getByText("Wash care saved ✓"));
    await button("⬇ Download", row()).click();
    await visible(row().getByText(/^Tech pack PDF created ✓ — saved in the workspace at /));
    const after = await versions();
    const v2 = after.find((v) => v.version_label === "v2");
    assert(after.length === 3 && v2.is_frozen && v2.change_summary === "Download copy", `versions: ${JSON.stringify(after)}`);
    const list = await exportsList();
    assert(list.length === 4 && list[3].version_id === v2.id, `exports: ${JSON.stringify(list)}`);
  });

  await step("a Download with a blocker after a freeze leaves no extra version", async () => {
    await linkFirstCallout(null);
    const before = (await versions()).length;
    await button("⬇ Download", row()).click();
    await visible(row().getByText(/^⚠ 1 blocker\(s\) stop v3 from exporting — first: Callout /));
    assert((await versions()).length === before, "a version was left behind");
    assert((await exportsList()).length === 4, "an export was stored");
    await linkFirstCallout((await pack()).construction[0].id);
  });

  await step("Download without them keeps the typed edits in the form, unsaved, and their save stores them", async () => {
    const card = page.locator("#tpEditor");
    const chest = card.getByLabel("Chest for size S");
    const graded = await chest.inputValue();
    await chest.fill("41 1/2");
    await card.getByLabel("Fabric", { exact: true }).fill("Poplin test");
    const before = await versions();
    await button("⬇ Download", row()).click();
    const dialog = page.getByRole("alertdialog");
    await visible(dialog.getByText("downloading now makes the PDF without them", { exact: false }));
    await button("Download without them", dialog).click();
    await visible(row().getByText(/^Tech pack PDF created ✓ — saved in the workspace at /));
    const after = await versions();
    assert(
      after.length === before.length + 1 && latestFrozenOf(after).change_summary === "Download copy",
      `versions: ${JSON.stringify(after)}`,
    );
    const draft = await pack();
    assert(draft.version.id === after[after.length - 1].id, "the open draft is not the new working version");
    assert((await chest.inputValue()) === "41 1/2", `the chest edit was dropped: ${await chest.inputValue()}`);
    assert((await card.getByLabel("Fabric", { exact: true }).inputValue()) === "Poplin test", "the fabric edit was dropped");
    const chestPom = draft.poms.find((p) => /^chest/i.test(p.name));
    assert(chestPom.display_values?.S !== "41 1/2", "the edit was stored by the download");
    await button("Save measurements", card).click();
    await visible(card.locator(".chest-row").getByText("Saved ✓", { exact: true }));
    await button("Save fabric", card).click();
    await visible(card.locator(".fabric-row").getByText("Saved ✓", { exact: true }));
    const saved = await pack();
    const stored = saved.poms.find((p) => p.code === chestPom.code);
    assert(stored.values.S === 41.5 && stored.display_values.S === "41 1/2", `stored chest S: ${JSON.stringify(stored)}`);
    assert(saved.bom.find((l) => l.group_name.toLowerCase() === "main fabric").component === "Poplin test", "the fabric was not stored");
    assert(saved.version.id === draft.version.id, "the saves went to another version");
    // Back on its grade, so that the approval below has no blocker.
    await chest.fill(graded);
    await button("Save measurements", card).click();
    await page.waitForFunction(
      async ([id, code, value]) => {
        const view = await (await fetch(`/api/v1/tech-packs/${id}`)).json();
        return String(view.poms.find((p) => p.code === code).values.S) === value;
      },
      [packId, chestPom.code, graded],
    );
  });

  await step("sections 7, 8 and 8b save whole, keep refused input, and read back after a reload", async () => {
    await button("Open now ↓", row()).click();
    await button("Show sections").click();
    const s7 = page.locator("#lab-s7");
    await visible(s7.getByText("No artwork placements."));
    await button("+ Add artwork placement", s7).click();
    await s7.getByLabel("Technique *").fill("Screen print");
    await s7.getByLabel("Placement", { exact: true }).fill("centre chest");
    await s7.getByLabel("Width").fill("4.5");
    await button("Save artwork", s7).click();
    await visible(s7.locator(".lab-section-head").getByText("Saved ✓"));
    const care = s7.getByTestId("care-form");
    await care.getByLabel("Fibre content").fill("100% Cotton");
    await care.getByLabel("Production ratio (size:qty, comma-separated)").fill("S:2, M:3, L:3, XL:");
    await care.getByLabel("Pieces per carton").fill("10");
    await visible(s7.getByText("Ratio sums to 8 but pcs/carton is 10 — check the ratio basis."));
    await button("Save care & packaging", s7).click();
    await visible(s7.locator(".chart-row").getByText("Saved ✓"));

    const s8 = page.locator("#lab-s8");
    const checkpoints = s8.getByTestId("qc-checkpoints").getByLabel("Checkpoint");
    const count = await checkpoints.count();
    await button("+ Add checkpoint", s8).click();
    await button("Save checkpoints & tests", s8).click();
    await visible(s8.getByText(/^⚠ .*every QC checkpoint needs a stage and a description/));
    assert((await checkpoints.count()) === count + 1, "the refused row was dropped");
    await checkpoints.nth(count).fill("Seam puckering check");
    await s8.getByTestId("qc-checkpoints").getByLabel("Stage").nth(count).selectOption("inline");
    await button("Save checkpoints & tests", s8).click();
    await visible(s8.locator(".lab-section-head").getByText("Saved ✓"));
    await s8.getByLabel("AQL major").fill("1.5");
    await button("Save AQL & audit", s8).click();
    await visible(s8.locator(".chart-row").getByText("Saved ✓"));

    const s8b = page.locator("#lab-s8b");
    await button("+ Add milestone", s8b).click();
    const milestones = s8b.getByLabel("Milestone");
    const last = (await milestones.count()) - 1;
    await milestones.nth(last).fill("Shipment photo sample");
    await s8b.getByLabel("Planned").nth(last).fill("2027-01-15");
    await s8b.getByLabel("Note").nth(last).fill("<b>not bold</b>");
    await button("Save schedule", s8b).click();
    await visible(s8b.locator(".lab-section-head").getByText("Saved ✓"));
    await shot("labexports-sections");
    await partShot(s7, "labexports-section-7");
    await partShot(page.locator("#lab-s8"), "labexports-section-8");
    await partShot(s8b, "labexports-section-8b");

    const view = await pack();
    assert(view.artwork.length === 1 && view.artwork[0].technique === "Screen print" && view.artwork[0].width_value === 4.5, `artwork: ${JSON.stringify(view.artwork)}`);
    assert(view.details.fibre_content === "100% Cotton" && view.details.pcs_per_carton === 10, "care details");
    const ratio = view.details.production_ratio;
    assert(Object.keys(ratio).length === 3 && ratio.S === 2 && ratio.M === 3 && ratio.L === 3, `ratio: ${JSON.stringify(ratio)}`);
    assert(view.details.care_text_en === "Dry clean only.", "the care form wrote over the wash care");
    assert(view.details.aql_major === 1.5, "AQL major");
    assert(view.qc_checkpoints.some((c) => c.checkpoint === "Seam puckering check" && c.stage === "inline"), "the checkpoint");
    const top = view.schedule.find((m) => m.milestone === "Shipment photo sample");
    assert(top && String(top.planned_date).startsWith("2027-01-15") && top.note === "<b>not bold</b>", `schedule: ${JSON.stringify(top)}`);

    await page.reload();
    await page.locator(".sidebar .nav-item", { hasText: "Tech Pack Lab" }).first().click();
    await button("Open in editor", row()).click();
    await button("Show sections").click();
    assert((await s7.getByLabel("Technique *").inputValue()) === "Screen print", "artwork after the reload");
    assert((await s7.getByLabel("Production ratio (size:qty, comma-separated)").inputValue()) === "S:2, M:3, L:3", "ratio after the reload");
    assert((await checkpoints.nth(count).inputValue()) === "Seam puckering check", "checkpoint after the reload");
    assert((await s8.getByLabel("AQL major").inputValue()) === "1.5", "AQL after the reload");
    const after = s8b.getByLabel("Milestone");
    const index = (await after.evaluateAll((inputs) => inputs.map((input) => input.value))).indexOf("Shipment photo sample");
    assert(index >= 0 && (await s8b.getByLabel("Planned").nth(index).inputValue()) === "2027-01-15", "milestone after the reload");
  });

  await step("outside text is shown as text", async () => {
    const s8b = page.locator("#lab-s8b");
    await visible(s8b.getByTestId("version-line").getByText(MARKUP_NOTE, { exact: false }).first());
    await visible(s8b.getByTestId("revision-line").getByText(`Version v1 frozen — ${MARKUP_NOTE}`, { exact: false }).first());
    assert((await page.locator("#lab-s8b img, .lab-screen select option img").count()) === 0, "the note became an image");
    assert((await page.evaluate(() => window.__injected)) === undefined, "the note's handler ran");
    await partShot(s8b, "labexports-history");
  });

  await step("a locked pack's Download exports its approved version without a new one", async () => {
    await api("POST", "/users", { username: "ceo", role: "CEO", password: "ceo-password-1", must_change: false });
    await openLab();
    await visible(page.getByText("Can edit packs · Can approve & lock"));
    await button("✓ Approve", row()).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Approve and lock", exact: true }).click();
    await visible(row().getByText("Tech pack approved — locked for production ✓"));
    const before = await versions();
    const approved = latestFrozenOf(before);
    assert((await pack()).locked === true, "the approved pack is not locked");
    await button("⬇ Download", row()).click();
    await visible(row().getByText(/^Tech pack PDF created ✓ — saved in the workspace at /));
    assert((await versions()).length === before.length, "the download of a locked pack froze a version");
    const list = await exportsList();
    assert(list[list.length - 1].version_id === approved.id, `exports: ${JSON.stringify(list)}`);
    assert((await pack()).locked === true, "the download unlocked the pack");
  });

  await step("the approved sealed copy shows its artwork, quality, approvals and schedule", async () => {
    await button("Open in editor", row()).click();
    const view = button("View sealed copy");
    if (!(await view.isVisible())) await button("Show").click();
    await view.click();
    const sealed = page.getByTestId("sealed-details");
    await visible(sealed.getByText("Screen print · centre chest"));
    await visible(sealed.getByText("[inline] Seam puckering check"));
    await visible(sealed.getByText("AQL critical / major / minor: 0 / 1.5 / 4"));
    await visible(sealed.getByText("✓ Approved for Bulk — approved by ceo (CEO)"));
    await visible(sealed.getByText(/^Shipment photo sample — planned 2027-01-15.* \(planned\)$/));
    await partShot(page.locator("#tpEditor"), "labexports-sealed");
    await button("← Back to the working draft").click();
  });

  await step("the page raised no errors", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await browser.close();
  server.kill();
  rmSync(root, { recursive: true, force: true });
}
process.exit(finish());
