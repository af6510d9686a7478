// Nothing typed is lost without a question, in Debian's Chromium against
// loomaris-devserver: edits typed into two Lab sections outlive every quick
// edit of the open pack card; freezing, approving (card and row), the row's
// download and sends, signing out and making a new pack ask first, naming
// the sections, and "Stay" sends nothing; a key typed while a section save runs stays unsaved; the
// origin country shown by two sections keeps the one value saved, and two
// details saves on the way at once keep each other's fields; applying
// a size chart over unsaved POM rows asks first; Size Charts asks before
// leaving with an unsaved cell or creating a chart, and a key typed while a
// chart save runs stays in the draft, unsaved. What is stored is read back through the sqlite3 shell.
//
//   node edits.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import path from "node:path";
import { assert, flowTools, fullShot, openFlow, readArgs, stepRunner } from "./harness.mjs";

const args = readArgs();
const { workspace, base, shots, page, pageErrors, close } = await openFlow("edits", args);
const { made, ceo, season, text, visible, button, sidebar, sqlite } = flowTools(page, workspace);
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "edits-failed.png")));

const question = () => page.getByRole("alertdialog");
const stay = async () => {
  await question().getByRole("button", { name: "Stay", exact: true }).click();
  await question().waitFor({ state: "detached" });
};
const section = (n) => page.locator(`#lab-s${n}`);
const colourwayName = () => section(1).getByLabel("Colourway name *").first();
const aqlLevel = () => section(8).getByLabel("AQL level");
const field = (n, label) => section(n).locator("label.field", { has: page.getByText(label, { exact: true }) }).locator("input, textarea");
const packRow = (name) => page.getByTestId("pack-row").filter({ hasText: name });
const openPackName = () => page.locator("#tpEditor h3").first().innerText();
const signOut = () => page.locator(".user-chip").getByRole("button", { name: "Sign out" });

const NAVY = "Midnight Navy";
// Both typed edits, as asked about.
const BOTH = "1 · Cover & Colourways and 8 · Quality & Compliance";

// The lifecycle requests the page sends, the charts it applies, and every write.
const sent = [];
const applied = [];
const writes = [];
page.on("request", (request) => {
  const url = new URL(request.url()).pathname;
  if (request.method() !== "GET") writes.push(`${request.method()} ${url}`);
  if (request.method() === "POST" && /\/tech-packs\/\d+\/(versions|approve)$/.test(url)) sent.push(url);
  if (request.method() === "POST" && /\/tech-packs\/\d+\/apply-chart$/.test(url)) applied.push(url);
});

// The reply of the next request matching `route` is held until `release()`.
async function holdReply(route) {
  let release;
  const gate = new Promise((resolve) => (release = resolve));
  let arrived;
  const heard = new Promise((resolve) => (arrived = resolve));
  await page.route(
    route,
    async (request) => {
      const response = await request.fetch();
      arrived();
      await gate;
      await request.fulfill({ response });
    },
    { times: 1 },
  );
  return { heard, release: () => release() };
}

async function expectTyped(what) {
  assert((await colourwayName().inputValue()) === what.colourway, `the colourway name reads ${await colourwayName().inputValue()}`);
  assert((await aqlLevel().inputValue()) === what.aql, `the AQL level reads ${await aqlLevel().inputValue()}`);
}

let packId = 0;
let ceoId = 0;
const details = (column) => sqlite(`SELECT ifnull(${column}, 'NULL') FROM tech_pack_version_details d JOIN tech_packs p ON p.current_version_id = d.version_id WHERE p.id = ${packId}`);

