// What a Lab save, chart or send says is what it did, in Debian's Chromium
// against loomaris-devserver: a ratio piece that is no size and whole number
// ("M:12,5" leaves "5"), or a ratio below zero, refuses the care save naming
// it, the stored ratio kept; a chart's rows are compared under the codes they
// are stored with, so a merge that adds nothing asks nothing, and a chart of
// names only replaces the table after its question; a section's status stays
// with its pack, so a pack made after every section and the wash care saved
// shows none; a bulk order of -3 pcs is refused before anything is sent, and
// one refused after its approval says the pack is approved and locked and no
// order was sent. What is stored is read back through the API and the sqlite3
// shell.
//
//   node labsaves.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import path from "node:path";
import { assert, flowTools, fullShot, openFlow, signedInCeoWithFrozenPack, stepRunner } from "./harness.mjs";

const { workspace, base, shots, page, pageErrors, close } = await openFlow("labsaves");
const { made, visible, button, sidebar, sqlite } = flowTools(page, workspace);
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "labsaves-failed.png")));

const FACTORY = "Rupa Knit";
const s4 = () => page.locator("#lab-s4");
const s7 = () => page.locator("#lab-s7");
const packRow = (name) => page.getByTestId("pack-row").filter({ hasText: name });
let packId = 0;
let seasonId = 0;
let vendorId = 0;
// The requests that change something, as "METHOD path", from the page.
const writes = [];
page.on("request", (request) => {
  if (request.method() !== "GET" && request.url().includes("/api/v1/")) writes.push(`${request.method()} ${new URL(request.url()).pathname}`);
});
// The pack's POMs as stored: "{code}:{name}[{size}={value},…]", space-separated.
const poms = async (id = packId) =>
  (await made("GET", `/tech-packs/${id}`)).poms
    .map((pom) => `${pom.code}:${pom.name}[${Object.entries(pom.values ?? {}).map(([size, value]) => `${size}=${value}`).join(",")}]`)
    .join(" ");

// Applies the chart in the mode; `asked` is the question expected (then
// answered "Apply the chart"), or null when none may be asked.
const applyChart = async (chart, mode, asked) => {
  await s4().getByLabel("Apply size chart").selectOption({ label: chart });
  await s4().getByLabel("Mode").selectOption(mode);
  const applied = page.waitForResponse((reply) => reply.url().endsWith("/apply-chart"));
  await s4().getByRole("button", { name: "Apply chart" }).click();
  const dialog = page.getByRole("alertdialog");
  if (asked) {
    await visible(dialog.getByText(asked));
    await dialog.getByRole("button", { name: "Apply the chart", exact: true }).click();
  }
  const reply = await applied;
  assert(reply.status() === 200, `${chart} ${mode} answered ${reply.status()}: ${await reply.text()}`);
  if (!asked) assert((await dialog.count()) === 0, `${chart} ${mode} asked a question`);
  await visible(s4().getByText("Chart applied ✓"));
};

