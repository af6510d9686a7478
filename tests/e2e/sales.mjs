// Orders & Sales in a real browser: Debian's Chromium driven by Playwright
// against loomaris-devserver on a temporary workspace with one priced style.
// Receives goods on the stock tab, adjusts a balance (a refusal keeps what
// was typed), reads a row's ledger, records a sales order with sized and
// size-not-recorded lines, confirms, ships and delivers it, sets its payment,
// makes its invoice (read back with qpdf and pdftotext), records a partial
// return (a refused one keeps the quantities typed, and so do a move and a
// payment set meanwhile), reads the sell-through,
// and keeps forms' input while the module is switched off; each step is read
// back from the core and the database.
//
//   node sales.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import { execFileSync } from "node:child_process";
import path from "node:path";
import { assert, flowTools, fullShot, openFlow, stepRunner } from "./harness.mjs";

const { workspace, base, shots, page, pageErrors, close } = await openFlow("sales");

const { api, ok, ceo, season, text, visible, button, sidebar, sqlite } = flowTools(page, workspace);
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "sales-failed.png")));
const tab = (name) => page.getByRole("tab", { name, exact: true });
// Every write the page sends, by path.
const writes = [];
page.on("request", (request) => {
  if (request.method() !== "GET") writes.push(new URL(request.url()).pathname);
});
// Money the reader cannot read stops the action unsent, naming the field.
async function unreadMoneyStops(field, label, action, table) {
  for (const typed of ["12,5", "৳1800", "1e3"]) {
    const before = writes.length;
    await field.fill(typed);
    await action();
    await visible(text(`${label} is not a number: ${typed}`));
    assert(writes.length === before, `sent for ${typed}: ${writes.slice(before).join(", ")}`);
    assert((await field.inputValue()) === typed, `the form lost ${typed}`);
  }
  assert(sqlite(`SELECT count(*) FROM ${table}`) === "0", `${table} holds a row sent with a price it could not read`);
}
const balance = (size) =>
  page
    .locator(".stock-balances tbody tr", { hasText: ` ${size}` })
    .filter({ has: page.locator("td", { hasText: new RegExp(`^${size}$`) }) })
    .first();

const CUSTOMER = "Rina <b>Akter</b>";
let ceoId = 0;
let seasonId = 0;
let styleId = 0;
let bareStyleId = 0;

