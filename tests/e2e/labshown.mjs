// What the Lab shows is what is stored and printed, in Debian's Chromium
// against loomaris-devserver: a POM whose base size is outside the pack's
// sizes shows that base, and choosing a size of the set stores it; a regrade
// grades from the base the row shows, saved or not; a pack on L/XL/XXL is born
// without POM blockers; the care form's "kg" shown for a pack without a weight
// unit is stored by its save and printed beside the weights; a wash care chosen
// on the pack card stores its symbols and library entry with its text; "+ Add
// POM" on a cm pack starts in cm, and a row in inches is warned about and
// printed with its unit, and the pack card and the sealed copy mark it the
// same way; a wash care chosen while another program writes stays chosen,
// says so and is stored by its Try again; a chart that holds values for only
// some of the pack's sizes, whatever its labels, is asked about first naming
// the sizes without ("Stay" sends nothing), and the core's refusal of one that
// holds values for none is shown in its words; the chest quick edit of an
// inch row on a cm pack shows inches and stores what is typed in them. Stored
// rows are read with the sqlite3 shell, the PDF with pdftotext.
//
//   node labshown.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import { execFileSync } from "node:child_process";
import path from "node:path";
import {
  assert,
  flowTools,
  fullShot,
  openWorkspace,
  readArgs,
  shellPage,
  stepRunner,
  workspaceWriteLock,
} from "./harness.mjs";

const args = readArgs();
const { workspace, base, shots, browser, close } = await openWorkspace("labshown", args);
const { page, errors: pageErrors } = await shellPage(browser);
const { made, season, visible, button, sidebar, sqlite } = flowTools(page, workspace);
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "labshown-failed.png")));

const s4 = () => page.locator("#lab-s4");
const s7 = () => page.locator("#lab-s7");
let seasonId = 0;
let letterPack = 0; // on L/XL/XXL
let cmPack = 0; // made from a cm chart
let chest = null;
let widePack = 0; // on S to XXL
const working = (pack) => `(SELECT current_version_id FROM tech_packs WHERE id = ${pack})`;
const pomRow = (pack, code, columns) =>
  sqlite(`SELECT ${columns} FROM tech_pack_poms WHERE version_id = ${working(pack)} AND code = '${code}'`);
// Every POM of the pack on S to XXL as stored: "{code}:{size}={value},…", space-separated.
const widePoms = () =>
  sqlite(
    `SELECT group_concat(code || ':' || (SELECT group_concat(size_label || '=' || value, ',') FROM ` +
      `(SELECT size_label, value FROM tech_pack_pom_values WHERE pom_id = p.id ORDER BY size_label)), ' ') ` +
      `FROM (SELECT * FROM tech_pack_poms WHERE version_id = ${working(widePack)} ORDER BY sort_order) p`,
  );
const details = (pack, columns) =>
  sqlite(`SELECT ${columns} FROM tech_pack_version_details WHERE version_id = ${working(pack)}`);

// Chooses a chart to replace the table with, clicks Apply chart, waits for the
// question in `words` and answers Stay, checking that nothing was sent.
const stayOnChartQuestion = async (chart, words) => {
  const applies = [];
  const listen = (request) => request.url().endsWith("/apply-chart") && applies.push(request.url());
  page.on("request", listen);
  try {
    await s4().getByLabel("Apply size chart").selectOption({ label: chart });
    await s4().getByLabel("Mode").selectOption("replace");
    await s4().getByRole("button", { name: "Apply chart" }).click();
    const dialog = page.getByRole("alertdialog");
    await visible(dialog.getByText(words));
    await dialog.getByRole("button", { name: "Stay", exact: true }).click();
    await page.waitForTimeout(300);
  } finally {
    page.off("request", listen);
  }
  assert(applies.length === 0, `Stay sent ${applies.length} request(s)`);
};

// Opens the pack of the style named `name` in the editor with its sections shown.
const openPack = async (name) => {
  await page.reload();
  await sidebar("Tech Pack Lab").click();
  await page.getByTestId("pack-row").filter({ hasText: name }).getByRole("button", { name: "Open in editor" }).click();
  await visible(page.locator("#tpEditor"));
  await button("Show sections").click();
  await visible(s4());
};

