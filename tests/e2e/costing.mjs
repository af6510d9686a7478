// Costing in a real browser: Debian's Chromium driven by Playwright against
// loomaris-devserver on a temporary workspace holding one frozen pack with a
// priced BOM. Costs the frozen version on the Costing screen, edits a line in
// major units (read back in minor units from the core), sends a blank direct
// overhead as 0, keeps a key typed while a save runs, keeps a typed entry that
// is no number or beyond the money bound from clearing the stored value,
// stops a planned quantity or volume beyond the whole-number bound unsent
// (and the core refuses one sent all the same),
// shows a Designer the sheet read-only with the approval refused by the core,
// approves it as the CEO, and shows the same sheets in the Tech Pack Lab; there, composes an RFQ
// packet with that sheet, edits its grid and terms, and records a recipient's quote.
//
//   node costing.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import path from "node:path";
import { assert, fullShot, openFlow, pageApi, stepRunner } from "./harness.mjs";

const { workspace, base, shots, page, pageErrors, close } = await openFlow("costing");

const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "costing-failed.png")));
const api = pageApi(page);
const text = (content) => page.getByText(content, { exact: false }).first();
const visible = (locator) => locator.waitFor({ state: "visible" });
const button = (name) => page.getByRole("button", { name, exact: true }).first();
const panel = () => page.getByTestId("costing-panel");
const sidebar = (name) => page.locator(".sidebar .nav-item", { hasText: name }).first();
const ok = (reply, what) => {
  assert(reply.status < 300, `${what}: ${reply.status} ${JSON.stringify(reply.body)}`);
  return reply.body;
};
const strip = (record, keys) => Object.fromEntries(Object.entries(record).filter(([key]) => !keys.includes(key)));

// Markup in outside text: it must show as the characters typed.
const STYLE_NAME = "Eid <i>Panjabi</i>";
const LINE_NOTE = "Sewing <b>CM</b> & \"press\"";
const VENDOR_NAME = "Dhaka <b>Stitch</b>";
const PACKET_NOTE = "Rush <b>order</b>";
let styleId = 0;
let packId = 0;
let ceoId = 0;
let designerId = 0;
const sheets = async () => ok(await api("GET", `/styles/${styleId}/cost-sheets`), "cost sheets").cost_sheets;