try {
  await step("a season with a priced style, a style with no stock, and the CEO", async () => {
    await page.goto(base);
    ceoId = await ceo();
    seasonId = await season();
    // A price on each Style record: a line left unpriced takes it.
    const priced = async (code, name, target_price) =>
      ok(await api("POST", "/styles", { season_id: seasonId, code, name, target_price }), code).id;
    styleId = await priced("EP-01", "Eid Panjabi", 2500);
    bareStyleId = await priced("EK-02", "Eid Kurta", 1800);
  });

  await step("the screen opens on the orders tab with the season's figures and an empty book", async () => {
    await sidebar("Orders & Sales").click();
    await visible(page.getByRole("heading", { name: "Orders & Sales", exact: true }));
    await visible(text("Orders on the book"));
    await visible(text("No orders this season yet."));
    assert((await page.getByLabel("Season", { exact: true }).inputValue()) === String(seasonId), "the season is not chosen");
    assert(await button("Record order").isDisabled(), "an order without lines can be recorded");
    await fullShot(page, path.join(shots, "sales-empty.png"));
  });

  await step("goods received on the stock tab are in the core's stock and ledger", async () => {
    await tab("Stock").click();
    await visible(text("Nothing in stock for this season yet."));
    for (const [size, qty, bin] of [
      ["M", "10", "A-1"],
      ["L", "3", ""],
    ]) {
      await page.getByLabel("Style", { exact: true }).selectOption(String(styleId));
      await page.getByLabel("Colourway").fill("Sand");
      await page.getByLabel("Size", { exact: true }).fill(size);
      await page.getByLabel("Pieces").fill(qty);
      if (bin) await page.getByLabel("Bin").fill(bin);
      await button("Receive").click();
      await visible(text("Goods received — the pieces are in stock, with the GRN in the ledger."));
      assert((await page.getByLabel("Colourway").inputValue()) === "", "the GRN form was not emptied");
      await page.getByRole("button", { name: "Dismiss" }).last().click();
    }
    assert(
      sqlite("SELECT size_label, qty, opening_qty, coalesce(bin, '—') FROM stock_items ORDER BY size_label") === "L|3|3|—\nM|10|10|A-1",
      "the database holds other stock",
    );
    assert(sqlite("SELECT group_concat(kind) FROM stock_movements") === "grn,grn", "the ledger holds other movements");
    await visible(balance("M"));
    assert((await balance("L").locator("td").nth(3).textContent()) === "—", "a row without a bin does not show a dash");
  });

  await step("a refused GRN and a refused adjustment keep what was typed", async () => {
    await page.getByLabel("Style", { exact: true }).selectOption(String(styleId));
    await page.getByLabel("Colourway").fill("Sand");
    await page.getByLabel("Size", { exact: true }).fill("S");
    await button("Receive").click();
    await visible(text("a GRN quantity must be at least 1"));
    assert((await page.getByLabel("Size", { exact: true }).inputValue()) === "S", "the GRN form lost its size");
    await balance("M").getByLabel("Delta Sand M").fill("-9");
    await balance("M").getByRole("button", { name: "Adjust" }).click();
    await visible(text("an adjustment names its reason — the ledger carries it for whoever audits the shelf"));
    assert((await balance("M").getByLabel("Delta Sand M").inputValue()) === "-9", "the delta was cleared");
    assert(sqlite("SELECT qty FROM stock_items WHERE size_label = 'M'") === "10", "a refused adjustment moved stock");
  });

  await step("an adjustment with its reason runs the row low, and the ledger shows both movements", async () => {
    await balance("M").getByLabel("Reason Sand M").fill("water damage");
    await balance("M").getByRole("button", { name: "Adjust" }).click();
    await visible(text("Adjustment recorded in the ledger."));
    await visible(text("Running low:"));
    await visible(text("EP-01 Sand M — 1 left of 10. These are under a fifth of what was received — plan the next production run."));
    await visible(tab("Stock (1 low)"));
    await visible(balance("M").getByText("1 (low — 10 received)"));
    assert((await balance("M").getByLabel("Delta Sand M").inputValue()) === "", "the delta stayed after the adjustment");
    await balance("M").getByRole("button", { name: "Ledger" }).click();
    await visible(text("Ledger — EP-01 Sand M"));
    const rows = await page.locator(".stock-ledger tbody tr").evaluateAll((trs) =>
      trs.map((tr) =>
        [...tr.querySelectorAll("td")]
          .slice(1)
          .map((td) => td.textContent)
          .join("|"),
      ),
    );
    assert(rows.join("\n") === "grn|+10|10|Goods received\nadjustment|-9|1|water damage", `the ledger reads ${rows.join(" / ")}`);
    await fullShot(page, path.join(shots, "sales-stock.png"));
  });

  await step("a new order with a sized line and a size-not-recorded line is recorded as New", async () => {
    // Back to the sized balance the order will take from.
    await balance("M").getByLabel("Delta Sand M").fill("9");
    await balance("M").getByLabel("Reason Sand M").fill("found in the back room");
    await balance("M").getByRole("button", { name: "Adjust" }).click();
    await visible(balance("M").locator("td", { hasText: /^10$/ }));
    await tab("Orders").click();
    await page.getByLabel("Customer name").fill(CUSTOMER);
    await page.getByLabel("Phone").fill("01700000000");
    await page.getByLabel("Channel").selectOption("whatsapp");
    await page.getByLabel("Courier").selectOption("Pathao");
    await button("Add a line").click();
    await visible(text("Unit price (taka, blank = Style record 2500)"));
    await page.getByLabel("Colourway").fill("Sand");
    await page.getByLabel("M (10 in stock)").fill("2");
    await page.getByLabel("L (3 in stock)").fill("1");
    await button("Add a line").click();
    const second = page.getByTestId("sales-line").nth(1);
    await second.getByLabel("Style", { exact: true }).selectOption(String(bareStyleId));
    await visible(second.getByText("No stock rows for this style/colourway yet"));
    await second.getByLabel("Colourway").fill("Ink");
    await second.getByLabel("Size not recorded").check();
    await second.getByLabel("Pieces sold").fill("1");
    await unreadMoneyStops(second.getByLabel(/^Unit price/), "Unit price on line 2", () => button("Record order").click(), "sales_orders");
    await second.getByLabel(/^Unit price/).fill("1750.5");
    await button("Record order").click();
    await visible(text("Order recorded — it is New, and has taken nothing out of stock. Confirm it when the sale is real."));
    assert((await page.getByTestId("sales-line").count()) === 0, "the lines stayed after recording");
    const [listed] = ok(await api("GET", `/sales/orders?season_id=${seasonId}`), "orders").sales_orders;
    assert(
      listed.customer_name === CUSTOMER && listed.channel === "whatsapp" && listed.courier === "Pathao" && listed.status === "new",
      `the core holds ${JSON.stringify(listed)}`,
    );
    // 3 × 2,500.00 + 1 × 1,750.50
    assert(listed.total_minor === 925050, `the total is ${listed.total_minor}`);
    assert(
      sqlite("SELECT group_concat(unit_price_minor || ':' || qty || ':' || size_unspecified) FROM sales_order_lines") ===
        "250000:3:0,175050:1:1",
      "the database holds other lines",
    );
    assert(sqlite("SELECT qty FROM stock_items WHERE size_label = 'M'") === "10", "recording took stock");
    const view = page.getByTestId("sales-order-view");
    await visible(view.getByRole("heading", { name: `${listed.order_no} — New` }));
    await visible(view.getByText(`${CUSTOMER} · 01700000000 · whatsapp · Pathao`));
    await visible(view.getByText("Total: 9,250.50 BDT"));
    assert((await view.locator(".sales-lines tbody tr").count()) === 3, "the view does not show a row per size and the unsized line");
    await visible(
      view.getByRole("button", {
        name: "Confirm (takes the pieces out of stock)",
      }),
    );
    await visible(view.getByRole("button", { name: "Cancel order" }));
    assert((await view.getByText("Record a return").count()) === 0, "a new order offers a return");
    const row = page.locator(".sales-orders tbody tr.selected td");
    assert((await row.nth(1).textContent()) === CUSTOMER, "the customer's name is not shown as typed");
    assert((await row.nth(3).textContent()) === "9,250.50 BDT", `the book's total reads ${await row.nth(3).textContent()}`);
    assert((await page.locator(".sales-orders b").count()) === 0, "the customer's markup became elements");
    await visible(page.locator(".sales-figures .figure").first().getByText("1", { exact: true }));
    await fullShot(page, path.join(shots, "sales-order.png"));
  });

  await step("confirming takes the sized pieces out of stock; a return before shipping is refused and keeps what was typed", async () => {
    const view = page.getByTestId("sales-order-view");
    await view.getByRole("button", { name: "Confirm (takes the pieces out of stock)" }).click();
    await visible(text("Order confirmed — the pieces are out of stock now."));
    await visible(view.getByRole("heading", { name: /— Confirmed$/ }));
    assert(sqlite("SELECT group_concat(size_label || ':' || qty) FROM (SELECT * FROM stock_items ORDER BY size_label)") === "L:2,M:8",
      "confirming took other stock");
    assert(sqlite("SELECT count(*) FROM stock_movements WHERE kind = 'sale'") === "2", "the sale is not in the ledger");
    await visible(tab("Stock"));
    // A confirmed order offers the return form; the service refuses it until shipped.
    await view.getByLabel("Return qty Sand M").fill("1");
    await view.getByLabel("Reason").fill("too small");
    await view.getByRole("button", { name: "Record return" }).click();
    await visible(page.locator(".error-card", { hasText: "a return is recorded against a shipped or delivered order" }));
    assert((await view.getByLabel("Return qty Sand M").inputValue()) === "1", "the refused return cleared its quantity");
    assert((await view.getByLabel("Reason").inputValue()) === "too small", "the refused return cleared its reason");
    await button("Dismiss").click();
  });

  await step("shipped, delivered and paid; the invoice is a PDF with the brand and the order on it", async () => {
    const view = page.getByTestId("sales-order-view");
    await view.getByRole("button", { name: "Ship", exact: true }).click();
    await visible(text("Order shipped."));
    await visible(view.getByRole("heading", { name: /— Shipped$/ }));
    // A return typed and not recorded stays through the order's other changes.
    await view.getByLabel("Return qty Sand M").fill("1");
    await view.getByLabel("Reason").fill("too small");
    await view.getByLabel("Payment state").selectOption("cod_received");
    const typedReturn = async (what) => {
      assert((await view.getByLabel("Return qty Sand M").inputValue()) === "1", `${what} wiped the typed return quantity`);
      assert((await view.getByLabel("Reason").inputValue()) === "too small", `${what} wiped the typed reason`);
    };
    await view.getByRole("button", { name: "Deliver", exact: true }).click();
    await visible(text("Order delivered."));
    await visible(view.getByRole("heading", { name: /— Delivered$/ }));
    await typedReturn("Deliver");
    assert((await view.getByLabel("Payment state").inputValue()) === "cod_received", "Deliver reset the payment chosen");
    assert((await view.getByRole("button", { name: "Cancel order" }).count()) === 0, "a delivered order can be cancelled");
    await view.getByRole("button", { name: "Set payment" }).click();
    await visible(text("Payment state updated."));
    const [listed] = ok(await api("GET", `/sales/orders?season_id=${seasonId}`), "orders").sales_orders;
    assert(listed.status === "delivered" && listed.pay_state === "cod_received", `the core holds ${JSON.stringify(listed)}`);
    await visible(page.locator(".sales-orders tbody tr.selected td", { hasText: /^cod_received$/ }));
    await typedReturn("Set payment");
    assert(sqlite("SELECT count(*) FROM sales_returns") === "0", "a typed return was recorded");
    await view.getByLabel("Brand name on the invoice").fill("Meghna Wear");
    await view.getByRole("button", { name: "Make invoice PDF" }).click();
    await visible(text("Invoice saved: "));
    const invoice = ok(await api("GET", `/sales/orders/${listed.id}/invoice?brand_name=Meghna%20Wear`), "invoice").invoice;
    await visible(view.getByText(`Invoice ${listed.order_no} saved at ${invoice.path}`));
    const check = execFileSync("qpdf", ["--check", invoice.path], { encoding: "utf8" });
    assert(/No syntax or stream encoding errors found/.test(check), `qpdf: ${check}`);
    const words = execFileSync("pdftotext", [invoice.path, "-"], { encoding: "utf8" });
    assert(words.includes("Meghna Wear") && words.includes(listed.order_no), `the invoice reads ${words.slice(0, 400)}`);
    assert((await page.evaluate(() => localStorage.getItem("lmr.sales.brandName"))) === "Meghna Wear", "the brand name is not kept");
  });

  await step("a partial return: the resellable piece is back in stock, the refund on the order", async () => {
    const view = page.getByTestId("sales-order-view");
    await view.getByLabel("Return qty Sand M").fill("1");
    await view.getByLabel("Reason").fill("too small");
    const refund = view.getByLabel("Refund (taka, blank = full value of the pieces)");
    await unreadMoneyStops(refund, "Refund", () => view.getByRole("button", { name: "Record return" }).click(), "sales_returns");
    assert((await view.getByLabel("Return qty Sand M").inputValue()) === "1", "a stopped return lost its quantity");
    await refund.fill("");
    await view.getByRole("button", { name: "Record return" }).click();
    await visible(text("Return recorded — the resellable pieces are back in stock."));
    await visible(view.getByRole("heading", { name: /— Partially returned$/ }));
    await visible(view.getByText("Refunded: 2,500.00 BDT"));
    await visible(view.getByText("Net: 6,750.50 BDT"));
    assert((await view.getByLabel("Return qty Sand M").inputValue()) === "", "the recorded return kept its quantity");
    const cells = await view.locator(".sales-returns tbody tr").first().locator("td").allTextContents();
    assert(cells.slice(1).join("|") === "resellable|1|2,500.00 BDT|too small", `the return reads ${cells.join("|")}`);
    assert(sqlite("SELECT qty FROM stock_items WHERE size_label = 'M'") === "9", "the resellable piece is not back");
    assert(sqlite("SELECT count(*) FROM stock_movements WHERE kind = 'return_restock'") === "1", "the restock is not in the ledger");
  });

  await step("an over-return is refused and keeps the quantities typed", async () => {
    const view = page.getByTestId("sales-order-view");
    await view.getByLabel("Return qty Sand L").fill("5");
    await view.getByLabel("Condition").selectOption("damaged");
    await view.getByRole("button", { name: "Record return" }).click();
    await visible(page.locator(".error-card"));
    assert((await view.getByLabel("Return qty Sand L").inputValue()) === "5", "the refused return cleared its quantity");
    assert((await view.getByLabel("Condition").inputValue()) === "damaged", "the refused return reset its condition");
    assert(sqlite("SELECT count(*) FROM sales_returns") === "1", "a refused return was written");
    await button("Dismiss").click();
    await fullShot(page, path.join(shots, "sales-returned.png"));
  });

  await step("the sell-through tab reads the ledger's own totals", async () => {
    await tab("Sell-through").click();
    await visible(text("Sell-through — the ledger's own totals"));
    const rows = ok(await api("GET", `/sales/sell-through?season_id=${seasonId}`), "sell-through").sell_through;
    assert(rows.length > 0, "the core has no sell-through rows");
    const shown = page.locator(".sell-through-rows tbody tr");
    assert((await shown.count()) === rows.length, "the tab shows other rows than the core");
    for (const [index, row] of rows.entries()) {
      const cells = await shown.nth(index).locator("td").allTextContents();
      const rate = row.sell_through_pct === null ? "—" : `${row.sell_through_pct}%`;
      assert(
        cells.join("|") ===
          [
            `${row.style_code} — ${row.style_name}`,
            row.received,
            row.sold,
            row.returned_resellable,
            row.returned_damaged,
            row.on_hand,
            rate,
          ].join("|"),
        `row ${index} reads ${cells.join("|")}`,
      );
      assert(!cells[6].endsWith("%") || row.sell_through_pct !== null, "a rate with nothing received shows a bare %");
    }
    await fullShot(page, path.join(shots, "sales-sell-through.png"));
  });

  await step("switched off: the notice shows, reading goes on, a refused order keeps its lines", async () => {
    ok(await api("POST", "/modules/orders-sales/toggle", { off: true, actor_id: ceoId }), "toggle");
    await sidebar("Dashboard").click();
    await sidebar("Orders & Sales").click();
    await visible(text("Orders & Sales is switched off for this workspace."));
    await visible(page.locator(".sales-orders tbody tr").first());
    await page.getByLabel("Customer name").fill("Shila");
    await button("Add a line").click();
    await page.getByLabel("Colourway").fill("Sand");
    await page.getByLabel("M (9 in stock)").fill("1");
    await button("Record order").click();
    await visible(page.locator(".error-card"));
    assert((await page.getByLabel("M (9 in stock)").inputValue()) === "1", "the refused order lost its quantity");
    assert((await page.getByLabel("Customer name").inputValue()) === "Shila", "the refused order lost its customer");
    assert(sqlite("SELECT count(*) FROM sales_orders") === "1", "an order was written while switched off");
    await page.screenshot({
      path: path.join(shots, "sales-switched-off.png"),
    });
    await button("Dismiss").click();
    assert((await page.locator(".error-card").count()) === 0, "the error card stayed after Dismiss");
  });

  await step("no errors on the page", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}

process.exit(finish());
