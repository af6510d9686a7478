// Measurements typed in the Lab reach the pack as typed, in Debian's Chromium
// against loomaris-devserver: "16 1/2" in a size cell of "4 · Points of
// Measure" and a tolerance "1/4" are kept in their inputs, saved and stored as
// 16.5 with "16 1/2" as its display form and 0.25; a cell that is no
// measurement stops the save, naming its POM and size, and nothing is
// written; the card's chest quick edit stores a fraction as its number under
// the typed text and sends every other POM's base as stored, a blank one too;
// a seam allowance "3/8" and an artwork width "2 1/2" are
// stored as 0.375 and 2.5; a whole number past its bound or a fraction in
// pieces per carton, a colour count, an operation number or the audit's
// minimum pieces stops that section's save with nothing sent. The stored rows
// are read with the sqlite3 shell.
//
//   node labmeasures.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import path from "node:path";
import { assert, flowTools, fullShot, openWorkspace, readArgs, shellPage, stepRunner } from "./harness.mjs";

const args = readArgs();
const { workspace, base, shots, browser, close } = await openWorkspace("labmeasures", args);
const { page, errors: pageErrors } = await shellPage(browser);
const { made, season, text, visible, button, sidebar, sqlite } = flowTools(page, workspace);
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "labmeasures-failed.png")));

let packId = 0;
// The first POM of the pack and a second one, as the starter content made them.
let first = null;
let second = null;
const s4 = () => page.locator("#lab-s4");
// A POM's stored row of the working version: "{value}|{display}" of a size, its tolerance and grade.
const storedCell = (code, size) =>
  sqlite(
    `SELECT v.value || '|' || COALESCE(v.display_value, '') FROM tech_pack_pom_values v ` +
      `JOIN tech_pack_poms p ON p.id = v.pom_id JOIN tech_packs t ON t.current_version_id = p.version_id ` +
      `WHERE t.id = ${packId} AND p.code = '${code}' AND v.size_label = '${size}'`,
  );
const storedPom = (code) =>
  sqlite(
    `SELECT COALESCE(p.tolerance_value, 'null') || '|' || COALESCE(p.grade_value, 'null') FROM tech_pack_poms p ` +
      `JOIN tech_packs t ON t.current_version_id = p.version_id WHERE t.id = ${packId} AND p.code = '${code}'`,
  );
// Types a length into its input, which keeps it as typed, saves the section
// and reads the column of the row named in the working version: it holds `number`.
const typedAndStored = async (input, typed, section, saveLabel, [table, column, row, number]) => {
  await input.fill(typed);
  assert((await input.inputValue()) === typed, `${column}: the input changed what was typed`);
  await section.getByRole("button", { name: saveLabel }).click();
  await visible(section.getByText("Saved ✓"));
  const stored = sqlite(
    `SELECT r.${column} FROM ${table} r JOIN tech_packs t ON t.current_version_id = r.version_id ` +
      `WHERE t.id = ${packId} AND r.${row}`,
  );
  assert(stored === number, `stored ${column}: ${stored}`);
};

