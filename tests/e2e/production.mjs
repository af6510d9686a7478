// The Production screen in a real browser: Debian's Chromium driven by
// Playwright against loomaris-devserver on a temporary workspace holding a
// frozen pack and two vendors, one blacklisted. Places a direct order, keeps
// the form's input when the core refuses one, saves its quantities and
// milestones, records its QC checks, moves it through its lifecycle to
// completion, and follows its pieces into the stock tab and the
// vendor's record; a change in one part of the record keeps what is typed in
// the others, and leaving an order or the screen with typed work asks first
// ("Stay" sends nothing and keeps it); each step is read back from the core
// and the database.
//
//   node production.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import path from "node:path";
import { assert, flowTools, fullShot, openFlow, stepRunner } from "./harness.mjs";

const { workspace, base, shots, page, pageErrors, close } = await openFlow("production");

const { api, ok, ceo, season, text, visible, button, sidebar, sqlite } = flowTools(page, workspace);
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "production-failed.png")));
const record = () => page.getByTestId("production-record");
// Every write the page sends, by path.
const writes = [];
page.on("request", (request) => {
  if (request.method() !== "GET") writes.push(new URL(request.url()).pathname);
});
const strip = (record, keys) => Object.fromEntries(Object.entries(record).filter(([key]) => !keys.includes(key)));

// Markup in outside text must show as the characters typed.
const STYLE_NAME = "Eid <i>Panjabi</i>";
let ceoId = 0;
let seasonId = 0;
let styleId = 0;
let versionId = 0;
let vendorId = 0;
let order = null;
const coreOrder = async () => ok(await api("GET", `/production/orders/${order.id}`), "the order");

