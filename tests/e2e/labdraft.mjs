// The Lab's fresh draft after a row's download, in Debian's Chromium against
// loomaris-devserver: edits typed on the draft the download sealed that name
// its rows (a BOM line's colourway, a callout's construction operation and
// BOM ticks, an operation's thread line) show on the fresh draft as its own
// rows, are sent and stored as those rows, and a box ticked again is stored
// once; the Style Overview's compliance mode, saved, is printed by the frozen
// document on its overview and quality pages, while a version sealed before
// keeps its snapshot and prints what it printed. Stored rows are read with
// the sqlite3 shell and the API, the PDF with pdftotext.
//
//   node labdraft.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import { execFileSync } from "node:child_process";
import path from "node:path";
import { assert, flowTools, fullShot, openWorkspace, readArgs, shellPage, stepRunner } from "./harness.mjs";

const args = readArgs();
const { workspace, base, shots, browser, close } = await openWorkspace("labdraft", args);
const { page, errors: pageErrors } = await shellPage(browser);
const { made, season, visible, sidebar, sqlite } = flowTools(page, workspace);
const button = (name, scope = page) => scope.getByRole("button", { name, exact: true }).first();
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "labdraft-failed.png")));

let packId = 0;
const row = () => page.getByTestId("pack-row").first();
const section = (id) => page.locator(`#lab-${id}`);
const pack = () => made("GET", `/tech-packs/${packId}`);
const saved = (id) => visible(section(id).locator(".lab-section-head").getByText("Saved ✓", { exact: true }));
// What a select shows: its value and the text of the option it shows.
const shown = (select) => select.evaluate((s) => [s.value, s.selectedOptions[0]?.textContent ?? ""]);

// The section bodies the screen sends, by section.
const sent = {};
page.on("request", (request) => {
  const match = new URL(request.url()).pathname.match(/\/tech-packs\/\d+\/(bom|construction|callouts)$/);
  if (match && request.method() === "PUT") sent[match[1]] = request.postDataJSON();
});

// The page text of a PDF the core exported of version `versionId`.
const printed = async (versionId) => {
  const file = await made("POST", `/tech-packs/${packId}/exports/pdf`, { version_id: versionId, commercial: true });
  return execFileSync("pdftotext", ["-layout", file.export.path, "-"], { encoding: "utf8" });
};
const sealedText = (versionId) =>
  sqlite(`SELECT snapshot_hash || ' ' || snapshot_json FROM tech_pack_versions WHERE id = ${versionId}`);

// The rows the edits name, on the draft shown: the second colourway, the
// thread line and a BOM line the first callout does not tick, and an
// operation that is not the first callout's.
const named = (view) => {
  const thread = view.bom.find((line) => /thread/i.test(line.group_name));
  const callout = view.callouts[0];
  const unticked = view.bom.find((line) => line.id !== thread.id && !callout.bom_line_ids.includes(line.id));
  return {
    colourway: view.colourways[1],
    thread,
    unticked,
    op: view.construction.find((op) => op.id !== callout.construction_op_id),
    mainFabric: view.bom.findIndex((line) => /main fabric/i.test(line.group_name)),
  };
};
// The same rows on another draft: the copies hold the same codes and places.
const sameOn = (view) => ({
  colourway: view.colourways[1],
  thread: view.bom.find((line) => line.line_code === before.thread.line_code),
  unticked: view.bom.find((line) => line.line_code === before.unticked.line_code),
  op: view.construction.find((op) => op.op_no === before.op.op_no),
  mainFabric: before.mainFabric,
});
const bomRow = (index) => section("s5").locator("tbody tr").nth(index);
const colourwaySelect = (index) =>
  bomRow(index).locator("select").filter({ has: page.locator("option", { hasText: "All colourways" }) });
const threadSelect = () => section("s6").locator("tbody tr").first().locator("td").nth(6).locator("select");
const firstCallout = () => section("s3").getByTestId("callout-row").first();

let before = null; // the rows named on the draft the download seals
let sealedId = 0;

