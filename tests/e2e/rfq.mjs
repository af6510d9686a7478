// Quotation packets in a real browser: Debian's Chromium driven by Playwright
// against loomaris-devserver on a temporary workspace holding one pack with
// two colourways, frozen and issued for proto. In the Lab's RFQ panel it
// composes a sample packet, edits its colourway-by-size grid (a ratio or a
// quantity below zero refused before anything is sent), exports the
// packet PDF (read back with pdftotext), adds two local vendors, hands the
// packet off to both, records a quote from each in major units and sees them
// compared (a busy workspace offering Try again, withdrawn once the quote is
// corrected), with a quote in another currency flagged. The currency the
// compose form shows is the one stored and printed. From the pack row it
// sends a bulk order to a factory that the core refuses once (blacklisted)
// after approving the pack, which the row then shows, and the retry finishes
// on the same packet. An accepted quote becomes a
// production order. Names, notes and chat messages with
// markup stay text. Each step is read back from the core.
//
//   node rfq.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import { execFileSync } from "node:child_process";
import path from "node:path";
import { assert, fullShot, openFlow, pageApi, stepRunner, workspaceWriteLock } from "./harness.mjs";

const { workspace, base, shots, page, pageErrors, close } = await openFlow("rfq");

const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "rfq-failed.png")));
const api = pageApi(page);
const visible = (locator) => locator.waitFor({ state: "visible" });
const rfq = () => page.locator("#lab-rfq");
const sidebar = (name) => page.locator(".sidebar .nav-item", { hasText: name }).first();
const sqlite = (sql) => execFileSync("sqlite3", [path.join(workspace, "loomaris.db"), sql], { encoding: "utf8" }).trim();
const ok = (reply, what) => {
  assert(reply.status < 300, `${what}: ${reply.status} ${JSON.stringify(reply.body)}`);
  return reply.body;
};
// One part of the page, pictured with the window as tall as the page so nothing is cut.
async function partShot(locator, file) {
  const size = page.viewportSize();
  await page.setViewportSize({ width: size.width, height: 4000 });
  await locator.screenshot({ path: path.join(shots, file) });
  await page.setViewportSize(size);
}
const strip = (record, keys) => Object.fromEntries(Object.entries(record).filter(([key]) => !keys.includes(key)));

// Markup in outside text: it must show as the characters typed, and run nothing.
const HOUSE = '<img src=x onerror="window.__injected=1">Meghna <b>Prints</b>';
const FACTORY = "Dhaka <i>Knit</i> & Co";
const QUOTE_NOTE = '<script>window.__injected=1</script><b>FOB</b> "Chattogram"';
const VENDOR_SAYS = '<img src=x onerror="window.__injected=1"><b>Can do</b> 21 days';
let ceoId = 0;
let packId = 0;
let houseId = 0;
let factoryId = 0;
let packet = null;
const packets = async () => ok(await api("GET", `/tech-packs/${packId}/rfq-packets`), "packets").rfq_packets;
const lock = workspaceWriteLock(path.join(workspace, "loomaris.db"));
const BUSY = "⚠ the workspace is busy — another program is writing to it; try again";
const tryAgain = () => rfq().getByRole("button", { name: "Try again", exact: true });