try {
  await step("a signed-in CEO, a pack, a style waiting for one and a size chart", async () => {
    await page.goto(base);
    ceoId = await ceo();
    const seasonId = await season("Eid 2027");
    const style = await made("POST", "/styles", { season_id: seasonId, code: "EP-01", name: "Eid Panjabi" });
    packId = (await made("POST", `/styles/${style.id}/tech-pack`, { source: "human", size_set: ["S", "M", "L"] })).id;
    await made("POST", "/styles", { season_id: seasonId, code: "KP-02", name: "Kids Polo" });
    // The row's sends go to these.
    await made("POST", "/vendors", { name: "Rupa Patterns", kind: "Pattern House" });
    await made("POST", "/vendors", { name: "Meghna Knit", kind: "Factory" });
    await made("POST", "/size-charts", {
      name: "Men's shirt",
      unit: "in",
      sizes: ["S", "M"],
      ratios: {},
      poms: [{ code: "CH", name: "Chest", values: { S: 18, M: 19 } }],
    });
    await made("POST", "/session/enable", { actor_id: ceoId });
    await made("POST", "/session/login", { username: "nadia", password: "ceo-password-1" });
    await page.reload();
    await visible(page.locator(".user-chip", { hasText: "nadia · CEO" }));
  });

  await step("typed into two sections, every quick edit of the card keeps both", async () => {
    await sidebar("Tech Pack Lab").click();
    await packRow("Eid Panjabi").getByRole("button", { name: "Open in editor" }).click();
    await visible(page.locator("#tpEditor"));
    await button("Show sections").click();
    await colourwayName().fill(NAVY);
    await aqlLevel().fill("III");

    await page.getByLabel("Wash care").selectOption("Dry clean only.");
    await visible(text("Wash care saved ✓"));
    await expectTyped({ colourway: NAVY, aql: "III" });
    // The care section shows what the card stored.
    assert((await field(7, "Care text (English)").inputValue()) === "Dry clean only.", "section 7 shows an old care text");

    await page.locator("#tpEditor").getByLabel("Fabric", { exact: true }).fill("Cotton twill");
    await button("Save fabric").click();
    await visible(page.locator("#tpEditor .fabric-row").getByText("Saved ✓"));
    await expectTyped({ colourway: NAVY, aql: "III" });

    await page.getByLabel("Chest for size S").fill("38");
    await button("Save measurements").click();
    await visible(page.locator("#tpEditor .chest-row").getByText("Saved ✓"));
    await expectTyped({ colourway: NAVY, aql: "III" });

    assert(details("care_text_en") === "Dry clean only.", "the wash care is not stored");
    assert(
      sqlite(`SELECT count(*) FROM tech_pack_bom_lines WHERE component = 'Cotton twill'`) === "1",
      "the fabric is not stored",
    );
    assert(details("aql_level") !== "III", "the unsaved AQL level was stored");
    assert(sqlite(`SELECT count(*) FROM tech_pack_colourways WHERE name = '${NAVY}'`) === "0", "the unsaved colourway was stored");
  });

  await step("freezing with unsaved edits asks first, naming the sections; Stay freezes nothing", async () => {
    await page.getByRole("button", { name: "Show", exact: true }).click();
    await page.getByRole("button", { name: /^Freeze as / }).click();
    await visible(
      question().getByText(
        `Your edits in ${BOTH} are not saved — freezing now seals the version without them, and they are dropped.`,
      ),
    );
    await fullShot(page, path.join(shots, "edits-freeze-question.png"));
    await stay();
    assert(sent.length === 0, `sent: ${sent.join(", ")}`);
    await expectTyped({ colourway: NAVY, aql: "III" });
  });

  await step("approving from the card or the pack's row asks the same; Stay approves nothing", async () => {
    const approving = `Your edits in ${BOTH} are not saved — approving now seals the approved version without them, and they are dropped.`;
    await button("✓ Approve — final check passed").click();
    await visible(question().getByText(approving));
    await stay();
    await packRow("Eid Panjabi").getByRole("button", { name: "✓ Approve", exact: true }).click();
    await visible(question().getByText(approving));
    await stay();
    assert(sent.length === 0, `sent: ${sent.join(", ")}`);
    assert(sqlite(`SELECT locked FROM tech_packs WHERE id = ${packId}`) === "0", "the pack was locked");
    await expectTyped({ colourway: NAVY, aql: "III" });
  });

  await step("the open pack's row asks before a download or a send; Stay sends nothing", async () => {
    const row = packRow("Eid Panjabi");
    const cases = [
      ["⬇ Download", `Your edits in ${BOTH} are not saved — downloading now makes the PDF without them.`],
      ["Send to Pattern House", `Your edits in ${BOTH} are not saved — sending now sends the pack without them.`],
      ["Send to Factory — bulk order", `Your edits in ${BOTH} are not saved — sending now sends the pack without them.`],
    ];
    const before = writes.length;
    for (const [name, asking] of cases) {
      await row.getByRole("button", { name, exact: true }).click();
      await visible(question().getByText(asking));
      await stay();
    }
    assert(writes.length === before, `sent: ${writes.slice(before).join(", ")}`);
    assert(sqlite("SELECT count(*) FROM tech_pack_versions v JOIN tech_packs p ON p.id = v.tech_pack_id WHERE p.id = " + packId) === "1",
      "a version was sealed after Stay");
    assert(sqlite("SELECT count(*) FROM rfq_packets") === "0", "a packet was made after Stay");
    await expectTyped({ colourway: NAVY, aql: "III" });
  });

  await step("signing out with unsaved edits asks first; Stay keeps the session and the edits", async () => {
    await signOut().click();
    await visible(question().getByText(`Your edits in ${BOTH} are not saved — leaving now drops them.`));
    await stay();
    assert((await made("GET", "/session/me")).user?.username === "nadia", "signed out after Stay");
    await expectTyped({ colourway: NAVY, aql: "III" });
  });

  await step("a key typed while a section save runs stays, and stays unsaved", async () => {
    const aql = await holdReply("**/api/v1/tech-packs/*/details");
    await section(8).getByRole("button", { name: "Save AQL & audit" }).click();
    await aql.heard;
    await aqlLevel().press("End");
    await aqlLevel().pressSequentially("-A");
    aql.release();
    // Done saving, yet the form differs from what was saved: no "Saved ✓" beside it.
    await page.waitForFunction(() => document.querySelector("#lab-s8")?.textContent?.includes("Saving…") === false);
    assert((await section(8).getByText("Saved ✓").count()) === 0, "Saved ✓ beside an AQL level typed after the save");
    assert(details("aql_level") === "III", `stored AQL level: ${details("aql_level")}`);

    const colourways = await holdReply("**/api/v1/tech-packs/*/colourways");
    await section(1).getByRole("button", { name: "Save section" }).click();
    await colourways.heard;
    await colourwayName().press("End");
    await colourwayName().pressSequentially(" Blue");
    colourways.release();
    await page.waitForFunction(() => document.querySelector("#lab-s1")?.textContent?.includes("Saving…") === false);
    assert((await section(1).getByText("Saved ✓").count()) === 0, "Saved ✓ beside a colourway typed after the save");
    assert(sqlite(`SELECT group_concat(name) FROM tech_pack_colourways`) === NAVY, "the colourway saved is not the one sent");
    await expectTyped({ colourway: `${NAVY} Blue`, aql: "III-A" });
    // Both keys are edits still: leaving asks about both sections.
    await sidebar("Dashboard").click();
    await visible(question().getByText(`Your edits in ${BOTH} are not saved — leaving now drops them.`));
    await stay();
  });

  await step("origin country, shown in two sections, keeps the value either one saved", async () => {
    await field(7, "Origin country").fill("Bangladesh");
    await section(7).getByRole("button", { name: "Save care & packaging" }).click();
    await visible(section(7).getByText("Saved ✓"));
    // A key typed after the save takes "Saved ✓" away; typing it back brings it again.
    await field(7, "Origin country").fill("Bangladeshi");
    await page.waitForFunction(() => !document.querySelector("#lab-s7")?.textContent?.includes("Saved ✓"));
    await field(7, "Origin country").fill("Bangladesh");
    await visible(section(7).getByText("Saved ✓"));
    assert((await field(2, "Origin country").inputValue()) === "Bangladesh", "Style Overview shows an old origin");
    await field(2, "Department").fill("Boys");
    await section(2).getByRole("button", { name: "Save section" }).click();
    await visible(section(2).getByText("Saved ✓"));
    assert(details("origin_country") === "Bangladesh" && details("department") === "Boys", `origin ${details("origin_country")}, department ${details("department")}`);

    await field(2, "Origin country").fill("India");
    await section(2).getByRole("button", { name: "Save section" }).click();
    await page.waitForFunction(() => document.querySelector("#lab-s2")?.textContent?.includes("Saving…") === false);
    assert((await field(7, "Origin country").inputValue()) === "India", "the care section shows an old origin");
    await field(7, "Fibre content").fill("100% Cotton");
    await section(7).getByRole("button", { name: "Save care & packaging" }).click();
    await page.waitForFunction(() => document.querySelector("#lab-s7")?.textContent?.includes("Saving…") === false);
    assert(details("origin_country") === "India" && details("fibre_content") === "100% Cotton", `origin ${details("origin_country")}, fibre ${details("fibre_content")}`);
  });

  await step("two details saves on the way at once keep each other's fields", async () => {
    await field(7, "Origin country").fill("Nepal");
    // Care's save is stored; its reply is held while Style Overview saves.
    const care = await holdReply("**/api/v1/tech-packs/*/details");
    await section(7).getByRole("button", { name: "Save care & packaging" }).click();
    await care.heard;
    await field(2, "Department").fill("Girls");
    await section(2).getByRole("button", { name: "Save section" }).click();
    await page.waitForFunction(() => document.querySelector("#lab-s2")?.textContent?.includes("Saving…") === false);
    care.release();
    await page.waitForFunction(() => document.querySelector("#lab-s7")?.textContent?.includes("Saving…") === false);
    assert(details("origin_country") === "Nepal" && details("department") === "Girls", `origin ${details("origin_country")}, department ${details("department")}`);
  });

  await step("applying a size chart over unsaved POM rows asks first; Stay applies nothing", async () => {
    const pomCode = () => section(4).getByLabel("POM code").last();
    await section(4).getByRole("button", { name: "+ Add POM" }).click();
    await pomCode().fill("Z9");
    await section(4).locator(".chart-row select").first().selectOption({ label: "Men's shirt (in)" });
    const applyChart = section(4).getByRole("button", { name: "Apply chart" });
    const asking =
      "Your edits in 4 · Points of Measure are not saved — applying the chart now fills the table from the saved points of measure without them, and they are dropped.";
    // The chart has no values for the pack's size L: asked about first.
    const lacking = async () => {
      await visible(question().getByText("The chart “Men's shirt” has no values for size L of this pack", { exact: false }));
      await question().getByRole("button", { name: "Apply the chart", exact: true }).click();
    };
    await applyChart.click();
    await lacking();
    await visible(question().getByText(asking));
    await stay();
    assert(applied.length === 0, `applied: ${applied.join(", ")}`);
    assert((await pomCode().inputValue()) === "Z9", "the typed POM row is gone after Stay");

    await applyChart.click();
    await lacking();
    await visible(question().getByText(asking));
    await question().getByRole("button", { name: "Apply without them", exact: true }).click();
    await visible(section(4).getByText("Chart applied ✓"));
    assert(applied.length === 1, `applied: ${applied.join(", ")}`);
    assert(
      sqlite(`SELECT chart_name FROM tech_pack_versions v JOIN tech_packs p ON p.current_version_id = v.id WHERE p.id = ${packId}`) === "Men's shirt",
      "the chart is not recorded on the working version",
    );
    assert(!(await section(4).getByLabel("POM code").evaluateAll((inputs) => inputs.some((input) => input.value === "Z9"))), "the dropped row still shows");
    // The other sections' edits outlive the reload.
    await expectTyped({ colourway: `${NAVY} Blue`, aql: "III-A" });
  });

  await step("a new pack for a style asks before it is made; Stay makes nothing", async () => {
    const packsOf = () => sqlite("SELECT count(*) FROM tech_packs p JOIN styles s ON s.id = p.style_id WHERE s.code = 'KP-02'");
    await button("New tech pack for a style").click();
    const form = page.getByTestId("new-pack-form");
    await form.locator("label.field", { hasText: "Style" }).locator("select").selectOption({ label: "KP-02 · Kids Polo" });
    await form.getByRole("button", { name: "Create tech pack" }).click();
    await visible(question().getByText(`Your edits in ${BOTH} are not saved — leaving now drops them.`));
    await stay();
    assert(packsOf() === "0", "the pack was made after Stay");
    assert((await openPackName()).includes("Eid Panjabi"), `the open pack is ${await openPackName()}`);
    await expectTyped({ colourway: `${NAVY} Blue`, aql: "III-A" });

    await form.getByRole("button", { name: "Create tech pack" }).click();
    await question().getByRole("button", { name: "Leave without saving", exact: true }).click();
    await visible(text("Tech pack created ✓"));
    await page.waitForFunction(() => document.querySelector("#tpEditor h3")?.textContent?.includes("Kids Polo"));
    assert(packsOf() === "1", "the pack was not made");
    assert((await question().count()) === 0, "opening the new pack asked again");
  });

  await step("signing out asks, and goes on a yes", async () => {
    await field(2, "Design intent").fill("Boxy fit");
    await signOut().click();
    await visible(question().getByText("Your edits in 2 · Style Overview are not saved — leaving now drops them."));
    await question().getByRole("button", { name: "Leave without saving", exact: true }).click();
    await visible(text("Sign in to this workspace."));
  });

  await step("Size Charts asks before leaving with an unsaved cell; Stay keeps it", async () => {
    await page.getByLabel("Username").fill("nadia");
    await page.getByLabel("Password").fill("ceo-password-1");
    await button("Sign in").click();
    await sidebar("Size Charts").click();
    await page.locator(".chart-row", { hasText: "Men's shirt" }).click();
    await page.getByLabel("S 1").fill("18 1/4");
    await sidebar("Dashboard").click();
    await visible(question().getByText("Your edits in the chart “Men's shirt” are not saved — leaving now drops them."));
    await stay();
    assert((await page.getByLabel("S 1").inputValue()) === "18 1/4", "the typed cell is gone");
    await visible(page.getByRole("heading", { name: "Size Charts", exact: true }));
    await sidebar("Dashboard").click();
    await question().getByRole("button", { name: "Leave without saving", exact: true }).click();
    await visible(page.getByRole("heading", { name: "Dashboard", exact: true }));
    assert(sqlite("SELECT version FROM size_charts WHERE name = 'Men''s shirt'") === "1", "the chart was saved");
  });

  await step("a key typed while a chart save runs stays in the draft, unsaved", async () => {
    await sidebar("Size Charts").click();
    await page.locator(".chart-row", { hasText: "Men's shirt" }).click();
    await page.getByLabel("S 1").fill("18 1/4");
    const chartSave = await holdReply("**/api/v1/size-charts/*");
    await button("Save as version 2").click();
    await chartSave.heard;
    await page.getByLabel("M 1").press("End");
    await page.getByLabel("M 1").pressSequentially(" 1/2");
    chartSave.release();
    await visible(text("Saved — “Men's shirt” is now version 2."));
    await visible(button("Save as version 3"));
    assert((await page.getByLabel("S 1").inputValue()) === "18 1/4", `S reads ${await page.getByLabel("S 1").inputValue()}`);
    assert((await page.getByLabel("M 1").inputValue()) === "19 1/2", `M reads ${await page.getByLabel("M 1").inputValue()}`);
    const stored = sqlite("SELECT version || ' ' || json_extract(poms_json, '$[0].values') FROM size_charts WHERE name = 'Men''s shirt'");
    assert(stored === '2 {"M":19,"S":"18 1/4"}', `stored: ${stored}`);
    // The key typed during the save is an edit still: leaving asks.
    await sidebar("Dashboard").click();
    await visible(question().getByText("Your edits in the chart “Men's shirt” are not saved — leaving now drops them."));
    await stay();
    assert((await page.getByLabel("M 1").inputValue()) === "19 1/2", "the typed key is gone after Stay");
  });

  await step("creating a chart with an unsaved cell asks first; Stay creates nothing", async () => {
    await page.getByLabel("Name", { exact: true }).fill("Kids kurta");
    await button("Create chart").click();
    await visible(question().getByText("Your edits in the chart “Men's shirt” are not saved — leaving now drops them."));
    await stay();
    assert(sqlite("SELECT count(*) FROM size_charts") === "1", "a chart was made after Stay");
    assert((await page.getByLabel("M 1").inputValue()) === "19 1/2", "the typed key is gone after Stay");
    await button("Create chart").click();
    await question().getByRole("button", { name: "Leave without saving", exact: true }).click();
    await visible(text("Chart “Kids kurta” created at version 1."));
    assert(sqlite("SELECT count(*) FROM size_charts") === "2", "the chart was not made");
  });

  await step("the page raised no error", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}
process.exit(finish());