try {
  await step("a pack with two colourways open in the Lab, its sections shown", async () => {
    await page.goto(base);
    const seasonId = await season("Eid 2027");
    const style = await made("POST", "/styles", { season_id: seasonId, code: "EP-01", name: "Eid Panjabi" });
    packId = (await made("POST", `/styles/${style.id}/tech-pack`, { source: "human", size_set: ["S", "M", "L"] })).id;
    await made("PUT", `/tech-packs/${packId}/colourways`, { colourways: [{ name: "Sand", is_primary: true }, { name: "Ink" }] });
    const view = await pack();
    assert(view.validation.blockers.length === 0, `blockers: ${JSON.stringify(view.validation.blockers)}`);
    before = named(view);
    assert(before.thread && before.unticked && before.op && before.mainFabric >= 0, `the starter rows: ${JSON.stringify(before)}`);
    await sidebar("Tech Pack Lab").click();
    await button("Open in editor").click();
    await visible(page.locator("#tpEditor"));
    await button("Show sections").click();
    await visible(section("s5"));
  });

  await step("edits naming the draft's rows are typed, and Download without them seals the draft", async () => {
    await colourwaySelect(before.mainFabric).selectOption(String(before.colourway.id));
    await threadSelect().selectOption(String(before.thread.id));
    await firstCallout().getByLabel("Construction op").selectOption(String(before.op.id));
    await firstCallout().getByRole("checkbox", { name: before.unticked.line_code, exact: true }).check();
    await button("⬇ Download", row()).click();
    const dialog = page.getByRole("alertdialog");
    await visible(dialog.getByText("downloading now makes the PDF without them", { exact: false }));
    await button("Download without them", dialog).click();
    await visible(row().getByText(/^Tech pack PDF created ✓ — saved in the workspace at /));
    const versions = (await made("GET", `/tech-packs/${packId}/versions`)).versions;
    const copy = versions.filter((v) => v.is_frozen).pop();
    assert(copy.change_summary === "Download copy", `versions: ${JSON.stringify(versions)}`);
    sealedId = copy.id;
    const draft = await pack();
    assert(draft.version.id !== sealedId && draft.colourways[1].id !== before.colourway.id, "the fresh draft holds the sealed rows");
  });

  await step("the fresh draft shows its own rows for each edit, ticked, and none of them stored yet", async () => {
    const draft = await pack();
    const now = sameOn(draft);
    const cases = [
      ["a BOM line's colourway", colourwaySelect(before.mainFabric), String(now.colourway.id), "Ink"],
      ["an operation's thread line", threadSelect(), String(now.thread.id), `${now.thread.line_code} · ${now.thread.component}`],
      ["a callout's operation", firstCallout().getByLabel("Construction op"), String(now.op.id), `${now.op.op_no} · ${now.op.operation}`],
    ];
    for (const [what, select, value, label] of cases) {
      const [showsValue, showsLabel] = await shown(select);
      assert(showsValue === value && showsLabel === label, `${what} shows ${showsValue} "${showsLabel}", not ${value} "${label}"`);
    }
    const ticks = firstCallout().getByRole("checkbox");
    const ticked = await ticks.evaluateAll((boxes) => boxes.filter((b) => b.checked).map((b) => b.parentElement.textContent));
    const stored = draft.callouts[0].bom_line_ids.map((id) => draft.bom.find((line) => line.id === id).line_code);
    assert(
      JSON.stringify(ticked.sort()) === JSON.stringify([...stored, now.unticked.line_code].sort()),
      `the callout shows ${ticked} ticked, the draft stores ${stored}`,
    );
    // The download left the edits out: the fresh draft stores what was sealed.
    const left = [
      ["the colourway", draft.bom[now.mainFabric].colourway_id !== now.colourway.id],
      ["the thread line", draft.construction[0].thread_bom_line_id !== now.thread.id],
      ["the operation", draft.callouts[0].construction_op_id !== now.op.id],
      ["the tick", !draft.callouts[0].bom_line_ids.includes(now.unticked.id)],
    ];
    for (const [what, out] of left) assert(out, `${what} was stored by the download`);
    await fullShot(page, path.join(shots, "labdraft-fresh-draft.png"));
  });

  await step("a box ticked again and the sections saved send and store the fresh draft's rows", async () => {
    const box = firstCallout().getByRole("checkbox", { name: before.unticked.line_code, exact: true });
    await box.uncheck();
    await box.check();
    for (const id of ["s5", "s6", "s3"]) {
      await button("Save section", section(id)).click();
      await saved(id);
    }
    const draft = await pack();
    const now = sameOn(draft);
    const version = draft.version.id;
    const callout = draft.callouts[0];
    const cases = [
      ["a BOM line's colourway", sent.bom.bom[now.mainFabric].colourway_id, draft.bom[now.mainFabric].colourway_id, now.colourway.id],
      ["an operation's thread line", sent.construction.construction[0].thread_bom_line_id, draft.construction[0].thread_bom_line_id, now.thread.id],
      ["a callout's operation", sent.callouts.callouts[0].construction_op_id, callout.construction_op_id, now.op.id],
    ];
    for (const [what, went, stored, wanted] of cases) {
      assert(went === wanted && stored === wanted, `${what}: sent ${went}, stored ${stored}, not ${wanted}`);
    }
    const lines = sent.callouts.callouts[0].bom_line_ids;
    assert(new Set(lines).size === lines.length, `the callout's lines went twice: ${lines}`);
    const onDraft = new Set(draft.bom.map((line) => line.id));
    assert(lines.every((id) => onDraft.has(id)), `the callout sent lines of another draft: ${lines}`);
    const rows = sqlite(`SELECT group_concat(bom_line_id) FROM tech_pack_callout_bom_lines WHERE callout_id = ${callout.id}`)
      .split(",")
      .map(Number);
    assert(rows.includes(now.unticked.id) && rows.every((id) => onDraft.has(id)), `stored ticks ${rows}`);
    assert(
      sqlite(`SELECT count(*) FROM tech_pack_bom_lines WHERE version_id = ${version} AND colourway_id = ${now.colourway.id}`) === "1",
      "the colourway is not stored on the fresh draft's line",
    );
    assert(await box.isChecked(), "the box ticked again shows untickeded after the save");
  });

  await step("the compliance mode saved in the Style Overview is printed on the frozen document", async () => {
    // The mode as the overview page's facts and the quality page's line print it.
    const printsMode = (words, mode) => {
      const overview = new RegExp(`COMPLIANCE MODE {2,}${mode}\\s*$`, "m").test(words);
      const quality = new RegExp(`COMPLIANCE MODE · ${mode.toUpperCase()}`).test(words);
      return overview && quality;
    };
    const sealedBefore = sealedText(sealedId);
    assert(printsMode(await printed(sealedId), "—"), "the sealed copy printed a compliance mode");
    const s2 = section("s2");
    await s2.getByLabel("Compliance mode").selectOption("local");
    await button("Save section", s2).click();
    await saved("s2");
    const stored = sqlite(
      `SELECT p.compliance_mode || ' ' || d.compliance_mode FROM tech_packs p JOIN tech_pack_version_details d ON d.version_id = p.current_version_id WHERE p.id = ${packId}`,
    );
    assert(stored === "local local", `pack and details modes: ${stored}`);
    const frozen = await made("POST", `/tech-packs/${packId}/versions`, { change_summary: "Local issue" });
    const words = await printed(frozen.frozen_version.id);
    assert(printsMode(words, "local"), `the frozen version prints: ${words.split("\n").filter((l) => /COMPLIANCE MODE/.test(l))}`);
    // The version sealed before keeps its bytes, and prints what it printed.
    assert(sealedText(sealedId) === sealedBefore, "the sealed copy's snapshot changed");
    const again = await printed(sealedId);
    assert(printsMode(again, "—") && !/LOCAL|local/.test(again), "the sealed copy prints another mode");
  });

  await step("the page raised no errors", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}
process.exit(finish());