try {
  await step("a pack with two colourways issued for proto, a CEO and two local vendors", async () => {
    await page.goto(base);
    ceoId = ok(await api("POST", "/users", { username: "nadia", role: "CEO", password: "ceo-password-1", must_change: false }), "ceo").id;
    const season = ok(await api("POST", "/seasons", { name: "Eid 2027", kind: "festive", showroom_date: "2027-01-10" }), "season");
    const styleId = ok(await api("POST", "/styles", { season_id: season.id, code: "EP-01", name: "Eid Panjabi" }), "style").id;
    packId = ok(await api("POST", `/styles/${styleId}/tech-pack`, { source: "human", size_set: ["S", "M", "L"] }), "pack").id;
    const pack = ok(await api("GET", `/tech-packs/${packId}`), "pack view");
    const callouts = pack.callouts.filter((c) => c.construction_op_id || c.bom_line_ids.length).map((c) => strip(c, ["id"]));
    ok(await api("PUT", `/tech-packs/${packId}/callouts`, { callouts }), "callouts");
    ok(await api("PUT", `/tech-packs/${packId}/colourways`, { colourways: [{ name: "Sand" }, { name: "Ink <b>Blue</b>" }] }), "colourways");
    ok(await api("POST", `/tech-packs/${packId}/approve`, { for: "sample", actor_id: ceoId }), "approve for sample");
    houseId = ok(await api("POST", "/vendors", { name: HOUSE, kind: "Pattern House", actor_id: ceoId }), "pattern house").id;
    factoryId = ok(await api("POST", "/vendors", { name: FACTORY, kind: "Factory", actor_id: ceoId }), "factory").id;
    // A local vendor is entered by name and kind; its place and fee come from the record.
    sqlite(`UPDATE vendors SET city = 'Dhaka', sample_cost = 150000 WHERE id = ${houseId}`);
    sqlite(`UPDATE vendors SET city = 'Gazipur' WHERE id = ${factoryId}`);
  });

  await step("a sample packet composed from the proto version, its grid edited and re-totalled", async () => {
    await sidebar("Tech Pack Lab").click();
    await page.getByRole("button", { name: "Open in editor", exact: true }).first().click();
    await visible(rfq().getByText("No RFQ packet yet — freeze a pack version at the right lifecycle stage", { exact: false }));
    const chosen = await rfq().getByLabel("Frozen pack version", { exact: true }).locator("option:checked").textContent();
    assert(chosen.endsWith("— Issued for Proto"), `compose starts from ${chosen}`);
    await rfq().getByLabel("Total quantity", { exact: true }).fill("60");
    // The currency shown is a value, and the one sent: nothing is typed.
    const currency = rfq().getByLabel("Currency", { exact: true });
    assert((await currency.inputValue()) === "BDT", `the currency field holds ${JSON.stringify(await currency.inputValue())}`);
    assert((await currency.getAttribute("placeholder")) === null, "the currency field shows a placeholder");
    await rfq().getByRole("button", { name: "Compose packet", exact: true }).click();
    await visible(rfq().getByText("Packet composed — quantities were generated and totalled by the core."));
    [packet] = await packets();
    assert(packet.quantity_total === 60 && packet.quantities.length === 6, `packet: ${packet.quantity_total} over ${packet.quantities.length} rows`);
    assert(packet.currency === "BDT", `the packet's currency is ${JSON.stringify(packet.currency)}`);
    const names = [...new Set(packet.quantities.map((q) => q.colourway_name))];
    assert(names.join("|") === "Sand|Ink <b>Blue</b>", `colourways ${names}`);
    // The colourway's markup is a name, not an element.
    await visible(rfq().locator("td", { hasText: "Ink <b>Blue</b>" }).first());
    assert((await rfq().locator("td b").count()) === 0, "a colourway name was rendered as markup");
    await rfq().getByLabel("Quantity of Ink <b>Blue</b> M", { exact: true }).fill("25");
    await rfq().getByLabel("Quantity of Sand S", { exact: true }).fill("");
    await rfq().getByRole("button", { name: "Save quantities", exact: true }).click();
    await visible(rfq().getByText("Quantities saved — the core re-totalled the packet."));
    [packet] = await packets();
    const cell = (name, size) => packet.quantities.find((q) => q.colourway_name === name && q.size_label === size).quantity;
    const sum = packet.quantities.reduce((total, q) => total + q.quantity, 0);
    assert(cell("Ink <b>Blue</b>", "M") === 25 && cell("Sand", "S") === 0 && packet.quantity_total === sum, `grid ${JSON.stringify(packet.quantities)}`);
    await visible(rfq().getByText(`total ${sum} pcs`, { exact: false }));
    await partShot(rfq(), "rfq-composed.png");
  });

  await step("a grid ratio or quantity below zero is refused in its words, nothing sent and the grid kept", async () => {
    const grid = async () => JSON.stringify((await packets())[0].quantities.map((q) => [q.colourway_name, q.size_label, q.ratio, q.quantity]));
    const kept = await grid();
    const sent = [];
    const hear = (request) => request.method() !== "GET" && request.url().includes("/api/v1/") && sent.push(request.url());
    page.on("request", hear);
    for (const [box, words] of [
      ["Ratio of Sand M", "⚠ Ratio of M cannot be negative: -3"],
      ["Quantity of Sand M", "⚠ Quantity of M cannot be negative: -3"],
    ]) {
      const input = rfq().getByLabel(box, { exact: true });
      const shown = await input.inputValue();
      await input.fill("-3");
      await rfq().getByRole("button", { name: "Save quantities", exact: true }).click();
      await visible(rfq().getByText(words, { exact: true }));
      assert((await input.inputValue()) === "-3", `${box} lost what was typed`);
      await input.fill(shown);
    }
    page.off("request", hear);
    assert(sent.length === 0, `sent: ${sent.join(", ")}`);
    assert((await grid()) === kept, `the grid changed: ${kept} → ${await grid()}`);
  });

  await step("the packet PDF exported and read back, which unlocks the send", async () => {
    // The core stores one copy of a packet, the commercial one, whichever is asked
    // for; the message follows what it reports.
    await rfq().getByRole("button", { name: "Export watermarked PDF", exact: true }).click();
    await visible(rfq().getByText(/^Packet PDF exported \(commercial\) — .*\.pdf$/));
    [packet] = await packets();
    assert(packet.pdf_asset_id, "the packet has no PDF");
    await visible(rfq().getByText("A packet PDF has been exported — sending is unlocked."));
    const file = sqlite(`SELECT path FROM assets WHERE id = ${packet.pdf_asset_id}`);
    const where = path.isAbsolute(file) ? file : path.join(workspace, file);
    execFileSync("qpdf", ["--check", where]);
    const words = execFileSync("pdftotext", [where, "-"], { encoding: "utf8" });
    assert(words.includes(packet.packet_no), `the PDF does not name ${packet.packet_no}`);
    const layout = execFileSync("pdftotext", ["-layout", "-f", "1", "-l", "1", where, "-"], { encoding: "utf8" });
    assert(/CURRENCY\s+BDT/i.test(layout), `the PDF's currency reads ${layout.match(/CURRENCY.*/i)?.[0]}`);
  });

  await step("two local vendors added as recipients, their names kept as text", async () => {
    for (const [id, name] of [[houseId, HOUSE], [factoryId, FACTORY]]) {
      await rfq().getByLabel("Vendor", { exact: true }).selectOption(String(id));
      await rfq().getByRole("button", { name: "Add recipient", exact: true }).click();
      await visible(rfq().getByText("Recipient added — the fee freezes from the vendor record when you record the send."));
      await visible(rfq().getByTestId("rfq-recipient").locator("b", { hasText: name }).first());
    }
    [packet] = await packets();
    assert(packet.recipients.map((r) => r.vendor_name_snapshot).join("|") === `${HOUSE}|${FACTORY}`, "recipients in the core");
    assert((await rfq().locator("img").count()) === 0, "a vendor's markup became an image");
  });

  await step("sent to both: the local hand-off freezes the pattern house's fee", async () => {
    await rfq().getByRole("button", { name: "Send to 2 recipient(s)", exact: true }).click();
    await visible(rfq().getByText("status sent", { exact: false }).first());
    [packet] = await packets();
    assert(packet.status === "sent", `packet status ${packet.status}`);
    const [house, factory] = packet.recipients;
    assert(house.status === "sent" && house.fee_minor === 150000 && factory.status === "sent" && factory.fee_minor === null, `recipients ${JSON.stringify(packet.recipients)}`);
    await visible(rfq().getByText("fee 1,500.00 BDT", { exact: false }));
    assert((await rfq().getByRole("button", { name: "Save quantities" }).count()) === 0, "a sent packet's grid is still editable");
  });

  await step("a quote from each, typed in major units, stored in minor units and compared", async () => {
    const quote = async (name, cost, lead, moq, note) => {
      await rfq().getByLabel(`Quote /pc for ${name}`, { exact: true }).fill(cost);
      await rfq().getByLabel(`Lead days for ${name}`, { exact: true }).fill(lead);
      await rfq().getByLabel(`MOQ for ${name}`, { exact: true }).fill(moq);
      await rfq().getByLabel(`Quote note for ${name}`, { exact: true }).fill(note);
      await rfq().getByTestId("rfq-recipient").filter({ hasText: name }).getByRole("button", { name: "Record quote" }).click();
    };
    const quotesStored = () => sqlite("SELECT group_concat(unit_cost_minor, '|') FROM rfq_quotes");
    // Busy: the line offers Try again, which records the quote once the workspace is free.
    await lock.hold();
    try {
      await quote(HOUSE, "450.5", "21", "300", QUOTE_NOTE);
      await visible(rfq().locator(".error", { hasText: BUSY }));
      assert((await tryAgain().count()) === 1, "a busy quote offers no Try again");
    } finally {
      await lock.release();
    }
    assert(quotesStored() === "", "a quote was stored while the workspace was busy");
    await tryAgain().click();
    await visible(rfq().getByText(`Quote: 450.50 BDT/pc · lead 21 days · MOQ 300 · ${QUOTE_NOTE}`, { exact: true }));
    assert(quotesStored() === "45050", `the quotes stored are ${quotesStored()}`);
    // Busy, then the cost corrected: Try again is withdrawn, Record quote sends the correction.
    await lock.hold();
    try {
      await quote(FACTORY, "389.255", "30", "1000", "");
      await visible(rfq().locator(".error", { hasText: BUSY }));
      await rfq().getByLabel(`Quote /pc for ${FACTORY}`, { exact: true }).fill("398.255");
    } finally {
      await lock.release();
    }
    await tryAgain().waitFor({ state: "detached", timeout: 3000 });
    await rfq().getByTestId("rfq-recipient").filter({ hasText: FACTORY }).getByRole("button", { name: "Record quote" }).click();
    await visible(rfq().getByText("Quote: 398.26 BDT/pc · lead 30 days · MOQ 1000", { exact: true }));
    assert(quotesStored() === "45050|39826", `the quotes stored are ${quotesStored()}`);
    [packet] = await packets();
    const [a] = packet.recipients[0].quotes;
    const [b] = packet.recipients[1].quotes;
    assert(a.unit_cost_minor === 45050 && a.moq === 300 && a.lead_days === 21 && a.currency === "BDT" && a.note === QUOTE_NOTE, `first quote ${JSON.stringify(a)}`);
    assert(b.unit_cost_minor === 39826 && b.moq === 1000 && b.currency === "BDT", `second quote ${JSON.stringify(b)}`);
    const rows = rfq().getByTestId("rfq-compare").locator("tbody tr");
    assert((await rows.count()) === 2, "the comparison does not list two quotes");
    assert((await rows.nth(0).textContent()).startsWith(`${FACTORY}398.26 BDT`), `first compared row: ${await rows.nth(0).textContent()}`);
    await visible(rows.nth(0).getByText("Lowest", { exact: true }));
    assert((await rows.nth(1).getByText("Lowest").count()) === 0, "the dearer quote is marked lowest");
  });

  await step("a quote in another currency is flagged and left out of the comparison", async () => {
    ok(await api("POST", `/rfq-recipients/${packet.recipients[0].id}/quotes`, { unit_cost_minor: 300, currency: "USD", actor_id: ceoId }), "USD quote");
    // The panel reads the packet again after its own actions: record an outcome.
    await rfq().getByRole("button", { name: "Sync now", exact: true }).click();
    await visible(rfq().getByText(/^Sync: /));
    [packet] = await packets();
    const usd = packet.recipients[0].quotes.at(-1);
    assert(usd.currency === "USD" && usd.currency_mismatch === true, `USD quote ${JSON.stringify(usd)}`);
    await visible(rfq().getByText("⚠ Quoted in USD, not the packet's BDT — not compared.", { exact: true }));
    const rows = rfq().getByTestId("rfq-compare").locator("tbody tr");
    await visible(rows.nth(1).getByText("⚠ USD — not compared", { exact: true }));
    assert((await rows.nth(0).getByText("Lowest").count()) === 0, "one comparable quote is still marked lowest");
    await fullShot(page, path.join(shots, "rfq-quotes.png"));
    await partShot(rfq(), "rfq-quotes-panel.png");
  });

  await step("an accepted quote becomes a production order with the quote as its agreed figure", async () => {
    const block = rfq().getByTestId("rfq-recipient").filter({ hasText: FACTORY });
    await block.getByLabel("Record outcome", { exact: true }).selectOption("accepted");
    await block.getByRole("button", { name: "Record", exact: true }).click();
    await visible(block.getByRole("button", { name: "Create production order", exact: true }));
    // A sample packet asks no kind: the packet's type is the order's.
    assert((await block.getByLabel("Order kind").count()) === 0, "a sample packet asks for the order kind");
    await block.getByRole("button", { name: "Create production order", exact: true }).click();
    await visible(rfq().getByText(`Production order placed for ${FACTORY} ✓ — the accepted quote is frozen as its agreed figure. See it in the Production module.`, { exact: true }));
    const factory = packet.recipients[1];
    const orders = ok(await api("GET", `/production/orders?rfq_recipient_id=${factory.id}`), "orders").production_orders;
    assert(orders.length === 1 && orders[0].order_kind === "sample" && orders[0].unit_cost_source === "accepted_quote" && orders[0].unit_cost_minor === 39826 && orders[0].direct === false,
      `the core holds ${JSON.stringify(orders)}`);
  });

  await step("the job chat of a dispatched recipient shows the vendor's markup as text", async () => {
    // The development server has no connection to the maker's service: the
    // recipient's job is written in, and the thread's answers stand in at the page.
    const factory = packet.recipients[1];
    sqlite(`UPDATE rfq_recipients SET external_job_id = '4411' WHERE id = ${factory.id}`);
    const thread = [{ id: 1, sender: "vendor", created_at: "2027-01-06 09:00:00", body: VENDOR_SAYS }];
    let posted = null;
    await page.route(`**/api/v1/rfq-packets/${packet.id}/recipients/${factory.id}/thread`, async (route) => {
      if (route.request().method() === "POST") {
        posted = JSON.parse(route.request().postData());
        thread.push({ id: 2, sender: "label", created_at: "2027-01-06 09:05:00", body: posted.body });
        await route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ message: thread.at(-1) }) });
      } else {
        await route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ service_job_id: "4411", messages: thread }) });
      }
    });
    await rfq().getByRole("button", { name: "Sync now", exact: true }).click();
    await visible(rfq().getByRole("button", { name: "Job chat with the vendor", exact: true }));
    await rfq().getByRole("button", { name: "Job chat with the vendor", exact: true }).click();
    await visible(rfq().getByTestId("rfq-chat-message").getByText(VENDOR_SAYS, { exact: false }));
    await visible(rfq().getByTestId("rfq-chat-message").locator("b", { hasText: FACTORY }));
    await rfq().getByLabel("Message the vendor", { exact: true }).fill("<b>Confirm</b> the MOQ");
    await rfq().getByRole("button", { name: "Send message", exact: true }).click();
    await visible(rfq().getByTestId("rfq-chat-message").getByText("<b>Confirm</b> the MOQ", { exact: false }));
    assert(posted?.body === "<b>Confirm</b> the MOQ" && posted.actor_id === ceoId, `posted ${JSON.stringify(posted)}`);
    // One bold sender per message, and no element from a message's text.
    assert((await rfq().getByTestId("rfq-chat").locator("b").count()) === 2, "chat markup rendered as bold");
    assert((await rfq().getByTestId("rfq-chat").locator("img, i").count()) === 0, "chat markup rendered as elements");
    assert(await rfq().getByLabel("Message the vendor", { exact: true }).inputValue() === "", "the draft stays after sending");
    await partShot(rfq().getByTestId("rfq-chat"), "rfq-chat.png");
    await page.unroute(`**/api/v1/rfq-packets/${packet.id}/recipients/${factory.id}/thread`);
  });

  await step("a bulk order from the pack row: refused once, resumed on the same packet", async () => {
    // The factory is on the blacklist for a moment: the core refuses it as a
    // recipient after the packet was composed.
    sqlite(`UPDATE vendors SET blacklisted = 1 WHERE id = ${factoryId}`);
    const row = page.getByTestId("pack-row").first();
    await row.getByLabel("Factory", { exact: true }).selectOption(String(factoryId));
    await row.getByLabel("Quantity in pcs", { exact: true }).fill("1200");
    const before = (await packets()).length;
    // A send that approves, locks and orders asks first; Cancel holds the focus.
    const question = page.getByRole("alertdialog");
    await row.getByRole("button", { name: "Send to Factory — bulk order", exact: true }).click();
    await visible(question.getByText(`and sends a bulk order of 1200 pcs to ${FACTORY}.`, { exact: false }));
    await visible(question.getByText("This approves and locks ", { exact: false }));
    await page.keyboard.press("Enter");
    await visible(row.getByText("Not sent — nothing was changed.", { exact: true }));
    assert((await packets()).length === before, "a cancelled send composed a packet");
    await row.getByRole("button", { name: "Send to Factory — bulk order", exact: true }).click();
    await question.getByRole("button", { name: "Send the order", exact: true }).click();
    await visible(row.getByText(`, but no order was sent to ${FACTORY}: ${FACTORY} is blacklisted and cannot receive an RFQ`, { exact: false }));
    // The send stopped after it approved and locked the pack: the row and the
    // approved panel read it again and show it, without another load.
    await visible(row.getByText(" 🔒", { exact: false }));
    await visible(row.getByRole("button", { name: "Unlock to edit", exact: true }));
    assert((await row.getByRole("button", { name: "✓ Approve", exact: true }).count()) === 0, "the locked row still offers Approve");
    await visible(page.getByTestId("approved-packs").getByText("✓ CEO Approved Techpack (1)", { exact: true }));
    let bulk = (await packets()).filter((p) => p.packet_type === "bulk");
    assert(bulk.length === 1 && bulk[0].quantity_total === 1200 && bulk[0].recipients.length === 0, `after the refusal: ${JSON.stringify(bulk)}`);
    const version = ok(await api("GET", `/tech-packs/${packId}/versions`), "versions").versions.find((v) => v.id === bulk[0].version_id);
    assert(version.lifecycle_status === "Approved for Bulk", `the bulk packet is on ${version.lifecycle_status}`);
    sqlite(`UPDATE vendors SET blacklisted = 0 WHERE id = ${factoryId}`);
    await row.getByRole("button", { name: "Send to Factory — bulk order", exact: true }).click();
    // Already approved: the order alone is asked about.
    await visible(question.getByText(`This sends a bulk order of 1200 pcs to ${FACTORY} for version`, { exact: false }));
    await question.getByRole("button", { name: "Send the order", exact: true }).click();
    await visible(row.getByText("Send recorded.", { exact: true }));
    bulk = (await packets()).filter((p) => p.packet_type === "bulk");
    assert(bulk.length === 1, `the retry made ${bulk.length} bulk packets`);
    const [sent] = bulk[0].recipients;
    assert(bulk[0].recipients.length === 1 && sent.status === "sent" && sent.vendor_id === factoryId && bulk[0].pdf_asset_id, `bulk packet ${JSON.stringify(bulk[0])}`);
    assert(sqlite(`SELECT count(*) FROM rfq_packets WHERE tech_pack_id = ${packId} AND packet_type = 'bulk'`) === "1", "the database holds another bulk packet");
  });

  await step("the tracking panels list the approved pack and every send", async () => {
    const approved = page.getByTestId("approved-packs");
    await visible(approved.getByText("✓ CEO Approved Techpack (1)", { exact: true }));
    const house = page.getByTestId("pattern-house-track");
    await visible(house.getByText("Techpack in Pattern House (2)", { exact: true }));
    await visible(house.getByText(" · Sample fee ৳ 1,500 · Status: sent", { exact: false }));
    await visible(house.getByText(`→ ${HOUSE}`, { exact: false }));
    const factory = page.getByTestId("factory-track");
    await visible(factory.getByText("Techpack & Order for Factory (1)", { exact: true }));
    await visible(factory.getByText("Qty 1,200 pcs · Status: sent", { exact: false }));
    // The pack's row carries the tag of its sample sends.
    await visible(page.getByTestId("pack-row").first().getByText("Sent to Pattern House", { exact: true }));
    assert((await page.locator("img[src='x']").count()) === 0, "a vendor's markup became an image");
    await fullShot(page, path.join(shots, "rfq-sends.png"));
    await partShot(page.getByTestId("pack-list"), "rfq-pack-row.png");
    await partShot(page.getByTestId("approved-packs"), "rfq-approved.png");
    await partShot(page.getByTestId("pattern-house-track"), "rfq-tracking.png");
    await partShot(page.getByTestId("factory-track"), "rfq-factory.png");
    // The open pack's panel took in the packet the row composed.
    await visible(rfq().getByRole("button", { name: /^EP-01-RFQ-2 · bulk · sent · 1200 pcs$/ }));
  });

  await step("no script ran from outside text and no script errors on the page", async () => {
    assert((await page.evaluate(() => window.__injected)) === undefined, "markup from outside text ran");
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  lock.close();
  await close();
}

process.exit(finish());