try {
  await step("a pack on S, M, L with a factory, and a style still without a pack", async () => {
    await page.goto(base);
    const start = await signedInCeoWithFrozenPack(page, made);
    ({ seasonId, vendorId } = start);
    packId = (await made("GET", "/tech-packs")).tech_packs[0].id;
    await made("POST", "/styles", { season_id: seasonId, code: "KT-01", name: "Kids Tee" });
    // Rows without codes are stored as A and B; values on S and M only.
    await made("POST", "/size-charts", {
      name: "Top block",
      unit: "in",
      sizes: ["S", "M", "L"],
      poms: [
        { name: "Chest", values: { S: 20, M: 21 } },
        { name: "Hem", values: { S: 18, M: 19 } },
      ],
    });
    await made("POST", "/size-charts", { name: "Names only", unit: "in", sizes: ["S", "M", "L"], poms: [{ name: "Chest" }, { name: "Hem" }] });
    await start.signIn();
    await sidebar("Tech Pack Lab").click();
    await packRow("Eid Panjabi").getByRole("button", { name: "Open in editor" }).click();
    await visible(page.locator("#tpEditor"));
    await button("Show sections").click();
    await visible(s7());
  });

  await step("a ratio piece that is no size and whole number refuses the save, naming it, the stored ratio kept", async () => {
    const before = JSON.stringify((await made("GET", `/tech-packs/${packId}`)).details.production_ratio);
    const ratio = s7().getByLabel("Production ratio (size:qty, comma-separated)");
    const sent = writes.length;
    for (const [typed, words] of [
      ["S:1, M:12,5, L:1", "Production ratio piece is not a size and a whole number: 5"],
      ["S:1, M:2:3", "Production ratio piece is not a size and a whole number: M:2:3"],
      ["S:-1, M:2, L:1", "Ratio of S cannot be negative: -1"],
    ]) {
      await ratio.fill(typed);
      await s7().getByRole("button", { name: "Save care & packaging" }).click();
      await visible(s7().getByText(`⚠ ${words}`));
    }
    assert(writes.length === sent, `sent: ${writes.slice(sent).join(", ")}`);
    const kept = JSON.stringify((await made("GET", `/tech-packs/${packId}`)).details.production_ratio);
    assert(kept === before, `the stored ratio changed: ${before} → ${kept}`);

    await ratio.fill("S:1, M:12, L:1");
    await s7().getByRole("button", { name: "Save care & packaging" }).click();
    await visible(s7().getByText("Saved ✓"));
    const stored = (await made("GET", `/tech-packs/${packId}`)).details.production_ratio;
    assert(JSON.stringify(stored) === '{"L":1,"M":12,"S":1}', `stored ratio: ${JSON.stringify(stored)}`);
  });

  await step("chart rows are compared under their stored codes: a merge adding nothing asks nothing", async () => {
    await applyChart("Top block (in)", "replace", "The chart “Top block” has no values for size L of this pack — replacing the table with it leaves it empty where its points of measure hold no value, and an empty size blocks a freeze.");
    const applied = "A:Chest[M=21,S=20] B:Hem[M=19,S=18]";
    assert((await poms()) === applied, `replaced: ${await poms()}`);
    // Its uncoded rows are A and B, which the pack holds: nothing is added.
    await applyChart("Top block (in)", "merge", null);
    assert((await poms()) === applied, `a merge adding nothing changed the POMs: ${await poms()}`);
    await applyChart("Names only (in)", "merge", null);
    assert((await poms()) === applied, `a merge of held names changed the POMs: ${await poms()}`);
  });

  await step("a chart of names only replaces the table after its question, storing names only", async () => {
    await applyChart("Names only (in)", "replace", "The chart “Names only” has no values for sizes S, M and L of this pack — replacing the table with it leaves them empty where its points of measure hold no value, and an empty size blocks a freeze.");
    assert((await poms()) === "A:Chest[] B:Hem[]", `replaced by names: ${await poms()}`);
    const version = sqlite(`SELECT chart_name FROM tech_pack_versions WHERE id = (SELECT current_version_id FROM tech_packs WHERE id = ${packId})`);
    assert(version === "Names only", `the working version's chart: ${version}`);
  });

  await step("a pack made after a saved wash care starts with no status of the pack before", async () => {
    // Every section's save said on this pack, the wash care's last.
    for (const section of await page.locator("section.lab-section").all()) {
      for (const save of await section.getByRole("button", { name: /^Save/ }).all()) {
        await save.click();
        await visible(section.getByText("Saved ✓").first());
      }
    }
    const care = page.getByLabel("Wash care");
    await care.selectOption("Machine wash cold with like colours. Do not bleach. Line dry.");
    await visible(page.getByText("Wash care saved ✓"));
    await button("New tech pack for a style").click();
    const form = page.getByTestId("new-pack-form");
    await form.getByLabel("Style").selectOption({ label: "KT-01 · Kids Tee" });
    await form.getByRole("button", { name: "Create tech pack", exact: true }).click();
    await visible(page.locator("#tpEditor").getByText("📄 Pack — Kids Tee"));
    const kids = (await made("GET", "/tech-packs")).tech_packs.find((pack) => pack.id !== packId);
    const stored = (await made("GET", `/tech-packs/${kids.id}`)).details;
    assert((await care.inputValue()) === (stored.care_text_en ?? ""), `the new pack shows ${await care.inputValue()}, stores ${stored.care_text_en}`);
    for (const said of ["Wash care saved ✓", "Saved ✓", "Chart applied ✓"]) {
      assert((await page.getByText(said, { exact: true }).count()) === 0, `the new pack shows "${said}"`);
    }
    await fullShot(page, path.join(shots, "labsaves-new-pack.png"));
  });

  await step("a bulk order of -3 pcs is refused before anything is sent, the pack left as it was", async () => {
    const row = packRow("Eid Panjabi");
    await row.getByLabel("Factory", { exact: true }).selectOption(String(vendorId));
    await row.getByLabel("Quantity in pcs", { exact: true }).fill("-3");
    const sent = writes.length;
    await row.getByRole("button", { name: "Send to Factory — bulk order", exact: true }).click();
    await visible(row.getByText("⚠ Quantity in pcs cannot be negative: -3", { exact: true }));
    assert((await page.getByRole("alertdialog").count()) === 0, "the send asked about -3 pcs");
    assert(writes.length === sent, `sent: ${writes.slice(sent).join(", ")}`);
    const pack = sqlite(`SELECT locked || '|' || status FROM tech_packs WHERE id = ${packId}`);
    assert(pack.startsWith("0|") && !pack.endsWith("Approved for Bulk"), `the pack after the refusal: ${pack}`);
    assert(sqlite("SELECT count(*) FROM rfq_packets") === "0", "a packet was made");
  });

  await step("a send refused after its approval says the pack is approved and locked and no order was sent", async () => {
    sqlite(`UPDATE vendors SET blacklisted = 1 WHERE id = ${vendorId}`);
    const row = packRow("Eid Panjabi");
    await row.getByLabel("Quantity in pcs", { exact: true }).fill("40");
    await row.getByRole("button", { name: "Send to Factory — bulk order", exact: true }).click();
    const question = page.getByRole("alertdialog");
    await visible(question.getByText(`and sends a bulk order of 40 pcs to ${FACTORY}.`, { exact: false }));
    await question.getByRole("button", { name: "Send the order", exact: true }).click();
    await visible(row.getByText("no order was sent", { exact: false }));
    const versions = (await made("GET", `/tech-packs/${packId}/versions`)).versions;
    const bulk = versions.find((version) => version.lifecycle_status === "Approved for Bulk");
    assert(bulk, `no version approved for bulk: ${JSON.stringify(versions)}`);
    await visible(
      row.getByText(
        `⚠ Version ${bulk.version_label} of the pack is approved and locked for bulk production, but no order was sent to ${FACTORY}: ${FACTORY} is blacklisted and cannot receive an RFQ`,
        { exact: true },
      ),
    );
    assert(sqlite(`SELECT locked FROM tech_packs WHERE id = ${packId}`) === "1", "the pack is not locked");
    const packets = (await made("GET", `/tech-packs/${packId}/rfq-packets`)).rfq_packets;
    assert(packets.every((packet) => packet.recipients.length === 0), `a recipient was added: ${JSON.stringify(packets)}`);
    await fullShot(page, path.join(shots, "labsaves-bulk-refused.png"));
  });

  await step("no errors on the page", async () => {
    assert(pageErrors.length === 0, `page errors: ${pageErrors.join(" | ")}`);
  });
} finally {
  await close();
}
process.exit(finish());
