// The Vendors screen in a real browser: Debian's Chromium driven by Playwright
// against loomaris-devserver on a temporary workspace. Adds local vendors,
// records two QC fails, each asked first ("Cancel" writes nothing), and sees
// the vendor blacklisted; a QC line and the QC form's typed result and note
// leave once another vendor is chosen; keeps markup in names
// and notes as text, and keeps the form's input when the core refuses; each
// step is read back from the core and from the database.
//
//   node vendors.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import { execFileSync } from "node:child_process";
import path from "node:path";
import { assert, fullShot, openFlow, pageApi, stepRunner } from "./harness.mjs";

const { workspace, base, shots, page, pageErrors, close } = await openFlow("vendors");

const { step, finish } = stepRunner(() => page.screenshot({ path: path.join(shots, "vendors-failed.png"), fullPage: true }));
const api = pageApi(page);
const text = (content) => page.getByText(content, { exact: false }).first();
const visible = (locator) => locator.waitFor({ state: "visible" });
const button = (name) => page.getByRole("button", { name, exact: true });
const sqlite = (sql) => execFileSync("sqlite3", [path.join(workspace, "loomaris.db"), sql], { encoding: "utf8" });
const row = (name) => page.locator(".vendor-list tbody tr", { hasText: name }).first();

const markupName = '<img src=x onerror="window.__injected=1">Meghna <b>Prints</b>';
const markupNote = '<script>window.__injected=1</script><b>open seams</b> at "side"';

async function vendorInCore(name) {
  const reply = await api("GET", "/vendors");
  assert(reply.status === 200, `GET /vendors answered ${reply.status}`);
  const found = reply.body.vendors.find((vendor) => vendor.name === name);
  assert(found, `${name} is not in the core's list`);
  return found;
}