try {
  await step("a pack made by hand opens with its points of measure as text inputs", async () => {
    await page.goto(base);
    const seasonId = await season("Eid 2027");
    const style = await made("POST", "/styles", { season_id: seasonId, code: "EP-01", name: "Eid Panjabi" });
    packId = (await made("POST", `/styles/${style.id}/tech-pack`, { source: "human", size_set: ["S", "M", "L"] })).id;
    const poms = (await made("GET", `/tech-packs/${packId}`)).poms;
    assert(poms.length >= 2, `starter POMs: ${JSON.stringify(poms)}`);
    [first, second] = poms;
    await page.reload();
    await sidebar("Tech Pack Lab").click();
    await page.getByTestId("pack-row").getByRole("button", { name: "Open in editor" }).click();
    await visible(page.locator("#tpEditor"));
    await button("Show sections").click();
    await visible(s4().getByLabel(`${first.code} M`));
    const types = await s4().getByLabel(`${first.code} M`).evaluate((input) => input.type);
    assert(types === "text", `a size cell is a ${types} input`);
  });

  await step("16 1/2 and a tolerance 1/4 stay as typed and are stored as 16.5 shown as 16 1/2, and 0.25", async () => {
    await s4().getByLabel(`${first.code} M`).fill("16 1/2");
    await s4().getByLabel(`${first.code} tolerance`).fill("1/4");
    await s4().getByLabel(`${first.code} grade`).fill("3/4");
    assert((await s4().getByLabel(`${first.code} M`).inputValue()) === "16 1/2", "the size cell changed what was typed");
    assert((await s4().getByLabel(`${first.code} tolerance`).inputValue()) === "1/4", "the tolerance changed what was typed");
    await s4().getByRole("button", { name: "Save section" }).click();
    await visible(s4().getByText("Saved ✓"));
    const cell = storedCell(first.code, "M");
    assert(cell === "16.5|16 1/2", `stored size M: ${cell}`);
    const pom = storedPom(first.code);
    assert(pom === "0.25|0.75", `stored tolerance and grade: ${pom}`);
    // The editor shows the saved row: its number, with the display form under it.
    await visible(s4().getByText("16 1/2", { exact: true }));
    await fullShot(page, path.join(shots, "labmeasures-01-saved-fraction.png"));
  });

  await step("a cell that is no measurement stops the save, naming its POM and size, and nothing is written", async () => {
    const before = storedCell(second.code, "L");
    await s4().getByLabel(`${second.code} L`).fill("17 1/4x");
    await s4().getByLabel(`${first.code} S`).fill("15 3/4");
    await s4().getByRole("button", { name: "Save section" }).click();
    const name = second.name || second.code;
    await visible(
      s4().getByText(
        `⚠ Not a number, so nothing was saved: ${name}, size L: “17 1/4x”. Type measurements as 27.5, 27 1/2 or 27½.`,
      ),
    );
    assert(storedCell(second.code, "L") === before, "the refused cell was written");
    assert(storedCell(first.code, "S") !== "15.75|15 3/4", "a save refused wrote another cell");
    assert((await s4().getByLabel(`${second.code} L`).inputValue()) === "17 1/4x", "the refused text was not kept");
    await s4().getByLabel(`${second.code} L`).fill("17 1/4");
    await s4().getByRole("button", { name: "Save section" }).click();
    await visible(s4().getByText("Saved ✓"));
    assert(storedCell(second.code, "L") === "17.25|17 1/4", `stored size L: ${storedCell(second.code, "L")}`);
    assert(storedCell(first.code, "S") === "15.75|15 3/4", `stored size S: ${storedCell(first.code, "S")}`);
  });

  await step("the chest quick edit stores 18 3/4 as 18.75 under its typed text, and refuses a word", async () => {
    const chest = (await made("GET", `/tech-packs/${packId}`)).poms.find((pom) => /^(chest|bust)/i.test(pom.name));
    assert(chest, "the starter content has no chest row");
    const card = page.locator("#tpEditor");
    await card.getByLabel("Chest for size L").fill("big");
    await button("Save measurements").click();
    await visible(card.getByText(`⚠ Not a number, so nothing was saved: ${chest.name}, size L: “big”.`, { exact: false }));
    await card.getByLabel("Chest for size L").fill("18 3/4");
    await button("Save measurements").click();
    await visible(card.getByText("Saved ✓"));
    const cell = storedCell(chest.code, "L");
    assert(cell === "18.75|18 3/4", `stored chest L: ${cell}`);
    await visible(text("18 3/4"));
  });

  await step("the chest quick edit leaves another POM's blank base blank", async () => {
    const storedBase = () =>
      sqlite(
        `SELECT '[' || p.base_size || ']' FROM tech_pack_poms p JOIN tech_packs t ON t.current_version_id = p.version_id ` +
          `WHERE t.id = ${packId} AND p.code = '${second.code}'`,
      );
    sqlite(
      `UPDATE tech_pack_poms SET base_size = '' WHERE code = '${second.code}' AND ` +
        `version_id = (SELECT current_version_id FROM tech_packs WHERE id = ${packId})`,
    );
    await page.reload();
    await sidebar("Tech Pack Lab").click();
    await page.getByTestId("pack-row").getByRole("button", { name: "Open in editor" }).click();
    const card = page.locator("#tpEditor");
    await card.getByLabel("Chest for size S").fill("17");
    await button("Save measurements").click();
    await visible(card.getByText("Saved ✓"));
    assert(storedBase() === "[]", `the blank base was stored as ${storedBase()}`);
    await button("Show sections").click();
    await visible(s4());
  });

  await step("a seam allowance 3/8 and an artwork width 2 1/2 are stored as 0.375 and 2.5", async () => {
    const ops = (await made("GET", `/tech-packs/${packId}`)).construction ?? [];
    const s6 = page.locator("#lab-s6");
    await s6.getByRole("button", { name: "+ Add operation" }).click();
    const op = s6.locator("tbody tr").last();
    await op.getByLabel("Operation").fill("Topstitch placket");
    const seam = op.getByLabel(`Op ${ops.length + 1} seam allowance`);
    const seamType = await seam.evaluate((input) => input.type);
    assert(seamType === "text", `the seam allowance is a ${seamType} input`);
    await seam.fill("3/8x");
    await s6.getByRole("button", { name: "Save section" }).click();
    await visible(s6.getByText("⚠ Not a number, so nothing was saved: Topstitch placket, seam allowance: “3/8x”.", { exact: false }));
    await typedAndStored(seam, "3/8", s6, "Save section", [
      "tech_pack_construction_ops",
      "seam_allowance_value",
      "operation = 'Topstitch placket'",
      "0.375",
    ]);

    const s7 = page.locator("#lab-s7");
    await s7.getByRole("button", { name: "+ Add artwork placement" }).click();
    const placement = s7.getByTestId("artwork-row").last();
    await placement.getByLabel("Technique *").fill("Screen print");
    await placement.getByLabel("Motif name").fill("Chest logo");
    await typedAndStored(placement.getByLabel("Width"), "2 1/2", s7, "Save artwork", [
      "tech_pack_artwork_placements",
      "width_value",
      "motif_name = 'Chest logo'",
      "2.5",
    ]);
    await fullShot(page, path.join(shots, "labmeasures-02-construction-artwork.png"));
  });

  await step("a whole number past its bound or a fraction stops its section's save, nothing sent", async () => {
    const puts = [];
    const listen = (request) => request.method() === "PUT" && puts.push(request.url());
    const storedCounts = () =>
      sqlite(
        `SELECT COALESCE(d.pcs_per_carton, 'null') || '|' || COALESCE(d.measurement_audit_min_pcs, 'null') || '|' || ` +
          `(SELECT group_concat(COALESCE(a.colour_count, 'null')) FROM tech_pack_artwork_placements a WHERE a.version_id = t.current_version_id) || '|' || ` +
          `(SELECT group_concat(o.op_no) FROM tech_pack_construction_ops o WHERE o.version_id = t.current_version_id) ` +
          `FROM tech_packs t LEFT JOIN tech_pack_version_details d ON d.version_id = t.current_version_id WHERE t.id = ${packId}`,
      );
    const before = storedCounts();
    const s6 = page.locator("#lab-s6");
    const s7 = page.locator("#lab-s7");
    const s8 = page.locator("#lab-s8");
    const op = s6.locator("tbody tr").last();
    const cases = [
      [s7, s7.getByTestId("care-form").getByLabel("Pieces per carton"), "1000000001", "Save care & packaging",
        "Pieces per carton is too large to keep: 1000000001"],
      [s7, s7.getByTestId("artwork-row").last().getByLabel("Colour count"), "2.5", "Save artwork",
        "Colour count of Chest logo is not a whole number: 2.5"],
      [s6, op.locator("td").first().locator("input"), "100000000000000000000", "Save section",
        "Operation number of Topstitch placket is too large to keep: 100000000000000000000"],
      [s8, s8.getByLabel("Measurement audit — min pieces"), "1000000001", "Save AQL & audit",
        "Measurement audit — min pieces is too large to keep: 1000000001"],
    ];
    page.on("request", listen);
    for (const [section, input, typed, saveLabel, refusal] of cases) {
      await input.fill(typed);
      await section.getByRole("button", { name: saveLabel, exact: true }).click();
      await visible(section.getByText(`⚠ ${refusal}`));
      assert((await input.inputValue()) === typed, `the refused input lost what was typed: ${refusal}`);
    }
    page.off("request", listen);
    assert(puts.length === 0, `a refused save was sent: ${puts.join(", ")}`);
    assert(storedCounts() === before, `the stored counts changed: ${before} -> ${storedCounts()}`);
    await fullShot(page, path.join(shots, "labmeasures-03-whole-numbers.png"));

    // Within the bound the same input is kept as typed.
    const pieces = s7.getByTestId("care-form").getByLabel("Pieces per carton");
    await pieces.fill("1000000000");
    await s7.getByRole("button", { name: "Save care & packaging", exact: true }).click();
    await visible(s7.locator(".chart-row").getByText("Saved ✓"));
    const kept = sqlite(
      `SELECT d.pcs_per_carton FROM tech_pack_version_details d JOIN tech_packs t ON t.current_version_id = d.version_id WHERE t.id = ${packId}`,
    );
    assert(kept === "1000000000", `pieces per carton stored as ${kept}`);
  });

  await step("the page raised no error", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}
process.exit(finish());