try {
  await step("a style with a frozen, priced pack, two users and a vendor", async () => {
    await page.goto(base);
    ceoId = ok(await api("POST", "/users", { username: "nadia", role: "CEO", password: "ceo-password-1", must_change: false }), "ceo").id;
    designerId = ok(await api("POST", "/users", { username: "dina", role: "Designer", password: "designer-pass-1", must_change: false, actor_id: ceoId }), "designer").id;
    const season = ok(await api("POST", "/seasons", { name: "Eid 2027", kind: "festive", showroom_date: "2027-01-10" }), "season");
    styleId = ok(await api("POST", "/styles", { season_id: season.id, code: "EP-01", name: STYLE_NAME }), "style").id;
    packId = ok(await api("POST", `/styles/${styleId}/tech-pack`, { source: "human", size_set: ["S", "M", "L"] }), "pack").id;
    const pack = ok(await api("GET", `/tech-packs/${packId}`), "pack view");
    // The starter callout without a reference would block the freeze.
    const callouts = pack.callouts.filter((c) => c.construction_op_id || c.bom_line_ids.length).map((c) => strip(c, ["id"]));
    ok(await api("PUT", `/tech-packs/${packId}/callouts`, { callouts }), "callouts");
    // The main fabric at 350.00 BDT a metre, every other line at 5.00.
    const bom = pack.bom.map((line, i) => ({ ...strip(line, ["id", "line_total_minor"]), unit_cost_minor: i === 0 ? 35000 : 500, currency: "BDT", supplier_name: "Mills" }));
    ok(await api("PUT", `/tech-packs/${packId}/bom`, { bom }), "bom");
    ok(await api("POST", `/tech-packs/${packId}/versions`, { change_summary: "First issue" }), "freeze");
    ok(await api("POST", "/vendors", { name: VENDOR_NAME, kind: "Pattern House", actor_id: ceoId }), "vendor");
  });

  await step("the Costing screen picks the style and the CEO, and offers the frozen version", async () => {
    await sidebar("Costing").click();
    await visible(text("Per-style cost sheets from the pack's BOM"));
    await visible(text("Can edit cost sheets · Can approve"));
    assert((await page.getByLabel("Acting as", { exact: true }).inputValue()) === String(ceoId), "the CEO is not the acting user");
    const styleOption = await page.getByLabel("Style", { exact: true }).locator("option:checked").textContent();
    assert(styleOption === `EP-01 — ${STYLE_NAME}`, `style option reads ${styleOption}`);
    await visible(text("No cost sheet yet — generate one from a pack version's BOM"));
    // The style's versions arrive after its panel.
    await page.waitForFunction(() => document.querySelector("#costing-version option:checked")?.textContent === "v1 — frozen");
    await fullShot(page, path.join(shots, "costing-empty.png"));
  });

  await step("a new sheet is costed from the frozen BOM", async () => {
    await button("New cost sheet").click();
    await visible(text("Sheet #1 · BDT · Draft · from pack version #"));
    const [sheet] = await sheets();
    assert(sheet && sheet.status === "draft" && sheet.lines.length > 1, `sheet: ${JSON.stringify(sheet)}`);
    const fabric = sheet.lines[0];
    assert(fabric.bom_line_code && fabric.unit_cost_minor === 35000, `fabric line: ${JSON.stringify(fabric)}`);
    await visible(panel().getByText(`· BOM ${fabric.bom_line_code}`, { exact: true }));
    assert((await panel().getByLabel("Unit cost of line 1", { exact: true }).inputValue()) === "350", "unit cost not shown in major units");
  });

  await step("a line edited in major units is stored in minor units", async () => {
    await panel().getByLabel("Unit cost of line 1", { exact: true }).fill("1,234.56");
    await button("+ Add a line (CM, finishing, transport…)").click();
    const added = (await sheets())[0].lines.length + 1;
    await panel().getByLabel(`Description of line ${added}`, { exact: true }).fill(LINE_NOTE);
    await panel().getByLabel(`Amount / pc of line ${added}`, { exact: true }).fill("35");
    await panel().getByLabel("Overhead / pc (direct)", { exact: true }).fill("12.345");
    await panel().getByLabel("Price factor (×)", { exact: true }).fill("1.5");
    await button("Save sheet").click();
    await visible(panel().getByText("Saved ✓"));
    const [sheet] = await sheets();
    const fabric = sheet.lines[0];
    const manual = sheet.lines.find((line) => line.description === LINE_NOTE);
    assert(fabric.unit_cost_minor === 123456, `unit cost stored as ${fabric.unit_cost_minor}`);
    assert(fabric.amount_minor === Math.round(123456 * ((fabric.wastage_pct / 100 + 1) * fabric.consumption)), `amount ${fabric.amount_minor}`);
    assert(manual && manual.amount_minor === 3500 && manual.consumption === null && manual.bom_line_id === null, `manual line: ${JSON.stringify(manual)}`);
    assert(sheet.overhead_per_pc_minor === 1235 && sheet.price_factor_bps === 15000, `inputs: ${sheet.overhead_per_pc_minor} ${sheet.price_factor_bps}`);
    // The editor shows the sheet as stored, and the core's totals.
    assert((await panel().getByLabel("Unit cost of line 1", { exact: true }).inputValue()) === "1234.56", "the saved unit cost is not shown as stored");
    assert((await panel().getByLabel(`Description of line ${added}`, { exact: true }).inputValue()) === LINE_NOTE, "the description changed");
    const total = (sheet.total_cost_per_pc_minor / 100).toLocaleString("en-US", { minimumFractionDigits: 2, maximumFractionDigits: 2 });
    await visible(page.getByTestId("cost-totals").getByText(total, { exact: true }));
    assert((await panel().locator("b", { hasText: "CM" }).count()) === 0, "the line's markup was rendered");
    await fullShot(page, path.join(shots, "costing-edited.png"));
  });

  await step("a blank direct overhead is saved and shown as 0; Saved ✓ goes once the form changes", async () => {
    const overhead = panel().getByLabel("Overhead / pc (direct)", { exact: true });
    await overhead.fill("");
    await button("Save sheet").click();
    await visible(panel().getByText("Saved ✓"));
    assert((await sheets())[0].overhead_per_pc_minor === 0, "the blank overhead was not stored as 0");
    assert((await overhead.inputValue()) === "0", `the overhead shows ${await overhead.inputValue()}`);
    // An edit typed after the save: the form no longer holds what was saved.
    const quantity = panel().getByLabel("Planned quantity (pcs)", { exact: true });
    const planned = await quantity.inputValue();
    await quantity.fill("250");
    await panel().getByText("Saved ✓").waitFor({ state: "detached" });
    await quantity.fill(planned);
  });

  await step("a key typed while a save runs stays, unsaved, and Saved ✓ does not claim it", async () => {
    let release;
    const gate = new Promise((resolve) => (release = resolve));
    let arrived;
    const heard = new Promise((resolve) => (arrived = resolve));
    const hold = async (route, request) => {
      if (request.method() !== "PUT") return route.fallback();
      const response = await route.fetch();
      arrived();
      await gate;
      await route.fulfill({ response });
    };
    await page.route("**/api/v1/cost-sheets/*", hold);
    const overhead = panel().getByLabel("Overhead / pc (direct)", { exact: true });
    const volume = panel().getByLabel("Your annual volume", { exact: true });
    const before = await volume.inputValue();
    await overhead.fill("7");
    await button("Save sheet").click();
    await heard;
    await volume.fill("900");
    const answered = page.waitForResponse((reply) => reply.request().method() === "PUT" && reply.url().includes("/cost-sheets/"));
    release();
    await answered;
    await page.unroute("**/api/v1/cost-sheets/*", hold);
    const [sheet] = await sheets();
    assert(sheet.overhead_per_pc_minor === 700 && sheet.user_volume === null, `stored: ${sheet.overhead_per_pc_minor} ${sheet.user_volume}`);
    await visible(page.getByTestId("cost-totals").getByText("overhead 7.00", { exact: false }));
    assert((await volume.inputValue()) === "900", `the key typed meanwhile reads ${await volume.inputValue()}`);
    assert((await overhead.inputValue()) === "7", `the saved overhead reads ${await overhead.inputValue()}`);
    assert((await panel().getByText("Saved ✓").count()) === 0, "Saved ✓ stands beside an unsaved edit");
    await volume.fill(before);
    await visible(panel().getByText("Saved ✓"));
  });

  await step("an amount beyond the money bound stops the save before anything is sent", async () => {
    let sent = 0;
    const count = (request) => {
      if (request.method() === "PUT" && request.url().includes("/cost-sheets/")) sent += 1;
    };
    page.on("request", count);
    const before = (await sheets())[0];
    await panel().getByLabel("Unit cost of line 1", { exact: true }).fill("200000000000000000");
    await button("Save sheet").click();
    await visible(panel().getByText("⚠ Unit cost on line 1 is too large to keep: 200000000000000000"));
    page.off("request", count);
    assert(sent === 0, `${sent} save(s) sent`);
    assert((await sheets())[0].lines[0].unit_cost_minor === before.lines[0].unit_cost_minor, "the stored unit cost changed");
    await panel().getByLabel("Unit cost of line 1", { exact: true }).fill("1234.56");
  });

  await step("an entry that is no number keeps the stored value and says so", async () => {
    await panel().getByLabel("Unit cost of line 2", { exact: true }).fill("abc");
    await button("Save sheet").click();
    await visible(panel().getByText("⚠ Unit cost on line 2 is not a number: abc"));
    assert((await sheets())[0].lines[1].unit_cost_minor === 500, "the stored unit cost changed");
    assert((await panel().getByLabel("Unit cost of line 2", { exact: true }).inputValue()) === "abc", "the typed entry was lost");
    await panel().getByLabel("Unit cost of line 2", { exact: true }).fill("5");
  });

  await step("a whole number beyond the bound, or below zero, stops the save before anything is sent; the core refuses it too", async () => {
    let sent = 0;
    const count = (request) => {
      if (request.method() === "PUT" && request.url().includes("/cost-sheets/")) sent += 1;
    };
    const members = { "Planned quantity (pcs)": "quantity_basis", "Base annual volume": "overhead_base_volume", "Your annual volume": "user_volume" };
    const before = (await sheets())[0];
    const stored = (sheet) => JSON.stringify(Object.values(members).map((member) => sheet[member]));
    const HUGE = "100000000000000000000";
    page.on("request", count);
    for (const label of Object.keys(members)) {
      const input = panel().getByLabel(label, { exact: true });
      const shown = await input.inputValue();
      // A base volume of -3000 would make the overhead per piece negative.
      for (const [typed, refusal] of [
        [HUGE, `${label} is too large to keep: ${HUGE}`],
        ["-3000", `${label} cannot be negative: -3000`],
      ]) {
        await input.fill(typed);
        await button("Save sheet").click();
        await visible(panel().getByText(`⚠ ${refusal}`));
        assert((await input.inputValue()) === typed, `the typed ${label} was lost`);
      }
      await input.fill(shown);
    }
    page.off("request", count);
    assert(sent === 0, `${sent} save(s) sent`);
    assert(stored((await sheets())[0]) === stored(before), `stored: ${stored((await sheets())[0])}`);
    // Sent all the same (10^20 goes as JSON 100000000000000000000), the core
    // refuses each member by name rather than answering saved.
    for (const member of Object.values(members)) {
      const reply = await api("PUT", `/cost-sheets/${before.id}`, { [member]: 1e20 });
      assert(reply.status === 400 && reply.body.error.message === `non-integer field: ${member}`, `${member}: ${reply.status} ${JSON.stringify(reply.body)}`);
    }
    assert(stored((await sheets())[0]) === stored(before), `stored after the refusals: ${stored((await sheets())[0])}`);
  });

  await step("a Designer sees the sheet read-only and the core refuses her approval", async () => {
    await page.getByLabel("Acting as", { exact: true }).selectOption(String(designerId));
    await visible(text("Cannot edit cost sheets · Approvals are CEO / Project Manager work"));
    await visible(panel().getByText("Approval is CEO / Project Manager work."));
    assert((await panel().getByRole("button", { name: "Save sheet" }).count()) === 0, "Save sheet is offered");
    assert((await panel().getByRole("button", { name: "Approve sheet" }).count()) === 0, "Approve sheet is offered");
    assert(await panel().getByLabel("Unit cost of line 1", { exact: true }).isDisabled(), "the lines are editable");
    const [sheet] = await sheets();
    const refused = await api("POST", `/cost-sheets/${sheet.id}/approve`, { actor_id: designerId, update_style_target_price: true });
    assert(refused.status === 403 && refused.body.error.message === "only the CEO and the Project Manager can approve a cost sheet", `approval: ${JSON.stringify(refused)}`);
    assert((await sheets())[0].status === "draft", "the refused approval changed the sheet");
    await fullShot(page, path.join(shots, "costing-designer.png"));
  });

  await step("the CEO approves the sheet and the style takes its suggested price", async () => {
    await page.getByLabel("Acting as", { exact: true }).selectOption(String(ceoId));
    await visible(text("Can edit cost sheets · Can approve"));
    await panel().getByLabel("On approval, set the Style target price to the suggested price", { exact: true }).check();
    await button("Approve sheet").click();
    // The style's first approved sheet supersedes none.
    await visible(
      page.getByRole("alertdialog").getByText(/^Approving sheet #1 freezes it — no more saves or recalculation; the Style target price becomes /),
    );
    await page.getByRole("alertdialog").getByRole("button", { name: "Approve sheet", exact: true }).click();
    await visible(text("Sheet approved ✓ — the Style target price now holds the suggested price."));
    const [sheet] = await sheets();
    assert(sheet.status === "approved", `status ${sheet.status}`);
    const style = ok(await api("GET", `/styles/${styleId}`), "style");
    assert(Math.round(style.target_price * 100) === sheet.suggested_price_minor, `target ${style.target_price} vs ${sheet.suggested_price_minor}`);
    await visible(page.getByTestId("cost-summary").getByText(/^Style target price: /));
    await visible(text("Sheet #1 · BDT · Approved"));
    assert((await panel().getByRole("button", { name: "Save sheet" }).count()) === 0, "an approved sheet offers Save sheet");
    assert((await panel().getByRole("button", { name: "+ Add a line (CM, finishing, transport…)" }).count()) === 0, "an approved sheet offers new lines");
    const summary = await page.getByTestId("cost-summary").textContent();
    const price = (sheet.suggested_price_minor / 100).toLocaleString("en-US", { minimumFractionDigits: 2 });
    assert(summary.startsWith(`Style target price: ${price} BDT · Latest approved cost: `), `summary: ${summary}`);
    await fullShot(page, path.join(shots, "costing-approved.png"));
  });

  await step("the Lab shows the same panel, and the core's refusal of a Designer's new sheet", async () => {
    await sidebar("Tech Pack Lab").click();
    await button("Open in editor").click();
    await visible(page.locator("#lab-costing").getByText("Sheet #1 · BDT · Approved"));
    await page.getByLabel("Acting as", { exact: true }).selectOption(String(designerId));
    // A Designer edits packs, so the Lab offers her the generator; the core decides.
    await page.locator("#lab-costing").getByRole("button", { name: "New cost sheet" }).click();
    await visible(page.locator("#lab-costing").getByText("⚠ dina (Designer) cannot edit cost sheets — the core grants costing edits to the CEO and the Project Manager"));
    assert((await sheets()).length === 1, "a refused sheet was made");
    await fullShot(page, path.join(shots, "costing-lab.png"));
  });

  await step("a manual-lines sheet joins the switcher beside the approved one", async () => {
    const lab = page.locator("#lab-costing");
    await page.getByLabel("Acting as", { exact: true }).selectOption(String(ceoId));
    await visible(text("Can edit packs · Can approve & lock"));
    await lab.getByLabel("Generate from pack version", { exact: true }).selectOption({ label: "No version — manual lines only" });
    await lab.getByRole("button", { name: "New cost sheet" }).click();
    await visible(lab.getByText("Sheet #2 · BDT · Draft", { exact: true }));
    const made = (await sheets())[1];
    assert(made && made.version_id === null && made.lines.length === 0, `second sheet: ${JSON.stringify(made)}`);
    const total = (await sheets())[0].total_cost_per_pc_minor;
    const shown = (total / 100).toLocaleString("en-US", { minimumFractionDigits: 2, maximumFractionDigits: 2 });
    await lab.getByRole("button", { name: `Sheet #1 · approved · ${shown} BDT/pc`, exact: true }).click();
    await visible(lab.getByText("Sheet #1 · BDT · Approved · from pack version #", { exact: false }));
    await visible(lab.getByRole("button", { name: "Sheet #2 · draft · 0.00 BDT/pc", exact: true }));
    // The second sheet's approval would supersede the first: the question says so.
    await lab.getByRole("button", { name: "Sheet #2 · draft · 0.00 BDT/pc", exact: true }).click();
    await lab.getByRole("button", { name: "Approve sheet", exact: true }).click();
    const question = page.getByRole("alertdialog");
    await visible(question.getByText("Approving sheet #2 freezes it — no more saves or recalculation — and supersedes the style's earlier approved sheet."));
    await question.getByRole("button", { name: "Cancel", exact: true }).click();
    await question.waitFor({ state: "detached" });
    await lab.getByRole("button", { name: `Sheet #1 · approved · ${shown} BDT/pc`, exact: true }).click();
  });

  await step("RFQ packets: a Draft version is refused for a sample packet by the core", async () => {
    const rfq = page.locator("#lab-rfq");
    await visible(rfq.getByText("No RFQ packet yet — freeze a pack version at the right lifecycle stage"));
    const version = await rfq.getByLabel("Frozen pack version", { exact: true }).locator("option:checked").textContent();
    assert(version === "v1 — Draft", `compose starts from ${version}`);
    await rfq.getByRole("button", { name: "Compose packet" }).click();
    await visible(rfq.getByText(/^⚠ validation error: a sample RFQ needs a pack version issued for proto or beyond/));
    assert(ok(await api("GET", `/tech-packs/${packId}/rfq-packets`), "packets").rfq_packets.length === 0, "a refused packet was made");
  });

  await step("RFQ packets: composed from the proto version with the approved cost sheet", async () => {
    ok(await api("POST", `/tech-packs/${packId}/approve`, { for: "sample", actor_id: ceoId }), "approve for sample");
    await button("Open now ↓").click();
    const rfq = page.locator("#lab-rfq");
    await rfq.getByLabel("Frozen pack version", { exact: true }).locator("option", { hasText: "v2 — Issued for Proto" }).waitFor({ state: "attached" });
    assert((await rfq.getByLabel("Frozen pack version", { exact: true }).inputValue()) !== "", "no version chosen");
    const sheet = (await sheets())[0];
    await rfq.getByLabel("Approved cost sheet", { exact: true }).selectOption(String(sheet.id));
    await rfq.getByLabel("Terms", { exact: true }).first().fill("FOB Chattogram");
    await rfq.getByRole("button", { name: "Compose packet" }).click();
    await visible(rfq.getByText("Packet composed — quantities were generated and totalled by the core."));
    const [packet] = ok(await api("GET", `/tech-packs/${packId}/rfq-packets`), "packets").rfq_packets;
    assert(packet.cost_sheet_id === sheet.id && packet.terms === "FOB Chattogram" && packet.quantity_total === 8, `packet: ${JSON.stringify(packet)}`);
    await visible(rfq.getByText(`${packet.packet_no}`, { exact: true }));
    await visible(rfq.getByText(/· cost sheet #1 \(approved, /));
  });

  await step("RFQ packets: the grid re-totalled and the terms saved by the core", async () => {
    const rfq = page.locator("#lab-rfq");
    const cell = rfq.getByLabel(/^Quantity of .* S$/);
    await cell.fill("10");
    await rfq.getByRole("button", { name: "Save quantities" }).click();
    await visible(rfq.getByText("Quantities saved — the core re-totalled the packet."));
    let [packet] = ok(await api("GET", `/tech-packs/${packId}/rfq-packets`), "packets").rfq_packets;
    assert(packet.quantity_total === 16, `total ${packet.quantity_total}`);
    await rfq.getByLabel("Packet notes", { exact: true }).fill(PACKET_NOTE);
    await rfq.getByLabel("Packet response due", { exact: true }).fill("2027-02-01");
    await rfq.getByRole("button", { name: "Save terms" }).click();
    await visible(rfq.getByText("Terms saved — the packet fingerprint now covers the new terms."));
    [packet] = ok(await api("GET", `/tech-packs/${packId}/rfq-packets`), "packets").rfq_packets;
    assert(packet.notes === PACKET_NOTE && packet.response_due_date === "2027-02-01", `terms: ${packet.notes} ${packet.response_due_date}`);
    assert((await rfq.getByLabel("Packet notes", { exact: true }).inputValue()) === PACKET_NOTE, "notes not shown as saved");
  });

  await step("RFQ packets: a local recipient with a quote typed in major units", async () => {
    const rfq = page.locator("#lab-rfq");
    await rfq.getByLabel("Vendor", { exact: true }).selectOption({ label: `${VENDOR_NAME} — Pattern House` });
    await rfq.getByRole("button", { name: "Add recipient" }).click();
    await visible(rfq.getByText("Recipient added — the fee freezes from the vendor record when you record the send."));
    await visible(rfq.getByText("Local vendor — this send records that you handed them the exported packet PDF."));
    await visible(rfq.getByTestId("rfq-recipient").getByText(VENDOR_NAME, { exact: true }));
    assert((await rfq.locator("b", { hasText: /^Stitch$/ }).count()) === 0, "the vendor's markup was rendered");
    await rfq.getByLabel(`Quote /pc for ${VENDOR_NAME}`, { exact: true }).fill("450.5");
    await rfq.getByLabel(`Lead days for ${VENDOR_NAME}`, { exact: true }).fill("21");
    await rfq.getByLabel(`MOQ for ${VENDOR_NAME}`, { exact: true }).fill("300");
    await rfq.getByLabel(`Quote note for ${VENDOR_NAME}`, { exact: true }).fill("<i>fast</i>");
    await rfq.getByRole("button", { name: "Record quote" }).click();
    await visible(rfq.getByText(/^Quote: 450\.50( BDT)?\/pc · lead 21 days · MOQ 300 · <i>fast<\/i>$/));
    const [packet] = ok(await api("GET", `/tech-packs/${packId}/rfq-packets`), "packets").rfq_packets;
    const [quote] = packet.recipients[0].quotes;
    assert(quote.unit_cost_minor === 45050 && quote.lead_days === 21 && quote.moq === 300 && quote.note === "<i>fast</i>", `quote: ${JSON.stringify(quote)}`);
    // No packet PDF yet: nothing can be sent.
    assert(await rfq.getByRole("button", { name: "Send to 1 recipient(s)" }).isDisabled(), "the send is offered without a PDF");
    await visible(rfq.getByText("Export the packet PDF before recording a send."));
    await fullShot(page, path.join(shots, "costing-lab-rfq.png"));
  });

  await step("a draft whose source BOM changed shows stale and recalculates", async () => {
    const working = ok(await api("GET", `/tech-packs/${packId}/versions`), "versions").versions.find((v) => v.is_working);
    const draft = ok(await api("POST", `/styles/${styleId}/cost-sheets`, { version_id: working.id, currency: "BDT", actor_id: ceoId }), "draft");
    ok(await api("POST", `/tech-packs/${packId}/unlock`, { actor_id: ceoId }), "unlock");
    const pack = ok(await api("GET", `/tech-packs/${packId}`), "pack view");
    const bom = pack.bom.map((line, i) => ({ ...strip(line, ["id", "line_total_minor"]), unit_cost_minor: i === 0 ? 40000 : line.unit_cost_minor }));
    ok(await api("PUT", `/tech-packs/${packId}/bom`, { bom, actor_id: ceoId }), "dearer fabric");
    assert(ok(await api("GET", `/cost-sheets/${draft.id}`), "draft view").stale === true, "the draft is not stale");
    await sidebar("Costing").click();
    await visible(page.getByTestId("cost-summary").getByText("· ⚠ 1 stale draft sheet(s)", { exact: false }));
    await visible(panel().getByText(`Sheet #${draft.sheet_no} · BDT · Draft`, { exact: false }));
    await visible(panel().locator(".cost-warn"));
    await fullShot(page, path.join(shots, "costing-stale.png"));
    await panel().getByRole("button", { name: "Recalculate now" }).click();
    await visible(panel().getByText("Recalculated from the current BOM ✓"));
    const fresh = ok(await api("GET", `/cost-sheets/${draft.id}`), "draft view");
    assert(fresh.stale === false && fresh.lines[0].unit_cost_minor === 40000, `after recalculation: ${fresh.stale} ${fresh.lines[0].unit_cost_minor}`);
    assert((await panel().locator(".cost-warn").count()) === 0, "the stale warning stays");
    await visible(page.getByTestId("cost-summary").getByText(/No approved|Latest approved/));
    assert(!(await page.getByTestId("cost-summary").textContent()).includes("stale draft"), "the summary still counts a stale draft");
  });

  await step("no script errors on the page", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}

process.exit(finish());
