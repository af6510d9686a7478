// Questions before what cannot be taken back, in Debian's Chromium against
// loomaris-devserver: edits typed into a Lab section are not dropped without
// a word — leaving for another screen, another pack or a reload asks first,
// "Stay" holds the focus and keeps them, "Leave without saving" goes — and a
// second invoice, a shipped order's cancellation, a production order moved
// to Cancelled, a final QC fail, a custom marketing channel's removal, a
// season's close and sign-in turned on each happen only after their question
// is answered yes,
// read back from the database through the sqlite3 shell.
//
//   node confirm.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import path from "node:path";
import { assert, flowTools, fullShot, openWorkspace, readArgs, shellPage, stepRunner } from "./harness.mjs";

const args = readArgs();
const { workspace, base, shots, browser, close } = await openWorkspace("confirm", args);
const { page, errors: pageErrors } = await shellPage(browser);
// The browser's own question before a reload: the flow answers it itself.
const browserQuestions = [];
let answerReload = "dismiss";
page.on("dialog", (dialog) => {
  if (dialog.type() !== "beforeunload") {
    pageErrors.push(`a dialog opened: ${dialog.message()}`);
    return void dialog.dismiss();
  }
  browserQuestions.push(dialog.type());
  return void (answerReload === "accept" ? dialog.accept() : dialog.dismiss());
});
const { made, ceo, season, text, visible, button, sidebar, sqlite } = flowTools(page, workspace);
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "confirm-failed.png")));

const DESIGN_INTENT = "Relaxed fit for Eid evenings";
const question = () => page.getByRole("alertdialog");
const packRow = (name) => page.getByTestId("pack-row").filter({ hasText: name });
// Found by its label's own text: a label's accessible name takes in what is typed.
const designIntent = () => page.locator("#lab-s2 label.field", { has: page.getByText("Design intent", { exact: true }) }).locator("textarea");
let seasonId = 0;
let ceoId = 0;
let styleId = null;
// The second style's pack.
let packId = 0;
let openedName = "";
// The vendor and frozen version of the production steps.
let vendorId = 0;
let frozenId = 0;

// Opens the Lab with the first pack open and its advanced sections shown.
async function openLabWithSections(name) {
  await sidebar("Tech Pack Lab").click();
  await packRow(name).getByRole("button", { name: "Open in editor" }).click();
  await visible(page.locator("#tpEditor"));
  await button("Show sections").click();
  await visible(designIntent());
}

// The open pack card's title names the pack shown.
const openPackName = () => page.locator("#tpEditor h3").first().innerText();