try {
  await step("a style with a frozen pack, the CEO, a vendor and a blacklisted one", async () => {
    await page.goto(base);
    ceoId = await ceo();
    seasonId = await season();
    styleId = ok(await api("POST", "/styles", { season_id: seasonId, code: "EP-01", name: STYLE_NAME }), "style").id;
    const packId = ok(await api("POST", `/styles/${styleId}/tech-pack`, { source: "human", size_set: ["S", "M", "L"] }), "pack").id;
    const pack = ok(await api("GET", `/tech-packs/${packId}`), "pack view");
    // The starter callout without a reference would block the freeze.
    const callouts = pack.callouts.filter((c) => c.construction_op_id || c.bom_line_ids.length).map((c) => strip(c, ["id"]));
    ok(await api("PUT", `/tech-packs/${packId}/callouts`, { callouts }), "callouts");
    ok(await api("POST", `/tech-packs/${packId}/versions`, { change_summary: "First issue" }), "freeze");
    const versions = ok(await api("GET", `/tech-packs/${packId}/versions`), "versions").versions.filter((v) => v.is_frozen);
    versionId = versions[versions.length - 1].id;
    vendorId = ok(await api("POST", "/vendors", { name: "Rupa Knit", kind: "Factory" }), "vendor").id;
    const banned = ok(await api("POST", "/vendors", { name: "Gone Garments", kind: "Factory" }), "second vendor").id;
    for (let fail = 0; fail < 2; fail++) ok(await api("POST", `/vendors/${banned}/qc`, { result: "fail" }), "QC fail");
  });

  await step("the screen opens with no orders, the CEO acting, the frozen version and the vendors offered", async () => {
    await sidebar("Production").click();
    await visible(page.getByRole("heading", { name: "Production", exact: true }));
    await visible(text("No production orders yet — place one from an accepted quote in the RFQ panel, or as a direct order above."));
    await visible(text("Can edit production · Can approve / cancel / move versions"));
    assert((await page.getByLabel("Acting as", { exact: true }).inputValue()) === String(ceoId), "the CEO is not acting");
    const style = await page.getByLabel("Style", { exact: true }).locator("option:checked").textContent();
    assert(style === `EP-01 — ${STYLE_NAME}`, `the style reads ${style}`);
    // The versions arrive after the style: the form takes the last frozen one.
    await page.waitForFunction((id) => document.querySelector("#direct-version")?.value === id, String(versionId));
    const banned = page.getByLabel("Vendor", { exact: true }).locator("option", { hasText: "Gone Garments (blacklisted)" });
    assert(await banned.isDisabled(), "a blacklisted vendor can be picked");
    assert(await button("Place direct order").isDisabled(), "placing is offered without a vendor");
    await fullShot(page, path.join(shots, "production-empty.png"));
  });

  await step("a refused order shows the core's message and keeps the form", async () => {
    await page.getByLabel("Vendor", { exact: true }).selectOption(String(vendorId));
    await page.getByLabel("Total pieces").fill("12");
    await page.getByLabel("Agreed cost /pc (BDT)").fill("-5");
    await button("Place direct order").click();
    await visible(page.locator(".status-line.error"));
    const message = await page.locator(".status-line").textContent();
    assert(message.startsWith("⚠ "), `the status reads ${message}`);
    assert((await page.getByLabel("Agreed cost /pc (BDT)").inputValue()) === "-5", "the form lost its cost");
    assert((await page.getByLabel("Total pieces").inputValue()) === "12", "the form lost its pieces");
    assert(sqlite("SELECT count(*) FROM production_orders") === "0", "a refused order was written");
  });

  await step("a cost the money reader cannot read stops the order unsent, naming the field", async () => {
    for (const typed of ["1e3", "2.5e2", "12,5", "৳1800"]) {
      const before = writes.length;
      await page.getByLabel("Agreed cost /pc (BDT)").fill(typed);
      await button("Place direct order").click();
      await visible(page.locator(".status-line.error", { hasText: `Agreed cost /pc is not a number: ${typed}` }));
      assert(writes.length === before, `sent for ${typed}: ${writes.slice(before).join(", ")}`);
      assert((await page.getByLabel("Agreed cost /pc (BDT)").inputValue()) === typed, `the form lost the cost ${typed}`);
    }
    assert(sqlite("SELECT count(*) FROM production_orders") === "0", "an order was placed without a price");
  });

  await step("a direct order is placed, labelled direct, with the core's grid and plan", async () => {
    await page.getByLabel("Agreed cost /pc (BDT)").fill("400.5");
    await page.getByLabel("Due date").fill("2027-02-01");
    await button("Place direct order").click();
    await visible(text("placed ✓ — it carries no RFQ lineage and is labelled direct everywhere."));
    const [listed] = ok(await api("GET", "/production/orders"), "list").production_orders;
    order = listed;
    assert(
      listed.direct === true && listed.unit_cost_minor === 40050 && listed.currency === "BDT" && listed.quantity_total === 12,
      `the core holds ${JSON.stringify(listed)}`,
    );
    assert(
      sqlite("SELECT order_kind, status, unit_cost_minor, due_date FROM production_orders") === "bulk|placed|40050|2027-02-01",
      "the database holds another order",
    );
    await visible(text(`Direct order ${listed.order_no} placed ✓`));
    await visible(
      record().getByRole("heading", {
        name: `${listed.order_no} — Placed · Direct order (no RFQ)`,
      }),
    );
    await visible(record().getByText("placed directly, no packet"));
    await visible(record().getByText("400.50 BDT per piece · total 4,806.00 BDT · source: agreed directly at placement · Due 2027-02-01"));
    const row = page.locator(".production-list tbody tr.selected td");
    assert((await row.nth(3).textContent()) === "Direct — no RFQ", "the list does not label it direct");
    assert((await row.nth(8).textContent()) === "400.50 BDT (direct)", `agreed reads ${await row.nth(8).textContent()}`);
    const detail = await coreOrder();
    await visible(record().getByText(`Quantities (total ${detail.quantity_total} — the core's sum)`));
    assert(
      (await page.locator(".production-quantities tbody tr").count()) === detail.quantities.length,
      "the grid rows differ from the core's",
    );
    assert(
      (await page.locator(".production-milestones tbody tr").count()) === detail.milestones.length,
      "the milestones differ from the core's",
    );
    const first = detail.milestones[0];
    assert(
      (await page.getByLabel(`Planned ${first.label}`).inputValue()) === (first.planned_date ?? ""),
      "the planned date is not the core's",
    );
    await visible(text("No QC checks recorded on this order yet."));
    // The form keeps its values after placing.
    assert((await page.getByLabel("Total pieces").inputValue()) === "12", "the form was emptied");
    await fullShot(page, path.join(shots, "production-placed.png"));
  });

  await step("quantities and milestones saved while placed: the totals and dates are the core's", async () => {
    const detail = await coreOrder();
    const [first] = detail.quantities;
    const label = `${first.colourway_name ?? ""} ${first.size_label}`;
    await page.getByLabel(`Ordered ${label}`).fill(String(first.quantity + 1));
    await button("Save quantities").click();
    await visible(text("Quantities saved — the total above is the core's own sum ✓"));
    await visible(record().getByText(`Quantities (total ${detail.quantity_total + 1} — the core's sum)`));
    assert((await coreOrder()).quantity_total === detail.quantity_total + 1, "the core did not re-sum the order");
    const [placed, fabric] = detail.milestones;
    await page.getByLabel(`Actual ${placed.label}`).fill("2027-01-02");
    await page.getByLabel(`State ${placed.label}`).selectOption("done");
    await record().locator(`[data-milestone="${placed.milestone_key}"]`).getByRole("button", { name: "Save" }).click();
    await visible(text(`${placed.label} updated ✓`));
    await page.getByLabel(`Planned ${fabric.label}`).fill("");
    await record().locator(`[data-milestone="${fabric.milestone_key}"]`).getByRole("button", { name: "Save" }).click();
    await visible(text(`${fabric.label} updated ✓`));
    const [savedPlaced, savedFabric] = (await coreOrder()).milestones;
    assert(savedPlaced.actual_date === "2027-01-02" && savedPlaced.state === "done", `the first milestone is ${JSON.stringify(savedPlaced)}`);
    assert(savedFabric.planned_date === null && savedFabric.state === fabric.state, `the cleared milestone is ${JSON.stringify(savedFabric)}`);
  });

  await step("a change in one part of the record keeps what is typed in the others", async () => {
    const detail = await coreOrder();
    const row = detail.quantities[detail.quantities.length - 1];
    const ordered = page.getByLabel(`Ordered ${row.colourway_name ?? ""} ${row.size_label}`);
    const milestone = detail.milestones[2];
    const note = page.getByLabel("Note", { exact: true });
    const aql = page.getByLabel("AQL level");
    await ordered.fill(String(row.quantity + 2));
    await note.fill("check the collar");
    await aql.fill("4.0");
    await page.getByLabel(`State ${milestone.label}`).selectOption("late");
    await record().locator(`[data-milestone="${milestone.milestone_key}"]`).getByRole("button", { name: "Save" }).click();
    await visible(text(`${milestone.label} updated ✓`));
    assert((await coreOrder()).milestones[2].state === "late", "the milestone is not stored");
    const kept = async (what) => {
      assert((await note.inputValue()) === "check the collar", `${what} lost the QC note: ${await note.inputValue()}`);
      assert((await aql.inputValue()) === "4.0", `${what} lost the AQL level: ${await aql.inputValue()}`);
    };
    await kept("the milestone's save");
    assert((await ordered.inputValue()) === String(row.quantity + 2), `the milestone's save lost the quantity: ${await ordered.inputValue()}`);
    assert((await coreOrder()).quantities.at(-1).quantity === row.quantity, "the milestone's save stored the typed quantity");
    // The quantities saved, the typed QC form still stays; the grid shows what is stored.
    await page.getByLabel(`State ${milestone.label}`).selectOption("pending");
    await button("Save quantities").click();
    await visible(text("Quantities saved — the total above is the core's own sum ✓"));
    assert((await coreOrder()).quantities.at(-1).quantity === row.quantity + 2, "the quantity is not stored");
    await kept("the quantities' save");
    assert((await page.getByLabel(`State ${milestone.label}`).inputValue()) === "pending", "the quantities' save lost a milestone edit");
    await record().locator(`[data-milestone="${milestone.milestone_key}"]`).getByRole("button", { name: "Save" }).click();
    await visible(text(`${milestone.label} updated ✓`));
    await note.fill("");
    await aql.fill("");
  });

  await step("the order moves into production and on to QC", async () => {
    await button("Move to In production").click();
    await visible(text("Order moved to In production ✓"));
    await visible(
      record().getByRole("heading", {
        name: `${order.order_no} — In production · Direct order (no RFQ)`,
      }),
    );
    // The floor's count: every piece made but one.
    const rows = (await coreOrder()).quantities;
    for (const [index, row] of rows.entries()) {
      await page.getByLabel(`Produced ${row.colourway_name ?? ""} ${row.size_label}`).fill(String(index === 0 ? row.quantity - 1 : row.quantity));
    }
    await button("Save quantities").click();
    await visible(text("Quantities saved — the total above is the core's own sum ✓"));
    const produced = await coreOrder();
    assert(produced.produced_total === produced.quantity_total - 1, `the core counts ${produced.produced_total} produced`);
    await button("Move to QC pending").click();
    await visible(text("Order moved to QC pending ✓"));
    await visible(text("Ready comes only from a final QC pass below."));
    assert(
      (await record().locator(".transitions button").allTextContents()).join("|") === "Move to Cancelled",
      "QC pending offers more than the cancel",
    );
    assert((await coreOrder()).status === "qc_pending", "the core did not move the order");
    assert(Number(sqlite(`SELECT count(*) FROM audit_log WHERE action LIKE 'production.%'`)) >= 3, "the moves are not audited");
  });

  await step("a filter that matches nothing drops the selection; all statuses selects the first again", async () => {
    await page.getByLabel("Orders by status").selectOption("cancelled");
    await visible(text("No production orders yet"));
    assert((await record().count()) === 0, "a record shows for an empty list");
    await page.getByLabel("Orders by status").selectOption("");
    await visible(
      record().getByRole("heading", {
        name: `${order.order_no} — QC pending · Direct order (no RFQ)`,
      }),
    );
  });

  await step("QC: an inline pass, a final fail back to rework, a final pass to Ready", async () => {
    await page.getByLabel("Stage", { exact: true }).selectOption("inline");
    await page.getByLabel("AQL level").fill("2.5");
    await button("Record QC check").click();
    await visible(text("QC check recorded ✓"));
    // The check stored, its form starts afresh.
    await visible(page.locator(".production-qc tbody tr").first());
    assert((await page.getByLabel("Stage", { exact: true }).inputValue()) === "final", "the QC form did not return to Final");
    assert((await page.getByLabel("AQL level").inputValue()) === "", "the QC form kept its AQL level");
    await page.getByLabel("Result", { exact: true }).selectOption("fail");
    await page.getByLabel("Note", { exact: true }).fill("<b>open seams</b>");
    await button("Record QC check").click();
    // A final fail lands on the vendor's record: asked first.
    const question = page.getByRole("alertdialog");
    await visible(question.getByText("counts toward its blacklist", { exact: false }));
    await question.getByRole("button", { name: "Record the fail", exact: true }).click();
    await visible(text("Final QC fail recorded — fail #1 for Rupa Knit; the order loops back for rework."));
    await visible(record().getByRole("heading", { name: `${order.order_no} — QC failed — rework · Direct order (no RFQ)` }));
    const checks = await page.locator(".production-qc tbody tr").evaluateAll((trs) =>
      trs.map((tr) => [...tr.querySelectorAll("td")].slice(1).map((td) => td.textContent).join("|")));
    assert(checks.join("\n") === "inline|Pass|—|2.5|—\nfinal|⛔ Fail|—|—|<b>open seams</b>", `the QC record reads ${checks.join(" / ")}`);
    assert(sqlite(`SELECT result FROM vendor_qc_events WHERE vendor_id = ${vendorId}`) === "fail", "the final fail is not on the vendor's record");
    await button("Move to In production").click();
    await visible(text("Order moved to In production ✓"));
    await button("Move to QC pending").click();
    await visible(text("Order moved to QC pending ✓"));
    await button("Record QC check").click();
    await visible(text("Final QC passed ✓ — the order is Ready."));
    await visible(record().getByRole("heading", { name: `${order.order_no} — Ready · Direct order (no RFQ)` }));
  });

  await step("shipped and completed: the receipt and its shortfall are on the record", async () => {
    await button("Move to Shipped").click();
    await visible(text("Order moved to Shipped ✓"));
    await button("Move to Completed").click();
    await visible(text("Order moved to Completed ✓"));
    const detail = await coreOrder();
    const receipt = detail.stock_receipt;
    assert(receipt && receipt.shortfall === 1, `the receipt is ${JSON.stringify(receipt)}`);
    await visible(
      record().getByText(
        `Completed — ${receipt.received_total} of ${receipt.ordered_total} pieces received into stock; 1 were not produced — the shortfall is on the receipt, not absorbed.`,
      ),
    );
    assert((await record().locator(".transitions").count()) === 0, "a completed order offers moves");
    await fullShot(page, path.join(shots, "production-completed.png"));
  });

  await step("View in Orders & Sales shows that style's stock, from the ledger", async () => {
    await button("View in Orders & Sales").click();
    await visible(page.getByRole("heading", { name: "Orders & Sales", exact: true }));
    await visible(text("Showing one style's stock (you came from Production)."));
    assert(
      (await page.evaluate(() => localStorage.getItem("lmr.ordersSales.styleFilter"))) === String(styleId),
      "the style was not handed over",
    );
    const stock = ok(await api("GET", `/stock?season_id=${seasonId}`), "stock").stock.filter((row) => row.qty > 0);
    const shown = page.locator(".stock-balances tbody tr");
    assert(
      (await shown.count()) === stock.length && stock.length > 0,
      `the tab shows ${await shown.count()} rows, the core ${stock.length}`,
    );
    const total = Number(sqlite(`SELECT sum(qty_delta) FROM stock_movements WHERE kind = 'receipt' AND production_order_id = ${order.id}`));
    assert(total === stock.reduce((sum, row) => sum + row.qty, 0), "the ledger's receipt and the balances differ");
    await shown.first().getByRole("button", { name: "Ledger" }).click();
    await visible(page.locator(".stock-ledger tbody tr").first());
    const cells = page.locator(".stock-ledger tbody tr").first().locator("td");
    assert((await cells.nth(1).textContent()) === "receipt", "the first movement is not the receipt");
    assert((await cells.nth(2).textContent()) === `+${stock[0].qty}`, `the change reads ${await cells.nth(2).textContent()}`);
    await fullShot(page, path.join(shots, "production-stock.png"));
    await button("Show all stock").click();
    await visible(page.locator(".stock-balances"));
    assert((await page.evaluate(() => localStorage.getItem("lmr.ordersSales.styleFilter"))) === null, "the filter stayed");
  });

  await step("the vendor's record lists the order", async () => {
    await sidebar("Vendors").click();
    await page.locator(".vendor-list tbody tr", { hasText: "Rupa Knit" }).first().click();
    await visible(text("Production orders (1)"));
    const cells = page.locator(".vendor-orders tbody tr").first().locator("td");
    assert((await cells.nth(0).textContent()) === order.order_no, "the vendor lists another order");
    assert((await cells.nth(4).textContent()) === "completed", "the vendor's list shows another status");
    await button("Open in Production →").click();
    await visible(page.getByRole("heading", { name: "Production", exact: true }));
  });

  await step("leaving an order or the screen with typed work asks first; Stay keeps it, leaving stores nothing", async () => {
    const other = ok(
      await api("POST", "/production/orders", { vendor_id: vendorId, version_id: versionId, order_kind: "bulk", quantity_total: 6, actor_id: ceoId }),
      "second order",
    );
    await page.reload();
    await sidebar("Production").click();
    await page.locator(`.production-list tr[data-order="${order.id}"]`).click();
    await visible(record().getByRole("heading", { name: `${order.order_no} — Completed`, exact: false }));
    const detail = await coreOrder();
    const [row] = detail.quantities;
    const milestone = detail.milestones[2];
    const ordered = page.getByLabel(`Ordered ${row.colourway_name ?? ""} ${row.size_label}`);
    const note = page.getByLabel("Note", { exact: true });
    await ordered.fill(String(row.quantity + 5));
    await page.getByLabel(`State ${milestone.label}`).selectOption("skipped");
    await note.fill("stitching to check");
    const question = page.getByRole("alertdialog");
    const asking = `Your edits in the ordered quantities, the ${milestone.label} milestone and the quality check are not saved — leaving now drops them.`;
    const sent = writes.length;
    for (const [what, leave] of [
      ["another order", () => page.locator(`.production-list tr[data-order="${other.id}"]`).click()],
      ["no order", () => page.getByLabel("Orders by status").selectOption("placed")],
      ["another screen", () => sidebar("Dashboard").click()],
    ]) {
      await leave();
      await visible(question.getByText(asking));
      await question.getByRole("button", { name: "Stay", exact: true }).click();
      await question.waitFor({ state: "detached" });
      assert((await ordered.inputValue()) === String(row.quantity + 5) && (await note.inputValue()) === "stitching to check", `Stay on ${what} lost the typed work`);
      assert((await page.getByLabel(`State ${milestone.label}`).inputValue()) === "skipped", `Stay on ${what} lost the milestone`);
      assert((await record().locator("h3").innerText()).startsWith(order.order_no), `Stay on ${what} left the order`);
    }
    assert((await page.getByLabel("Orders by status").inputValue()) === "", "Stay kept the new filter");
    assert(writes.length === sent, `Stay sent ${writes.slice(sent).join(", ")}`);
    // Leaving opens the other order and stores nothing typed.
    await page.locator(`.production-list tr[data-order="${other.id}"]`).click();
    await question.getByRole("button", { name: "Leave without saving", exact: true }).click();
    await visible(record().getByRole("heading", { name: `${other.order_no} — Placed`, exact: false }));
    const stored = await coreOrder();
    assert(stored.quantities[0].quantity === row.quantity && stored.milestones[2].state === milestone.state, "the typed edits were stored");
    assert(sqlite(`SELECT count(*) FROM production_qc_checks WHERE note = 'stitching to check'`) === "0", "the QC note was stored");
    assert((await note.inputValue()) === "", "the other order shows the typed note");
    // The other order's note: the sidebar asks, and a yes leaves.
    await note.fill("seams on the hem");
    await sidebar("Dashboard").click();
    await visible(question.getByText("Your edits in the quality check are not saved — leaving now drops them."));
    await question.getByRole("button", { name: "Leave without saving", exact: true }).click();
    await visible(page.getByRole("heading", { name: "Dashboard", exact: true }));
    assert(writes.length === sent, `leaving sent ${writes.slice(sent).join(", ")}`);
    assert(sqlite("SELECT count(*) FROM production_qc_checks WHERE note = 'seams on the hem'") === "0", "the other order's note was stored");
  });

  await step("no script ran from the style's name and no errors on the page", async () => {
    assert((await page.locator(".production-list i, .production-record i").count()) === 0, "the style's markup became elements");
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}

process.exit(finish());