try {
  await step("the screen opens empty, with the directory sync never run", async () => {
    await page.goto(base);
    await page.locator(".sidebar .nav-item", { hasText: "Vendors" }).first().click();
    await visible(page.getByRole("heading", { name: "Vendors", exact: true }));
    await visible(text("No vendors yet — add a local record above, or sync the service directory."));
    await visible(button("Sync service directory"));
    await visible(text("Never synced — the service directory has not been fetched yet"));
    assert(await button("Add local vendor").isDisabled(), "Add local vendor is enabled with no name");
  });

  await step("add a local vendor: listed, selected and in the core", async () => {
    await page.getByLabel("New local vendor").fill("  Rupa Knit ");
    await page.getByLabel("Kind").selectOption("Pattern House");
    await button("Add local vendor").click();
    await visible(text("Rupa Knit added as a local vendor ✓"));
    await visible(row("Rupa Knit"));
    assert((await row("Rupa Knit").getAttribute("class")) === "selected", "the new vendor is not selected");
    await visible(page.locator(".vendor-record h3", { hasText: "Rupa Knit" }));
    await visible(text("Pattern House · Local record on this PC · Stage: new"));
    await visible(text("QC history (0 fail(s) on record)"));
    await visible(text("No QC events recorded for this vendor yet."));
    assert((await page.getByLabel("New local vendor").inputValue()) === "", "the form was not emptied");
    const vendor = await vendorInCore("Rupa Knit");
    assert(vendor.kind === "Pattern House" && vendor.source === "local" && vendor.blacklisted === false,
      `the core holds ${JSON.stringify(vendor)}`);
  });

  await step("a name with markup is listed as text", async () => {
    await page.getByLabel("New local vendor").fill(markupName);
    await button("Add local vendor").click();
    await visible(text(`${markupName} added as a local vendor ✓`));
    const cell = page.locator(".vendor-list tbody tr.selected td").first();
    assert((await cell.textContent()) === markupName, `the cell reads ${await cell.textContent()}`);
    assert((await page.locator(".vendor-list img, .vendor-list b, .vendor-record b").count()) === 0, "markup became elements");
    await vendorInCore(markupName);
  });

  await step("a first fail is recorded, its note shown as text", async () => {
    await row("Rupa Knit").click();
    await visible(page.locator(".vendor-record h3", { hasText: "Rupa Knit" }));
    await page.getByLabel("Result").selectOption("fail");
    await page.getByLabel("AQL level").fill("2.5");
    await page.getByLabel("Note").fill(markupNote);
    // A fail lands on the vendor's record: asked first, as Production asks.
    const question = page.getByRole("alertdialog");
    const asking =
      "Recording a final QC fail writes a fail onto Rupa Knit's record that counts toward its blacklist — two fails blacklist a vendor.";
    await button("Record QC check").click();
    await visible(question.getByText(asking));
    await question.getByRole("button", { name: "Cancel", exact: true }).click();
    await question.waitFor({ state: "detached" });
    assert(sqlite("SELECT count(*) FROM vendor_qc_events") === "0\n", "a fail was written after Cancel");
    assert((await page.getByLabel("Note").inputValue()) === markupNote, "Cancel emptied the form");
    await button("Record QC check").click();
    await visible(question.getByText(asking));
    await question.getByRole("button", { name: "Record the fail", exact: true }).click();
    await visible(text("QC fail recorded ✓ — 1 fail(s) on record for Rupa Knit."));
    await visible(text("QC history (1 fail(s) on record)"));
    const cells = page.locator(".qc-history tbody tr").first().locator("td");
    assert((await cells.nth(1).textContent()) === "⛔ Fail", "the event is not shown as a fail");
    assert((await cells.nth(2).textContent()) === "2.5", "the AQL level is not shown");
    assert((await cells.nth(3).textContent()) === markupNote, `the note reads ${await cells.nth(3).textContent()}`);
    assert((await page.locator(".qc-history b, .qc-history script").count()) === 0, "the note's markup became elements");
    assert((await page.getByLabel("Note").inputValue()) === "", "the QC form was not reset");
    assert((await page.getByLabel("Result").inputValue()) === "pass", "the result did not go back to pass");
    assert((await row("Rupa Knit").locator("td").last().textContent()) === "In good standing", "blacklisted after one fail");
    assert(sqlite("SELECT result, aql_level, note FROM vendor_qc_events") === `fail|2.5|${markupNote}\n`,
      "the database holds another event");
  });

  await step("the second fail blacklists the vendor, in the core too", async () => {
    await page.getByLabel("Result").selectOption("fail");
    await button("Record QC check").click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Record the fail", exact: true }).click();
    await visible(
      text("QC fail recorded — that is fail #2. Rupa Knit is now BLACKLISTED (the core flags a vendor at two QC fails)."),
    );
    await visible(page.locator(".vendor-record h3", { hasText: "Rupa Knit — ⛔ blacklisted" }));
    await visible(text("QC history (2 fail(s) on record)"));
    assert((await row("Rupa Knit").locator("td").last().textContent()) === "⛔ Blacklisted", "the row is not blacklisted");
    assert((await page.locator(".qc-history tbody tr").count()) === 2, "the history does not hold two events");
    const vendor = await vendorInCore("Rupa Knit");
    assert(vendor.blacklisted === true, "the core does not hold the vendor blacklisted");
    const qc = await api("GET", `/vendors/${vendor.id}/qc`);
    assert(qc.body.fail_count === 2 && qc.body.events[0].note === null, `the core's history is ${JSON.stringify(qc.body)}`);
    assert(sqlite("SELECT name, blacklisted FROM vendors ORDER BY id") === `Rupa Knit|1\n${markupName}|0\n`,
      "the database does not hold the blacklist");
    await fullShot(page, path.join(shots, "vendors-blacklisted.png"));
  });

  await step("a pass is recorded without a question; its line leaves once another vendor is chosen", async () => {
    await row(markupName).click();
    await visible(page.locator(".vendor-record h3", { hasText: "Meghna" }));
    await visible(text("QC history (0 fail(s) on record)"));
    assert((await text("is now BLACKLISTED").count()) === 0, "Rupa Knit's QC line stays under another vendor");
    await button("Record QC check").click();
    await visible(text(`QC pass recorded ✓ — 0 fail(s) on record for ${markupName}.`));
    assert((await page.getByRole("alertdialog").count()) === 0, "a pass was asked about");
    await row("Rupa Knit").click();
    await visible(page.locator(".vendor-record h3", { hasText: "Rupa Knit — ⛔ blacklisted" }));
    assert((await text("QC pass recorded").count()) === 0, "the other vendor's QC line stays");
    assert(sqlite("SELECT count(*) FROM vendor_qc_events") === "3\n", "the database does not hold three events");
  });

  await step("a QC result and note typed for one vendor are cleared once another is chosen", async () => {
    await page.getByLabel("Result", { exact: true }).selectOption("fail");
    await page.getByLabel("AQL level").fill("4.0");
    await page.getByLabel("Note").fill("loose buttons");
    await row(markupName).click();
    await visible(page.locator(".vendor-record h3", { hasText: "Meghna" }));
    const form = [
      await page.getByLabel("Result", { exact: true }).inputValue(),
      await page.getByLabel("AQL level").inputValue(),
      await page.getByLabel("Note").inputValue(),
    ];
    assert(JSON.stringify(form) === '["pass","",""]', `the new vendor's QC form holds ${JSON.stringify(form)}`);
    // Recorded now, it is the new vendor's own pass, with nothing of the other's.
    await button("Record QC check").click();
    await visible(text(`QC pass recorded ✓ — 0 fail(s) on record for ${markupName}.`));
    const vendorId = (await vendorInCore(markupName)).id;
    assert(
      sqlite(`SELECT vendor_id, result, coalesce(aql_level, ''), coalesce(note, '') FROM vendor_qc_events ORDER BY id DESC LIMIT 1`) === `${vendorId}|pass||\n`,
      `the last QC event is ${sqlite("SELECT * FROM vendor_qc_events ORDER BY id DESC LIMIT 1")}`,
    );
  });

  await step("a directory vendor shows its published fees; an unlisted one is gone", async () => {
    sqlite(`INSERT INTO vendors (name, kind, stage, source, service_id, city, country, capabilities, capacity,
              sample_cost, rate, pay_basis, synced_at)
            VALUES ('Dhaka Denim', 'Factory', 'approved', 'service', 9001, 'Gazipur', 'BD', 'denim, <i>wash</i>',
                    '20k/month', 0, NULL, NULL, '2027-01-02T03:04:05Z'),
                   ('Gone Garments', 'Factory', 'unlisted', 'service', 9002, NULL, NULL, NULL, NULL,
                    NULL, '3.20', 'per piece', '2027-01-02T03:04:05Z')`);
    await page.locator(".sidebar .nav-item", { hasText: "Seasons" }).first().click();
    await page.locator(".sidebar .nav-item", { hasText: "Vendors" }).first().click();
    await visible(row("Dhaka Denim"));
    const cells = row("Dhaka Denim").locator("td");
    assert((await cells.nth(2).textContent()) === "Service directory", "the source is not the directory");
    assert((await cells.nth(4).textContent()) === "Sample 0.00", `the fees read ${await cells.nth(4).textContent()}`);
    assert((await row("Gone Garments").count()) === 0, "an unlisted vendor is listed");
    await visible(text("Last synced: 2027-01-02T03:04:05Z"));
    // The development server has no service connection: the sync fails and the list stays.
    await button("Sync service directory").click();
    await visible(text("The local directory is unchanged."));
    await visible(text("⚠ Sync failed — "));
    await visible(row("Dhaka Denim"));
    await row("Dhaka Denim").click();
    await visible(text("Factory · Mirrored from the service's approved directory · Stage: approved · Gazipur, BD"));
    await visible(text("denim, <i>wash</i>"));
    await visible(text("sample cost 0.00"));
    assert((await page.locator(".vendor-record i").count()) === 0, "the capabilities' markup became elements");
    await fullShot(page, path.join(shots, "vendors-directory.png"));
  });

  await step("a refused add keeps the form's input", async () => {
    const toggled = await api("POST", "/modules/vendor-programme/toggle", { off: true });
    assert(toggled.status === 200, `the module toggle answered ${toggled.status}`);
    await page.getByLabel("New local vendor").fill("Padma Trims");
    await button("Add local vendor").click();
    await visible(text("⚠ Vendor Programme is switched off for this workspace."));
    assert((await page.getByLabel("New local vendor").inputValue()) === "Padma Trims", "the form lost its input");
    assert(sqlite("SELECT count(*) FROM vendors") === "4\n", "a vendor was written while switched off");
    await page.screenshot({ path: path.join(shots, "vendors-refused.png") });
  });

  await step("no script ran from the vendors' texts and no errors on the page", async () => {
    assert((await page.evaluate(() => window.__injected)) === undefined, "markup from a vendor's text ran");
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}

process.exit(finish());