try {
  await step("a season with two styles, each with its pack", async () => {
    await page.goto(base);
    ceoId = await ceo();
    seasonId = await season("Eid 2027");
    for (const [code, name] of [
      ["EP-01", "Eid Panjabi"],
      ["KP-02", "Kids Polo"],
    ]) {
      const style = await made("POST", "/styles", { season_id: seasonId, code, name });
      styleId ??= style.id;
      packId = (await made("POST", `/styles/${style.id}/tech-pack`, { source: "human", size_set: ["S", "M", "L"] })).id;
    }
    // The shell reads the seasons as it starts.
    await page.reload();
  });

  await step("typing into a section and going to another screen asks first, naming the section; Stay holds the focus", async () => {
    await openLabWithSections("Eid Panjabi");
    openedName = await openPackName();
    await designIntent().fill(DESIGN_INTENT);
    await sidebar("Dashboard").click();
    await visible(question());
    await visible(question().getByText("Your edits in 2 · Style Overview are not saved — leaving now drops them."));
    const focused = await page.evaluate(() => document.activeElement?.textContent);
    assert(focused === "Stay", `the focus is on ${JSON.stringify(focused)}`);
    await fullShot(page, path.join(shots, "confirm-unsaved.png"));
    // Enter on the focused button is the "no": the screen and the edit stay.
    await page.keyboard.press("Enter");
    await question().waitFor({ state: "detached" });
    await visible(page.getByRole("heading", { name: "Tech Pack Lab", exact: true }));
    assert((await designIntent().inputValue()) === DESIGN_INTENT, "the typed text is gone");
  });

  await step("opening another pack or hiding the sections asks the same, and Stay keeps the pack and the edit", async () => {
    await packRow("Kids Polo").getByRole("button", { name: "Open in editor" }).click();
    await visible(question().getByText("2 · Style Overview"));
    await question().getByRole("button", { name: "Stay", exact: true }).click();
    await question().waitFor({ state: "detached" });
    assert((await openPackName()) === openedName, `the open pack became ${await openPackName()}`);
    assert((await designIntent().inputValue()) === DESIGN_INTENT, "the typed text is gone");
    // Hiding the sections would drop them too.
    await button("Hide sections").click();
    await visible(question().getByText("Your edits in 2 · Style Overview are not saved — leaving now drops them."));
    await question().getByRole("button", { name: "Stay", exact: true }).click();
    assert((await designIntent().inputValue()) === DESIGN_INTENT, "hiding the sections dropped the edit");
  });

  await step("a reload asks through the browser, and a no keeps the page as it was", async () => {
    answerReload = "dismiss";
    await page.reload({ timeout: 5000 }).catch(() => {});
    assert(browserQuestions.length === 1, `${browserQuestions.length} questions before the reload`);
    assert((await designIntent().inputValue()) === DESIGN_INTENT, "the reload went ahead");
  });

  await step("Leave without saving goes to the other screen, and the edit was never written", async () => {
    await sidebar("Dashboard").click();
    await question().getByRole("button", { name: "Leave without saving", exact: true }).click();
    await visible(page.getByRole("heading", { name: "Dashboard", exact: true }));
    const stored = sqlite("SELECT count(*) FROM tech_pack_version_details WHERE design_intent = 'Relaxed fit for Eid evenings'");
    assert(stored === "0", `the dropped edit was stored: ${stored}`);
  });

  await step("a section saved, or never touched, lets the Lab go without a question", async () => {
    await openLabWithSections("Eid Panjabi");
    await designIntent().fill(DESIGN_INTENT);
    await page.locator("#lab-s2").getByRole("button", { name: "Save section", exact: true }).click();
    await visible(page.locator("#lab-s2").getByText("Saved ✓"));
    await packRow("Kids Polo").getByRole("button", { name: "Open in editor" }).click();
    await page.waitForFunction(() => document.querySelector("#tpEditor h3")?.textContent?.includes("Kids Polo"));
    assert((await question().count()) === 0, "a question was asked with nothing unsaved");
    await sidebar("Seasons").click();
    await visible(page.getByRole("heading", { name: "Seasons", exact: true }));
    assert((await question().count()) === 0, "a question was asked leaving untouched sections");
    // With nothing unsaved a reload asks nothing.
    await page.reload();
    assert(browserQuestions.length === 1, "the browser asked before a reload with nothing unsaved");
  });

  await step("a second invoice and a cancellation ask first; a no keeps the file, the order and the stock", async () => {
    await made("POST", "/stock/grn", { season_id: seasonId, style_id: styleId, colourway: "Navy", size_label: "M", qty: 5, actor_id: ceoId });
    const order = (
      await made("POST", "/sales/orders", {
        customer_name: "Rina",
        channel: "facebook",
        lines: [{ style_id: styleId, colourway: "Navy", unit_price_minor: 250000, sizes: [{ size_label: "M", qty: 2 }] }],
        actor_id: ceoId,
      })
    ).sales_order;
    for (const move of ["confirm", "ship"]) await made("POST", `/sales/orders/${order.id}/${move}`, { actor_id: ceoId });
    await made("GET", `/sales/orders/${order.id}/invoice`);
    const invoiceSha = () => sqlite(`SELECT sha256 FROM assets WHERE kind = 'sales_invoice' AND owner_id = ${order.id}`);
    const first = invoiceSha();
    const stock = () => sqlite("SELECT qty FROM stock_items WHERE size_label = 'M'");
    const status = () => sqlite(`SELECT status FROM sales_orders WHERE id = ${order.id}`);
    await sidebar("Orders & Sales").click();
    await page.locator(".sales-orders tbody tr", { hasText: order.order_no }).click();
    const view = page.getByTestId("sales-order-view");
    await visible(view.getByRole("heading", { name: `${order.order_no} — Shipped` }));

    await view.getByRole("button", { name: "Make invoice PDF" }).click();
    await visible(question().getByText(`Making the invoice again replaces its file Invoice-${order.order_no}.pdf with a new one.`));
    await question().getByRole("button", { name: "Keep the file", exact: true }).click();
    await question().waitFor({ state: "detached" });
    assert(invoiceSha() === first, "the invoice was made again on a no");

    await view.getByRole("button", { name: "Cancel order" }).click();
    await visible(
      question().getByText(
        `Cancelling ${order.order_no} ends the order for good and puts its 2 pieces back into stock at once, while they are still with the courier.`,
      ),
    );
    await question().getByRole("button", { name: "Keep the order", exact: true }).click();
    await question().waitFor({ state: "detached" });
    assert(status() === "shipped" && stock() === "3", `after a no the order is ${status()} with ${stock()} in stock`);
    await view.getByRole("button", { name: "Cancel order" }).click();
    await question().getByRole("button", { name: "Cancel order", exact: true }).click();
    await visible(view.getByRole("heading", { name: `${order.order_no} — Cancelled` }));
    assert(status() === "cancelled" && stock() === "5", `after a yes the order is ${status()} with ${stock()} in stock`);
  });

  await step("moving a production order to Cancelled asks first; a no leaves it placed", async () => {
    // The starter callout without a reference would block the freeze.
    const pack = await made("GET", `/tech-packs/${packId}`);
    const callouts = pack.callouts.filter((c) => c.construction_op_id || c.bom_line_ids.length).map(({ id, ...rest }) => rest);
    await made("PUT", `/tech-packs/${packId}/callouts`, { callouts, actor_id: ceoId });
    await made("POST", `/tech-packs/${packId}/versions`, { change_summary: "First issue", actor_id: ceoId });
    const frozen = (await made("GET", `/tech-packs/${packId}/versions`)).versions.filter((v) => v.is_frozen);
    frozenId = frozen[frozen.length - 1].id;
    vendorId = (await made("POST", "/vendors", { name: "Rupa Knit", kind: "Factory" })).id;
    const order = await made("POST", "/production/orders", {
      vendor_id: vendorId,
      version_id: frozenId,
      order_kind: "sample",
      quantity_total: 12,
      actor_id: ceoId,
    });
    const status = () => sqlite(`SELECT status FROM production_orders WHERE id = ${order.id}`);
    await sidebar("Production").click();
    await page.locator(`tr[data-order="${order.id}"]`).click();
    const record = page.getByTestId("production-record");
    await record.getByRole("button", { name: "Move to Cancelled", exact: true }).click();
    await visible(
      question().getByText(`Moving ${order.order_no} to Cancelled stops the order for good — a cancelled order cannot be moved again.`),
    );
    await question().getByRole("button", { name: "Keep the order", exact: true }).click();
    await question().waitFor({ state: "detached" });
    assert(status() === "placed", `after a no the order is ${status()}`);
    await record.getByRole("button", { name: "Move to Cancelled", exact: true }).click();
    await question().getByRole("button", { name: "Move to Cancelled", exact: true }).click();
    await visible(text("Order moved to Cancelled ✓"));
    assert(status() === "cancelled", `after a yes the order is ${status()}`);
  });

  await step("a final QC fail asks first, naming the vendor's blacklist; Cancel records nothing", async () => {
    const order = await made("POST", "/production/orders", {
      vendor_id: vendorId,
      version_id: frozenId,
      order_kind: "bulk",
      quantity_total: 24,
      actor_id: ceoId,
    });
    const checks = () => sqlite(`SELECT count(*) FROM production_qc_checks WHERE production_order_id = ${order.id}`);
    const fails = () => sqlite(`SELECT count(*) FROM vendor_qc_events WHERE vendor_id = ${vendorId}`);
    await page.reload();
    await sidebar("Production").click();
    await page.locator(`tr[data-order="${order.id}"]`).click();
    const record = page.getByTestId("production-record");
    await visible(record.getByRole("heading", { name: `${order.order_no} — Placed`, exact: false }));
    await page.getByLabel("Result", { exact: true }).selectOption("fail");
    await record.getByRole("button", { name: "Record QC check", exact: true }).click();
    await visible(
      question().getByText(
        `Recording a final QC fail on ${order.order_no} writes a fail onto Rupa Knit's record that counts toward its blacklist — two fails blacklist a vendor.`,
      ),
    );
    const focused = await page.evaluate(() => document.activeElement?.textContent);
    assert(focused === "Cancel", `the focus is on ${JSON.stringify(focused)}`);
    await question().getByRole("button", { name: "Cancel", exact: true }).click();
    await question().waitFor({ state: "detached" });
    assert(checks() === "0" && fails() === "0", `after a no: ${checks()} checks, ${fails()} vendor fails`);
    // A pass is no loss: it is recorded without a question.
    await page.getByLabel("Result", { exact: true }).selectOption("pass");
    await record.getByRole("button", { name: "Record QC check", exact: true }).click();
    await visible(text("Final QC pass recorded ✓ — the order stays Placed; only an order at QC pending moves to Ready."));
    assert(checks() === "1", `a pass was not recorded: ${checks()} checks`);
    await page.getByLabel("Result", { exact: true }).selectOption("fail");
    await record.getByRole("button", { name: "Record QC check", exact: true }).click();
    await question().getByRole("button", { name: "Record the fail", exact: true }).click();
    await visible(text("Final QC fail recorded — fail #1 for Rupa Knit; the order stays Placed."));
    assert(checks() === "2" && fails() === "1", `after a yes: ${checks()} checks, ${fails()} vendor fails`);
  });

  await step("removing a custom channel asks first, counting its copies and the posted ones; Keep writes nothing", async () => {
    const channel = (await made("POST", "/marketing/channels", { name: "TikTok", actor_id: ceoId })).channels.find((c) => c.name === "TikTok");
    const campaign = async (name) =>
      (await made("POST", "/marketing/campaigns", { season_id: seasonId, style_id: styleId, name, actor_id: ceoId })).campaign.id;
    const posted = await campaign("Eid drop");
    const drafted = await campaign("Eid encore");
    const copy = (id) => `/marketing/campaigns/${id}/copies/${channel.key}`;
    await made("PUT", copy(posted), { text: "Eid is here.", actor_id: ceoId });
    await made("POST", `${copy(posted)}/approve`, { actor_id: ceoId });
    await made("POST", `${copy(posted)}/mark-posted`, { actor_id: ceoId });
    await made("PUT", copy(drafted), { text: "Eid, once more.", actor_id: ceoId });
    const copies = () => sqlite(`SELECT count(*) FROM marketing_copies WHERE channel_id = ${channel.id}`);
    await sidebar("Marketing").click();
    await page.getByLabel("Season", { exact: true }).selectOption(String(seasonId));
    await page.locator("#marketing-campaign").selectOption(String(posted));
    const pill = page.locator(`.channel-pill[data-channel="${channel.key}"]`);
    await pill.getByRole("button", { name: "Remove", exact: true }).click();
    await visible(
      question().getByText(
        "Removing TikTok deletes the channel and its 2 copies in your campaigns for good — 1 of them is marked posted, the record of what went out.",
      ),
    );
    await question().getByRole("button", { name: "Keep the channel", exact: true }).click();
    await question().waitFor({ state: "detached" });
    assert(copies() === "2", `after a no the channel has ${copies()} copies`);
    assert(sqlite(`SELECT count(*) FROM marketing_channels WHERE id = ${channel.id}`) === "1", "the channel went on a no");
    await pill.getByRole("button", { name: "Remove", exact: true }).click();
    await question().getByRole("button", { name: "Remove channel", exact: true }).click();
    await visible(text("TikTok removed — its copies went with it."));
    assert(copies() === "0", `after a yes the channel kept ${copies()} copies`);
  });

  await step("closing a season asks first; Keep it open writes nothing, Close season archives it", async () => {
    await sidebar("Seasons").click();
    const row = page.locator(".season-row").filter({ hasText: "Eid 2027" });
    await row.getByRole("button", { name: "Close season", exact: true }).click();
    await visible(
      question().getByText(
        "Closing Eid 2027 writes its archive snapshot and archives it for good — a closed season cannot be reopened.",
      ),
    );
    const focused = await page.evaluate(() => document.activeElement?.textContent);
    assert(focused === "Keep it open", `the focus is on ${JSON.stringify(focused)}`);
    await question().getByRole("button", { name: "Keep it open", exact: true }).click();
    await question().waitFor({ state: "detached" });
    assert(sqlite(`SELECT status FROM seasons WHERE id = ${seasonId}`) === "active", "the season closed on a no");
    await row.getByRole("button", { name: "Close season", exact: true }).click();
    await question().getByRole("button", { name: "Close season", exact: true }).click();
    await visible(row.getByText("archived", { exact: true }));
    assert(sqlite(`SELECT status FROM seasons WHERE id = ${seasonId}`) === "archived", "the season is not archived");
    assert((await row.getByRole("button", { name: "Close season" }).count()) === 0, "an archived season offers Close");
  });

  await step("turning sign-in on asks first; Cancel leaves it off, a yes signs out to the sign-in screen", async () => {
    await sidebar("Settings").click();
    await button("Turn on sign-in").click();
    await visible(
      question().getByText(
        "Turning sign-in on signs you out at once — you then sign in as the CEO (nadia) with its password, and from then on everyone signs in with their own.",
      ),
    );
    await question().getByRole("button", { name: "Cancel", exact: true }).click();
    await question().waitFor({ state: "detached" });
    assert((await made("GET", "/session/me")).enabled === false, "sign-in was turned on after a no");
    await button("Turn on sign-in").click();
    await question().getByRole("button", { name: "Turn on sign-in", exact: true }).click();
    await visible(text("Sign in to this workspace."));
    assert((await made("GET", "/session/me")).enabled === true, "sign-in is not on");
  });

  await step("the page raised no error", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}
process.exit(finish());