// The text of the PDF of the pack's working version, frozen for it.
const printed = async (pack) => {
  await made("POST", `/tech-packs/${pack}/versions`, {});
  const version = Number(
    sqlite(`SELECT id FROM tech_pack_versions WHERE tech_pack_id = ${pack} AND issued_at IS NOT NULL ORDER BY version_no DESC LIMIT 1`),
  );
  const file = await made("POST", `/tech-packs/${pack}/exports/pdf`, { version_id: version, commercial: true });
  return execFileSync("pdftotext", ["-layout", file.export.path, "-"], { encoding: "utf8" });
};

try {
  await step("a pack on L/XL/XXL is born without POM blockers, its POMs on a base of the set", async () => {
    await page.goto(base);
    seasonId = await season("Eid 2027");
    const style = await made("POST", "/styles", { season_id: seasonId, code: "LX-01", name: "Big panjabi" });
    letterPack = (await made("POST", `/styles/${style.id}/tech-pack`, { source: "human", size_set: ["L", "XL", "XXL"] })).id;
    const view = await made("GET", `/tech-packs/${letterPack}/validate`);
    const blockers = view.validation.blockers.filter((issue) => issue.section === "poms");
    assert(blockers.length === 0, `POM blockers of a new pack: ${JSON.stringify(blockers)}`);
    const outside = sqlite(
      `SELECT count(*) FROM tech_pack_poms WHERE version_id = ${working(letterPack)} AND base_size NOT IN ('L', 'XL', 'XXL')`,
    );
    assert(outside === "0", `POMs on a base outside the set: ${outside}`);
    chest = (await made("GET", `/tech-packs/${letterPack}`)).poms.find((pom) => /^chest/i.test(pom.name));
    assert(chest, "the starter content has no chest row");
  });

  await step("a base outside the set is shown as stored, and choosing one of the set stores it", async () => {
    sqlite(`UPDATE tech_pack_poms SET base_size = 'M' WHERE version_id = ${working(letterPack)} AND code = '${chest.code}'`);
    await openPack("Big panjabi");
    const select = s4().getByLabel(`Base size of ${chest.code}`);
    assert((await select.inputValue()) === "M", `the base select shows ${await select.inputValue()}`);
    await select.selectOption("L");
    await s4().getByRole("button", { name: "Save section" }).click();
    await visible(s4().getByText("Saved ✓"));
    assert(pomRow(letterPack, chest.code, "base_size") === "L", "the chosen base was not stored");
  });

  await step("a regrade grades from the base the row shows, before it is saved", async () => {
    const select = s4().getByLabel(`Base size of ${chest.code}`);
    await select.selectOption("XL");
    await s4().getByLabel(`${chest.code} XL`).fill("30");
    await s4().getByLabel(`${chest.code} grade`).fill("1");
    const row = s4().locator("tbody tr").filter({ has: page.getByLabel(`Base size of ${chest.code}`) });
    await row.getByRole("button", { name: "Regrade" }).click();
    await visible(s4().getByText("Regrade preview filled — Save to keep it ✓"));
    assert((await s4().getByLabel(`${chest.code} L`).inputValue()) === "29", "L was not graded from XL");
    assert((await s4().getByLabel(`${chest.code} XXL`).inputValue()) === "31", "XXL was not graded from XL");
    await s4().getByRole("button", { name: "Save section" }).click();
    await visible(s4().getByText("Saved ✓"));
    assert(pomRow(letterPack, chest.code, "base_size") === "XL", "the regraded base was not stored");
  });

  await step("the care form's kg shown for no weight unit is stored and printed beside the weights", async () => {
    sqlite(`UPDATE tech_pack_version_details SET weight_unit = NULL WHERE version_id = ${working(letterPack)}`);
    await openPack("Big panjabi");
    assert((await s7().getByLabel("Weight unit").inputValue()) === "kg", "the weight unit does not show kg");
    await s7().getByLabel("Net weight").fill("0.25");
    await s7().getByLabel("Gross weight").fill("0.3");
    await s7().getByRole("button", { name: "Save care & packaging" }).click();
    await visible(s7().getByText("Saved ✓"));
    const stored = details(letterPack, "net_weight_value || '|' || gross_weight_value || '|' || weight_unit");
    assert(stored === "0.25|0.3|kg", `stored weights: ${stored}`);
  });

  await step("a wash care chosen on the card stores its symbols and library entry with its text", async () => {
    const care = page.getByLabel("Wash care");
    const starter = await care.inputValue();
    await care.selectOption("Machine wash cold with like colours. Do not bleach. Line dry.");
    await visible(page.getByText("Wash care saved ✓"));
    const stored = details(letterPack, "care_text_en || '|' || care_symbols_json || '|' || care_library_id");
    assert(
      stored ===
        'Machine wash cold with like colours. Do not bleach. Line dry.|["wash_30","do_not_bleach","line_dry"]|machine-cold-like-colours-line-dry',
      `stored care: ${stored}`,
    );
    const offered = await care.locator("option").allTextContents();
    assert(offered.includes(starter), `the care the pack started from left the list: ${offered.join(" / ")}`);
    await care.selectOption("");
    await visible(page.getByText("Wash care saved ✓"));
    const cleared = details(letterPack, "COALESCE(care_text_en, 'null') || '|' || care_symbols_json || '|' || COALESCE(care_library_id, 'null')");
    assert(cleared === "null|[]|null", `cleared care: ${cleared}`);
    await fullShot(page, path.join(shots, "labshown-01-letter-pack.png"));
  });

  await step("a wash care chosen while another program writes stays chosen, says so, and Try again stores it", async () => {
    const care = page.getByLabel("Wash care");
    const chosen = "Hand wash cold. Do not bleach. Dry flat.";
    const lock = workspaceWriteLock(path.join(workspace, "loomaris.db"));
    try {
      await lock.hold();
      await care.selectOption(chosen);
      await visible(page.getByText("⚠ the workspace is busy — another program is writing to it; try again"));
      assert((await care.inputValue()) === chosen, `the select dropped the choice: ${await care.inputValue()}`);
      assert(details(letterPack, "COALESCE(care_text_en, 'null')") === "null", "a refused choice was stored");
      await lock.release();
      await button("Try again").click();
      await visible(page.getByText("Wash care saved ✓"));
    } finally {
      lock.close();
    }
    assert((await care.inputValue()) === chosen, "the stored choice is not shown");
    assert(details(letterPack, "care_text_en") === chosen, `stored care: ${details(letterPack, "care_text_en")}`);
    assert((await button("Try again").count()) === 0, "Try again is still offered after the save");
  });

  await step("a chart sharing only some sizes asks first, naming the pack's sizes it has no values for", async () => {
    const style = await made("POST", "/styles", { season_id: seasonId, code: "SX-01", name: "Wide tee" });
    widePack = (await made("POST", `/styles/${style.id}/tech-pack`, { source: "human", size_set: ["S", "M", "L", "XL", "XXL"] })).id;
    const poms = () => sqlite(`SELECT group_concat(code, ',') FROM tech_pack_poms WHERE version_id = ${working(widePack)}`);
    const starter = poms();
    const tops = ["S", "M", "L", "XL", "XXL"];
    const charts = [
      ["Middle block", ["M", "L", "XL"], { code: "MB", name: "Middle chest", values: { M: 20, L: 21, XL: 22 } }],
      ["Euro block", ["38", "40", "42"], { code: "EB", name: "Euro chest", values: { 38: 19, 40: 20, 42: 21 } }],
      ["Sparse block", tops, { code: "SB", name: "Sparse chest", values: { M: 20, L: 21 } }],
      ["Label block", tops, { code: "LB", name: "Label chest", values: { "3XL": 25 } }],
    ];
    for (const [name, sizes, row] of charts) await made("POST", "/size-charts", { name, unit: "in", sizes, poms: [row] });
    await openPack("Wide tee");
    const applies = [];
    page.on("request", (request) => request.url().endsWith("/apply-chart") && applies.push(request.url()));
    await stayOnChartQuestion(
      "Middle block (in)",
      "The chart “Middle block” has no values for sizes S and XXL of this pack — replacing the table with it leaves them empty where its points of measure hold no value, and an empty size blocks a freeze.",
    );
    assert(poms() === starter, `Stay changed the POMs: ${poms()}`);

    const dialog = page.getByRole("alertdialog");
    await s4().getByRole("button", { name: "Apply chart" }).click();
    await dialog.getByRole("button", { name: "Apply the chart", exact: true }).click();
    await visible(s4().getByText("Chart applied ✓"));
    assert(applies.length === 1 && poms() === "MB", `the chart was not applied: ${applies.length} request(s), POMs ${poms()}`);
  });

  await step("a chart with values on only some of the sizes it lists asks, naming the pack's sizes it holds none for", async () => {
    await stayOnChartQuestion(
      "Sparse block (in)",
      "The chart “Sparse block” has no values for sizes S, XL and XXL of this pack — replacing the table with it leaves them empty where its points of measure hold no value, and an empty size blocks a freeze.",
    );
    assert(widePoms() === "MB:L=21.0,M=20.0,XL=22.0", `Stay changed the POMs: ${widePoms()}`);

    const dialog = page.getByRole("alertdialog");
    await s4().getByRole("button", { name: "Apply chart" }).click();
    await dialog.getByRole("button", { name: "Apply the chart", exact: true }).click();
    await visible(s4().getByText("Chart applied ✓"));
    assert(widePoms() === "SB:L=21.0,M=20.0", `the applied POMs as stored: ${widePoms()}`);
  });

  await step("a chart holding no value for any of the pack's sizes is refused in the core's words, nothing asked", async () => {
    const dialog = page.getByRole("alertdialog");
    const before = widePoms();
    for (const [chart, refusal] of [
      [
        "Euro block",
        'size chart "Euro block" has none of this pack\'s sizes — the chart\'s sizes are 38, 40, 42; the pack\'s are S, M, L, XL, XXL',
      ],
      [
        "Label block",
        'size chart "Label block" has none of this pack\'s sizes — the chart\'s sizes are 3XL; the pack\'s are S, M, L, XL, XXL',
      ],
    ]) {
      await s4().getByLabel("Apply size chart").selectOption({ label: `${chart} (in)` });
      await s4().getByRole("button", { name: "Apply chart" }).click();
      await visible(s4().getByText(`⚠ validation error: ${refusal}`));
      assert((await dialog.count()) === 0, `${chart} was asked about`);
      assert(widePoms() === before, `${chart} changed the POMs: ${widePoms()}`);
    }
    await visible(s4().getByLabel("SB M"));
  });

  await step("+ Add POM on a cm pack starts the row and its tolerance in cm", async () => {
    const chart = await made("POST", "/size-charts", {
      name: "Tee block cm",
      unit: "cm",
      sizes: ["S", "M", "L"],
      poms: [{ code: "A", name: "Chest", base_size: "M", base_value: 52, grade: 2.5, tolerance: 1 }],
    });
    const style = await made("POST", "/styles", { season_id: seasonId, code: "CM-01", name: "Crew tee" });
    cmPack = (await made("POST", `/styles/${style.id}/tech-pack`, { chart_id: chart.id, size_set: ["S", "M", "L"], base_size: "M" })).id;
    await openPack("Crew tee");
    await visible(s4().getByText("Points of Measure (cm)"));
    await s4().getByRole("button", { name: "+ Add POM" }).click();
    const row = s4().locator("tbody tr").last();
    await row.getByLabel("POM code").fill("HB");
    await row.getByLabel("Point of measure").fill("Hem band");
    for (const size of ["S", "M", "L"]) await s4().getByLabel(`HB ${size}`).fill("4");
    await s4().getByLabel("HB tolerance").fill("0.5");
    await s4().getByLabel("HB grade").fill("0");
    assert((await s4().getByLabel("Measuring unit of HB").inputValue()) === "cm", "the new row's unit is not cm");
    assert((await s4().getByLabel("Tolerance unit of HB").inputValue()) === "cm", "the new row's tolerance unit is not cm");
    await s4().getByRole("button", { name: "Save section" }).click();
    await visible(s4().getByText("Saved ✓"));
    const stored = pomRow(cmPack, "HB", "unit || '|' || tolerance_unit || '|' || pom_kind || '|' || diagram_view");
    assert(stored === "cm|cm|garment|front", `the new row as stored: ${stored}`);
  });

  await step("a row in inches on the cm pack is warned about and printed with its unit", async () => {
    await s4().getByLabel("Measuring unit of HB").selectOption("in");
    await s4().getByRole("button", { name: "Save section" }).click();
    await visible(s4().getByText("Saved ✓"));
    await page
      .locator(".card", { hasText: "Advanced — checks, versions & exports" })
      .getByRole("button", { name: "Show", exact: true })
      .click();
    await visible(
      page.getByTestId("readiness").getByText("POM HB (Hem band) is measured in in, but the pack's measurements are in cm", {
        exact: false,
      }),
    );
    await fullShot(page, path.join(shots, "labshown-02-cm-pack.png"));
    const text = await printed(cmPack);
    assert(text.includes("All measurements in cm unless marked"), "the measurements page does not say some rows are marked");
    assert(/Hem band[^\n]*4 in/.test(text), "the inch row is not printed with its unit");
    const weights = await printed(letterPack);
    assert(weights.includes("N.W. 0.25 / G.W. 0.3 kg"), "the weights are printed without their unit");
  });

  await step("the pack card's measurement list and the sealed copy mark the inch row as the PDF does", async () => {
    await openPack("Crew tee");
    const card = page.locator("#tpEditor");
    await visible(card.getByText("Measurements — all points of measure (cm unless marked)"));
    const listed = card.getByTestId("pom-table");
    const hem = listed.locator("tr", { hasText: "HB Hem band" });
    assert(
      JSON.stringify(await hem.locator("td").allTextContents()) === JSON.stringify(["HB Hem band", "4 in", "4 in", "4 in"]),
      `the card's inch row: ${await hem.locator("td").allTextContents()}`,
    );
    const chestRow = listed.locator("tr", { hasText: "A Chest" });
    assert((await chestRow.locator("td").nth(2).textContent()) === "52", "a row in the pack's unit is marked");
    await page
      .locator(".card", { hasText: "Advanced — checks, versions & exports" })
      .getByRole("button", { name: "Show", exact: true })
      .click();
    await button("View sealed copy").click();
    const sealed = page.getByTestId("sealed-version");
    await visible(sealed.getByText("Points of Measure (cm unless marked)"));
    const sealedHem = sealed.getByTestId("pom-table").locator("tr", { hasText: "Hem band" });
    const cells = await sealedHem.locator("td").allTextContents();
    assert(JSON.stringify(cells.slice(2)) === JSON.stringify(["4 in", "4 in", "4 in"]), `the sealed inch row: ${cells}`);
    await fullShot(page, path.join(shots, "labshown-03-marked-rows.png"));
  });

  await step("the chest quick edit of an inch row on a cm pack shows inches and stores what is typed in them", async () => {
    await openPack("Crew tee");
    await s4().getByLabel("Measuring unit of A").selectOption("in");
    await s4().getByRole("button", { name: "Save section" }).click();
    await visible(s4().getByText("Saved ✓"));
    const card = page.locator("#tpEditor");
    await visible(card.getByText("Size guide — Chest (in)", { exact: true }));
    await visible(card.getByTestId("pack-summary").getByText("Chest (S/M/L): 49.5 in / 52 in / 54.5 in", { exact: false }));
    await card.getByLabel("Chest for size S").fill("19 1/2");
    await card.getByLabel("Chest for size M").fill("20");
    await card.getByRole("button", { name: "Save measurements" }).click();
    await visible(card.locator(".chest-row").getByText("Saved ✓"));
    const chestId = pomRow(cmPack, "A", "id");
    const stored = sqlite(
      `SELECT (SELECT unit FROM tech_pack_poms WHERE id = ${chestId}) || ' ' || group_concat(size_label || '=' || value || ` +
        `COALESCE('(' || display_value || ')', ''), ',') FROM (SELECT * FROM tech_pack_pom_values WHERE pom_id = ${chestId} ORDER BY size_label)`,
    );
    assert(stored === "in L=54.5,M=20.0,S=19.5(19 1/2)", `the chest row as stored: ${stored}`);
    await visible(card.getByTestId("pack-summary").getByText("Chest (S/M/L): 19 1/2 in / 20 in / 54.5 in", { exact: false }));
    const listed = card.getByTestId("pom-table").locator("tr", { hasText: "A Chest" });
    const cells = await listed.locator("td").allTextContents();
    assert(JSON.stringify(cells) === JSON.stringify(["A Chest", "19 1/2 in", "20 in", "54.5 in"]), `the card's chest row: ${cells}`);
  });

  await step("the page raised no error", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}
process.exit(finish());
