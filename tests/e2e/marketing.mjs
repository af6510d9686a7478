// The Marketing screen in a real browser: Debian's Chromium driven by
// Playwright against loomaris-devserver on a temporary workspace with a
// priced style. A campaign is created and its checklist edited, each tick
// and item shown once stored (with the workspace busy, under Try again or
// sent again, and after a reload), a tick keeping the name and additional
// info typed, which leaving asks about; a copy is
// typed, saved (Approve waits while the editor holds unsaved words),
// approved by the CEO and marked posted; a copy over its channel's limit
// shows so; words the engine sent after the card was read refuse Approve and
// show with their own; a new checklist item typed on one campaign is asked
// about before another is chosen and is never filed under it; a copy typed and not saved is asked about before the campaign or
// the screen is left, and "Stay" keeps it; pictures are asked for on canvases the job route accepts and
// followed until done, then attached; a drafted copy and a failed draft are
// followed by the screen's own re-reads; a template is rendered; markup in
// copy texts and engine errors stays text; with the module switched off the
// screen says so and keeps what was typed. Each step is read back from the
// core and the database.
//
// The development server runs no job worker and no engine: each job's
// outcome is written into the workspace database with the sqlite3 shell, in
// the form the job worker records it, and a picture where the job's payload
// told the engine to write it.
//
//   node marketing.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { assert, flowTools, fullShot, openFlow, readArgs, stepRunner, workspaceJobs, workspaceWriteLock } from "./harness.mjs";
import { OVERFLOW_SCRIPT } from "./overflow.mjs";

const args = readArgs();
const { workspace, base, shots, page, pageErrors, close } = await openFlow("marketing", args);
const { api, made, ceo, season, text, visible, button, sidebar, sqlite } = flowTools(page, workspace);
const { recordOutcome } = workspaceJobs(path.join(workspace, "loomaris.db"));
const lock = workspaceWriteLock(path.join(workspace, "loomaris.db"));
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "marketing-failed.png")));
const generations = path.join(workspace, "generations");
const picture = readFileSync(path.join(path.resolve(args.ui), "src/assets/garments/tshirt.png"));

const card = (key) => page.locator(`.copy-card[data-channel="${key}"]`);
const cardButton = (key, name) => card(key).getByRole("button", { name, exact: true });
const editor = (key) => card(key).locator("textarea");
const jobOf = async (id) => made("GET", `/jobs/${id}`);
const newestJob = () => Number(sqlite("SELECT coalesce(max(id), 0) FROM jobs"));
// The screen's reads of the open campaign, counted as the page sends them.
let viewReads = 0;
const viewReadTimes = [];
let campaignId = 0;
page.on("request", (request) => {
  if (!campaignId || new URL(request.url()).pathname !== `/api/v1/marketing/campaigns/${campaignId}`) return;
  viewReads += 1;
  viewReadTimes.push(Date.now());
});
const dismiss = (which) => page.locator(`.${which}-card`).getByRole("button", { name: "Dismiss" }).click();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const BUSY = "the workspace is busy — another program is writing to it; try again";
const tryAgain = () => page.getByRole("button", { name: "Try again", exact: true });
const question = () => page.getByRole("alertdialog");
// A tick shows once the core has stored it: the box is clicked, then waited for.
const items = () => page.locator(".checklist li");
const ticked = (index, done = true) => items().nth(index).locator(`input[type=checkbox]${done ? ":checked" : ":not(:checked)"}`).waitFor();
const tick = async (index, done = true) => {
  await items().nth(index).getByRole("checkbox").click();
  await ticked(index, done);
};
const storedChecklist = () => JSON.parse(sqlite(`SELECT checklist_json FROM marketing_campaigns WHERE id = ${campaignId}`));
// The checklist as the card shows it, in the stored form.
const shownChecklist = () =>
  items().evaluateAll((rows) =>
    rows.map((row) => ({ done: row.querySelector("input[type=checkbox]").checked, label: row.querySelector("label").textContent.trim() })),
  );

const MARKUP = "<b>bold</b><img src=x onerror=window.__ranMarkup=1>";
let ceoId = 0;
let seasonId = 0;
let styleId = 0;

try {
  await step("a season with a priced style, and the CEO", async () => {
    await page.goto(base);
    ceoId = await ceo();
    seasonId = await season("Eid 2027", "2027-01-20");
    styleId = (await made("POST", "/styles", { season_id: seasonId, code: "EP-01", name: "Eid Panjabi", target_price: 2500 })).id;
    await made("POST", "/styles", { season_id: seasonId, code: "EK-02", name: "Eid Kurta" });
  });

  await step("the screen opens on the active season with no campaign and the seeded templates", async () => {
    await sidebar("Marketing").click();
    await visible(page.getByRole("heading", { name: "Marketing", exact: true }));
    await visible(text("Publication is a hard gate: nothing is marked posted without approval."));
    assert((await page.getByLabel("Season", { exact: true }).inputValue()) === String(seasonId), "the season is not chosen");
    assert((await page.locator("#marketing-campaign").inputValue()) === "", "a campaign is chosen already");
    await visible(text("Message templates — the communication layer"));
    await visible(page.locator(".template-row").first());
    const seeded = Number(sqlite("SELECT count(*) FROM message_templates"));
    assert((await page.locator(".template-row").count()) === seeded && seeded > 0, "the seeded templates are not listed");
    assert((await page.locator(".copy-card").count()) === 0, "copy cards show without a campaign");
  });

  await step("a campaign for the priced style is created with its name and additional info", async () => {
    await page.locator("#acting-user").selectOption(String(ceoId));
    await page.getByLabel("Style for the new campaign").selectOption(String(styleId));
    await page.getByPlaceholder("Campaign name (defaults to the style's name)").fill("  Eid drop  ");
    await page.getByPlaceholder("Additional info — e.g. 10% launch offer, order by Friday…").fill("10% launch offer");
    await button("New campaign").click();
    await visible(text("Campaign created."));
    campaignId = Number(await page.locator("#marketing-campaign").inputValue());
    assert(campaignId > 0, "the new campaign is not chosen");
    assert(
      sqlite(`SELECT season_id, style_id, name, extra_info, created_by_user_id FROM marketing_campaigns WHERE id = ${campaignId}`) ===
        `${seasonId}|${styleId}|Eid drop|10% launch offer|${ceoId}`,
      "the database holds another campaign",
    );
    assert((await page.getByPlaceholder("Campaign name (defaults to the style's name)").inputValue()) === "", "the name stayed");
    await page.locator("#marketing-campaign option", { hasText: "Eid drop — Eid Panjabi" }).waitFor({ state: "attached" });
    await visible(text("Eid Panjabi (EP-01) · Eid 2027 · Showroom date: 2027-01-20 · Social plan starts 14 days pre-launch — start by 2027-01-06"));
    assert((await page.getByLabel("Campaign name", { exact: true }).inputValue()) === "Eid drop", "the name editor is not filled");
    await visible(card("fb"));
    const channels = Number(sqlite("SELECT count(*) FROM marketing_channels"));
    assert((await page.locator(".copy-card").count()) === channels, "not one card per channel");
    await visible(text("Nothing approved and waiting."));
  });

  await step("the checklist is ticked, extended and trimmed, each change stored whole", async () => {
    const items = page.locator(".checklist li");
    await tick(0);
    await page.getByPlaceholder("Add your own checklist item").fill("  Book the photographer ");
    await button("+ Add item").click();
    await visible(items.filter({ hasText: "Book the photographer" }));
    await items.filter({ hasText: "Store theme & packaging ready" }).getByRole("button", { name: "Remove" }).click();
    await items.filter({ hasText: "Store theme & packaging ready" }).waitFor({ state: "detached" });
    const stored = () => sqlite(`SELECT checklist_json FROM marketing_campaigns WHERE id = ${campaignId}`);
    const wanted =
      '[{"done":true,"label":"Social plan starts 14 days pre-launch"},{"done":false,"label":"SMS + Email copy approved"},{"done":false,"label":"Book the photographer"}]';
    for (let tries = 0; stored() !== wanted && tries < 50; tries++) await sleep(100);
    assert(stored() === wanted, `the checklist is stored as ${stored()}`);
    assert(await items.nth(0).getByRole("checkbox").isChecked(), "the ticked item does not stay ticked");
  });

  await step("an item typed while a tick is being stored is still there when the view comes back", async () => {
    const route = `**/api/v1/marketing/campaigns/${campaignId}`;
    // The tick's answer is held back until the new item has been typed.
    let release;
    const held = new Promise((resolve) => (release = resolve));
    await page.route(route, async (request) => {
      if (request.request().method() === "PUT") await held;
      await request.continue();
    });
    await items().nth(1).getByRole("checkbox").click();
    await page.getByPlaceholder("Add your own checklist item").fill("Order the hang tags");
    // Nothing is stored yet: no tick shows, and no second change can start.
    assert(!(await items().nth(1).getByRole("checkbox").isChecked()), "the tick shows before it is stored");
    assert(await button("+ Add item").isDisabled(), "+ Add item is clickable while the tick is sent");
    release();
    await ticked(1);
    await page.unroute(route);
    const typed = await page.getByPlaceholder("Add your own checklist item").inputValue();
    assert(typed === "Order the hang tags", `the typed item reads "${typed}" after the view came back`);
    assert(storedChecklist()[1].done === true, "the tick shown is not stored");
    await tick(1, false);
    await page.getByPlaceholder("Add your own checklist item").fill("");
  });

  await step("a tick keeps the campaign name and additional info typed; leaving asks about them, Stay keeps them", async () => {
    const name = page.getByLabel("Campaign name", { exact: true });
    const extra = page.getByLabel("Additional info", { exact: true });
    await name.fill("Eid drop — final");
    await extra.fill("15% launch offer");
    await tick(1);
    assert(storedChecklist()[1].done === true, "the tick is not stored");
    assert((await name.inputValue()) === "Eid drop — final", `the typed name reads ${await name.inputValue()} after the tick`);
    assert((await extra.inputValue()) === "15% launch offer", `the typed info reads ${await extra.inputValue()} after the tick`);
    const campaign = () => sqlite(`SELECT name, extra_info FROM marketing_campaigns WHERE id = ${campaignId}`);
    assert(campaign() === "Eid drop|10% launch offer", `the tick stored the typed fields: ${campaign()}`);
    await page.locator("#marketing-campaign").selectOption("");
    await visible(question().getByText("Your edits in the campaign name and the additional info are not saved — leaving now drops them."));
    await question().getByRole("button", { name: "Stay", exact: true }).click();
    await question().waitFor({ state: "detached" });
    assert((await name.inputValue()) === "Eid drop — final" && (await extra.inputValue()) === "15% launch offer", "Stay lost the typed fields");
    assert(Number(await page.locator("#marketing-campaign").inputValue()) === campaignId, "Stay left the campaign");
    assert(campaign() === "Eid drop|10% launch offer", `Stay stored something: ${campaign()}`);
    // Typed back to what is stored, the name is no longer asked about.
    await name.fill("Eid drop");
    await extra.fill("10% launch offer");
    await tick(1, false);
  });

  await step("with the workspace busy, a new item and a tick show only once stored, under Try again or sent again", async () => {
    const input = page.getByPlaceholder("Add your own checklist item");
    const before = storedChecklist();
    await input.fill("Steam the samples");
    await lock.hold();
    try {
      await button("+ Add item").click();
      assert(await button("+ Add item").isDisabled(), "+ Add item is clickable while its request is in flight");
      await visible(page.getByText(BUSY).first());
      assert((await tryAgain().count()) === 1, "a busy checklist offers no Try again");
      assert((await items().filter({ hasText: "Steam the samples" }).count()) === 0, "the item shows before it is stored");
      assert((await input.inputValue()) === "Steam the samples", "the typed item is gone before it is stored");
      // Typing the name withdraws Try again; nothing unstored is left on show.
      await page.getByLabel("Campaign name", { exact: true }).fill("Eid drop 2027");
      await tryAgain().waitFor({ state: "detached", timeout: 3000 });
      assert((await items().filter({ hasText: "Steam the samples" }).count()) === 0, "the item shows after Try again was withdrawn");
      assert((await input.inputValue()) === "Steam the samples", "the typed item is gone after Try again was withdrawn");
      await items().nth(2).getByRole("checkbox").click();
      await visible(tryAgain());
      assert(!(await items().nth(2).getByRole("checkbox").isChecked()), "the tick shows before it is stored");
      assert(JSON.stringify(storedChecklist()) === JSON.stringify(before), `the busy workspace stored ${JSON.stringify(storedChecklist())}`);
    } finally {
      await lock.release();
    }
    // Try again sends the tick; the typed item stays until its own send.
    await tryAgain().click();
    await ticked(2);
    assert(storedChecklist()[2].done === true, `Try again stored ${JSON.stringify(storedChecklist())}`);
    assert((await input.inputValue()) === "Steam the samples", "the typed item is gone after the tick");
    await button("+ Add item").click();
    await visible(items().filter({ hasText: "Steam the samples" }));
    assert((await input.inputValue()) === "", "the stored item stays in the input");
    assert(storedChecklist().filter((item) => item.label === "Steam the samples").length === 1, `the checklist is ${JSON.stringify(storedChecklist())}`);
    assert((await page.getByLabel("Campaign name", { exact: true }).inputValue()) === "Eid drop 2027", "the typed name is gone");
    await button("Save").click();
    await visible(text("Campaign saved."));
    assert(sqlite(`SELECT name FROM marketing_campaigns WHERE id = ${campaignId}`) === "Eid drop 2027", "the name is not stored");
    // What the card shows is what is stored, also after a reload.
    assert(JSON.stringify(await shownChecklist()) === JSON.stringify(storedChecklist()), `the card shows ${JSON.stringify(await shownChecklist())}`);
    await page.reload();
    await sidebar("Marketing").click();
    await page.locator("#marketing-campaign").selectOption(String(campaignId));
    await visible(items().filter({ hasText: "Steam the samples" }));
    assert(JSON.stringify(await shownChecklist()) === JSON.stringify(storedChecklist()), `after a reload the card shows ${JSON.stringify(await shownChecklist())}`);
    // Back to the list the later steps start from.
    await items().filter({ hasText: "Steam the samples" }).getByRole("button", { name: "Remove" }).click();
    await items().filter({ hasText: "Steam the samples" }).waitFor({ state: "detached" });
    await tick(2, false);
    await page.getByLabel("Campaign name", { exact: true }).fill("Eid drop");
    await button("Save").click();
    await page.locator("#marketing-campaign option", { hasText: "Eid drop — Eid Panjabi" }).waitFor({ state: "attached" });
    assert(sqlite(`SELECT name FROM marketing_campaigns WHERE id = ${campaignId}`) === "Eid drop", "the name is not stored back");
  });

  await step("a new checklist item belongs to its campaign: choosing another asks, Stay keeps it, leaving drops it", async () => {
    const kurta = Number(sqlite("SELECT id FROM styles WHERE code = 'EK-02'"));
    const other = (await made("POST", "/marketing/campaigns", { season_id: seasonId, style_id: kurta, name: "Kurta drop", actor_id: ceoId })).campaign.id;
    const nameShows = (name) => page.waitForFunction((wanted) => document.querySelector("input.campaign-name")?.value === wanted, name);
    const checklistOf = (id) => sqlite(`SELECT checklist_json FROM marketing_campaigns WHERE id = ${id}`);
    const stored = [checklistOf(campaignId), checklistOf(other)];
    // The screen reads the new campaign with the season's list.
    await page.reload();
    await sidebar("Marketing").click();
    await page.locator("#marketing-campaign").selectOption(String(campaignId));
    await visible(items().first());
    const input = page.getByPlaceholder("Add your own checklist item");
    await input.fill("Press the garments");
    await page.locator("#marketing-campaign").selectOption(String(other));
    await visible(question().getByText("Your edits in the new checklist item are not saved — leaving now drops them."));
    await question().getByRole("button", { name: "Stay", exact: true }).click();
    await question().waitFor({ state: "detached" });
    assert(Number(await page.locator("#marketing-campaign").inputValue()) === campaignId, "Stay left the campaign");
    assert((await input.inputValue()) === "Press the garments", "Stay lost the typed item");
    // Typed with the name, both are named.
    await page.getByLabel("Campaign name", { exact: true }).fill("Eid drop — typed");
    await page.locator("#marketing-campaign").selectOption(String(other));
    await visible(question().getByText("Your edits in the campaign name and the new checklist item are not saved — leaving now drops them."));
    await question().getByRole("button", { name: "Leave without saving", exact: true }).click();
    await nameShows("Kurta drop");
    assert((await input.inputValue()) === "", `the other campaign opens with the item typed before: ${await input.inputValue()}`);
    assert(await button("+ Add item").isDisabled(), "+ Add item is on with nothing typed");
    assert(checklistOf(campaignId) === stored[0] && checklistOf(other) === stored[1], `the typed item was filed: ${checklistOf(campaignId)} ${checklistOf(other)}`);
    // An item typed on the other campaign is that campaign's.
    await input.fill("Kurta hang tags");
    await button("+ Add item").click();
    await visible(items().filter({ hasText: "Kurta hang tags" }));
    assert(JSON.parse(checklistOf(other)).at(-1).label === "Kurta hang tags", `its checklist is ${checklistOf(other)}`);
    assert(checklistOf(campaignId) === stored[0], `the first campaign's checklist is ${checklistOf(campaignId)}`);
    // Nothing typed: back without a question.
    await page.locator("#marketing-campaign").selectOption(String(campaignId));
    await nameShows("Eid drop");
    assert((await question().count()) === 0, "a question asked with nothing typed");
  });

  await step("a copy is typed and saved; Approve waits for the save and signs off the saved words", async () => {
    await editor("fb").fill("Eid drop is here.");
    assert(await cardButton("fb", "Approve").isDisabled(), "Approve is on while the words are unsaved");
    await visible(card("fb").getByText("Save the copy first — Approve signs off the saved text."));
    await cardButton("fb", "Save copy").click();
    await visible(text("Facebook Ad / Post copy saved."));
    assert(!(await cardButton("fb", "Approve").isDisabled()), "Approve stays off after the save");
    assert(await cardButton("fb", "Save copy").isDisabled(), "Save stays on after the save");
    // More words typed: Approve waits again, the stored words are the saved ones.
    await editor("fb").fill("Eid drop is here. Order by Friday.");
    assert(await cardButton("fb", "Approve").isDisabled(), "Approve is on again while the words are unsaved");
    await cardButton("fb", "Save copy").click();
    await visible(card("fb").getByText("Draft — not approved yet."));
    assert(await cardButton("fb", "Mark as posted").isDisabled(), "a draft can be marked posted");
    await cardButton("fb", "Approve").click();
    await visible(text("Facebook Ad / Post copy approved."));
    const row = () =>
      sqlite(
        `SELECT c.text, c.status, c.approved_by_user_id, coalesce(c.posted_by_user_id, '-') FROM marketing_copies c ` +
          `JOIN marketing_channels ch ON ch.id = c.channel_id WHERE c.campaign_id = ${campaignId} AND ch.key = 'fb'`,
      );
    assert(row() === `Eid drop is here. Order by Friday.|approved|${ceoId}|-`, `the copy is stored as ${row()}`);
    await visible(card("fb").getByText("— editing the text returns it to draft."));
    await visible(page.locator(".plan-ready li", { hasText: "Facebook Ad / Post — “Eid drop is here. Order by Friday.”" }));
  });

  await step("the approved copy is marked posted: read-only, no image controls, in the posted list", async () => {
    await cardButton("fb", "Mark as posted").click();
    await visible(text("Marked posted on Facebook Ad / Post — recorded with your name and the time."));
    await visible(card("fb").getByText("Marked posted — the text is the record of what went out."));
    await visible(card("fb").getByText("Posted — recorded "));
    assert((await editor("fb").getAttribute("readonly")) !== null, "a posted copy can be edited");
    for (const name of ["Save copy", "Approve", "Mark as posted", "✦ Generate (planned)"])
      assert(await cardButton("fb", name).isDisabled(), `${name} is on for a posted copy`);
    assert((await card("fb").getByRole("button", { name: "Generate image (Varodi Vezi)" }).count()) === 0, "image controls show on a posted copy");
    assert(
      sqlite(`SELECT count(*) FROM marketing_copies WHERE campaign_id = ${campaignId} AND posted_at IS NOT NULL AND posted_by_user_id = ${ceoId}`) === "1",
      "the posting is not recorded with the CEO",
    );
    await visible(page.locator(".plan-posted li", { hasText: "Facebook Ad / Post — marked posted " }));
    await visible(text("Nothing approved and waiting."));
  });

  await step("markup in a copy text and in the posting plan stays text", async () => {
    await editor("ig").fill(`Eid ${MARKUP}\nline two`);
    await cardButton("ig", "Save copy").click();
    await visible(text("Instagram Caption copy saved."));
    await cardButton("ig", "Approve").click();
    await visible(page.locator(".plan-ready li", { hasText: MARKUP }));
    assert((await editor("ig").inputValue()) === `Eid ${MARKUP}\nline two`, "the editor changed the text");
    const entry = await page.locator(".plan-ready li").first().innerText();
    assert(entry === `Instagram Caption — “Eid ${MARKUP}\nline two”`, `the plan reads ${JSON.stringify(entry)}`);
    assert((await page.locator(".marketing-screen b:text-is('bold'), .marketing-screen img[src='x']").count()) === 0, "a copy text became markup");
    assert((await page.evaluate(() => window.__ranMarkup)) === undefined, "a copy text ran as script");
  });

  await step("an SMS over its 160 characters shows the count in the danger colour", async () => {
    await editor("sms").fill("x".repeat(170));
    await cardButton("sms", "Save copy").click();
    const pill = card("sms").locator(".pill", { hasText: "170/160 — over the limit" });
    await visible(pill);
    const colour = await pill.evaluate((element) => getComputedStyle(element).color);
    assert(colour === "rgb(179, 64, 42)", `the pill is drawn in ${colour}`);
    assert((await card("daraz").locator(".pill").count()) === 0, "a channel without a limit shows a pill");
  });

  await step("words the engine sent after the card was read refuse Approve; the card shows them with their Approve", async () => {
    const row = () =>
      sqlite(
        `SELECT c.text, c.status, coalesce(c.approved_by_user_id, '-') FROM marketing_copies c ` +
          `JOIN marketing_channels ch ON ch.id = c.channel_id WHERE c.campaign_id = ${campaignId} AND ch.key = 'sms'`,
      );
    const approvals = () => sqlite("SELECT count(*) FROM audit_log WHERE action = 'marketing.copy.approve'");
    const before = approvals();
    const shown = await editor("sms").inputValue();
    // Drafted and finished elsewhere: the screen has not read the copy since.
    const job = (await made("POST", `/marketing/campaigns/${campaignId}/copies/sms/generate`, { actor_id: ceoId })).copy.gen_job_id;
    const NEW = "Eid Panjabi — in the showroom from the 20th.";
    recordOutcome(job, "done", { text: NEW });
    assert((await editor("sms").inputValue()) === shown, "the card read the new words by itself");
    await cardButton("sms", "Approve").click();
    await visible(text("conflict: new words came from the Vodururu Zaze (LMR·L1) since this copy was shown — read them first: they wait as a draft"));
    await page.waitForFunction((words) => document.querySelector('.copy-card[data-channel="sms"] textarea')?.value === words, NEW);
    assert(row() === `${NEW}|draft|-`, `after the refusal the copy is ${row()}`);
    assert(approvals() === before, "the refused approval left an audit row");
    await dismiss("error");
    await cardButton("sms", "Approve").click();
    await visible(text("SMS — 160 characters copy approved."));
    assert(row() === `${NEW}|approved|${ceoId}`, `the approved copy is ${row()}`);
  });

  await step("Generate image needs the Studio's save folder and creates no job without it", async () => {
    const before = newestJob();
    await cardButton("daraz", "Generate image (Varodi Vezi)").click();
    await visible(text("Design images are generated in AI Studio, and Studio has no save folder yet."));
    assert(newestJob() === before, "a job was created without a save folder");
    await dismiss("error");
  });

  let darazJob = 0;
  await step("pictures are asked for on accepted canvases, the channel's size kept beside them", async () => {
    await page.evaluate((folder) => localStorage.setItem("lmr.studio.outputDir", `${folder}/`), generations);
    for (const [key, canvas, hint] of [
      ["daraz", [512, 512], { width: 1000, height: 1000 }],
      ["poster", [512, 512], { width: 1240, height: 1754 }],
      ["custom", [1024, 640], { width: 1200, height: 628 }],
    ]) {
      if (key === "custom") {
        await page.getByPlaceholder("Add a channel — e.g. TikTok, WhatsApp Broadcast").fill("TikTok");
        await button("+ Add channel").click();
        await visible(text("Channel added."));
      }
      const channel = key === "custom" ? sqlite("SELECT key FROM marketing_channels WHERE name = 'TikTok'") : key;
      // One file name a second: the next picture waits for the next second.
      await sleep(1100);
      await cardButton(channel, "Generate image (Varodi Vezi)").click();
      const status = page.locator(".status-card", { hasText: "queued — the Varodi Vezi (LMR·D1) runs it like any Studio job." });
      await visible(status);
      const job = await jobOf(newestJob());
      assert((await status.innerText()).startsWith(`Design job ${job.id} queued`), "the status names another job");
      await dismiss("status");
      assert(job.status === "queued" && job.kind === "design" && job.core === "LMR·D1", `job ${job.id} reads ${job.status}`);
      const payload = job.payload;
      assert(payload.width === canvas[0] && payload.height === canvas[1], `${key} asked for ${payload.width}x${payload.height}`);
      const kept = payload.image_hint;
      assert(kept.width === hint.width && kept.height === hint.height, `${key} keeps ${JSON.stringify(kept)}`);
      assert(payload.marketing.campaign_id === campaignId && payload.marketing.channel_key === channel, `${key} names another copy`);
      assert(path.dirname(payload.output_path) === generations && payload.garment === "tshirt", `${key} writes to ${payload.output_path}`);
      await visible(card(channel).locator(`.image-job[data-job="${job.id}"]`, { hasText: `Design job ${job.id} — Queued` }));
      if (key === "daraz") darazJob = job.id;
    }
  });

  await step("the screen re-reads while a picture is under way and stops once all are done", async () => {
    const shown = (id, word) => visible(page.locator(`.image-job[data-job="${id}"]`, { hasText: `Design job ${id} — ${word}` }));
    // While the pictures wait, the view is read again 2.5 s after each answer.
    const from = viewReadTimes.length;
    await sleep(8000);
    const gaps = viewReadTimes.slice(from).map((at, i, all) => (i ? at - all[i - 1] : null)).slice(1);
    assert(gaps.length >= 1 && gaps.every((gap) => gap >= 2400 && gap < 5000), `the view was read again after ${gaps.join(", ")} ms`);
    recordOutcome(darazJob, "running", null);
    await shown(darazJob, "Generating…");
    for (let id = darazJob; id <= newestJob(); id++) {
      const { payload } = await jobOf(id);
      writeFileSync(payload.output_path, picture);
      recordOutcome(id, "done", { status: "done", output: payload.output_path, width: payload.width, height: payload.height, seed: 27, steps: 15 });
    }
    await shown(newestJob(), "Done");
    await shown(darazJob, "Done");
    // One more read may be under way; after it, none for well past 2.5 s.
    await sleep(3000);
    const settled = viewReads;
    await sleep(6000);
    assert(viewReads === settled, `the view was read ${viewReads - settled} more times with nothing under way`);
  });

  await step("a finished design is attached to the copy and detached again", async () => {
    const chooser = card("daraz").getByLabel("Finished Studio designs");
    await chooser.selectOption(String(darazJob));
    const label = await chooser.locator("option:checked").innerText();
    assert(label === `#${darazJob} — Eid Panjabi — marketing image for Daraz Descript`, `the design reads ${label}`);
    await cardButton("daraz", "Attach").click();
    await visible(text("Design attached to this copy."));
    await visible(card("daraz").getByText("Attached design: "));
    const asset = sqlite(
      `SELECT a.path FROM marketing_copies c JOIN marketing_channels ch ON ch.id = c.channel_id JOIN assets a ON a.id = c.image_asset_id ` +
        `WHERE c.campaign_id = ${campaignId} AND ch.key = 'daraz'`,
    );
    assert(path.dirname(asset) === generations, `the copy's picture is ${asset}`);
    await fullShot(page, path.join(shots, "marketing-campaign.png"));
    await cardButton("daraz", "Detach").click();
    await visible(text("Image detached."));
    assert((await cardButton("daraz", "Detach").count()) === 0, "Detach shows without a picture");
  });

  await step("the open campaign fits a 1024 px window, and its copies stand in one column at 820 px", async () => {
    await page.setViewportSize({ width: 1024, height: 768 });
    const faults = await page.evaluate(`(() => {${OVERFLOW_SCRIPT}})()`);
    await fullShot(page, path.join(shots, "marketing-narrow.png"));
    assert(faults.length === 0, `at 1024 px:\n${faults.join("\n")}`);
    const columns = () => page.locator(".copy-grid").evaluate((grid) => getComputedStyle(grid).gridTemplateColumns.split(" ").length);
    assert((await columns()) === 2, "the copies do not stand in two columns");
    await page.setViewportSize({ width: 820, height: 768 });
    assert((await columns()) === 1, "the copies keep two columns in a narrow window");
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  await step("a drafted copy and a failed draft are followed by the screen's re-reads", async () => {
    const drafted = (await made("POST", `/marketing/campaigns/${campaignId}/copies/poster/generate`, { actor_id: ceoId })).copy.gen_job_id;
    const failing = (await made("POST", `/marketing/campaigns/${campaignId}/copies/daraz/generate`, { actor_id: ceoId })).copy.gen_job_id;
    // The campaign saved brings the view with both drafts queued.
    await button("Save").click();
    await visible(card("poster").getByText(`Generation queued — Vodururu Zaze job ${drafted} is in the queue.`));
    recordOutcome(drafted, "done", { text: "Eid drop — the poster line\n" });
    recordOutcome(failing, "failed", { error: { code: "engine_error", message: MARKUP } });
    await page.waitForFunction(() => document.querySelector('.copy-card[data-channel="poster"] textarea')?.value === "Eid drop — the poster line\n");
    await visible(card("daraz").getByText("Generation failed (engine_error)"));
    await visible(card("daraz").getByText(`${MARKUP} The copy above is unchanged.`));
    await visible(card("poster").getByText("Last fact pack: Eid Panjabi · no fabric facts on the pack BOM · price ৳2,500 · showroom 2027-01-20"));
    assert((await page.locator(".marketing-screen b:text-is('bold'), .marketing-screen img[src='x']").count()) === 0, "an engine text became markup");
    assert((await page.evaluate(() => window.__ranMarkup)) === undefined, "an engine text ran as script");
  });

  await step("a template is added and rendered with the fill-in style and the brand name", async () => {
    await page.getByLabel("Brand name").fill("Meghna Wear");
    await page.getByLabel("Style for fill-ins").selectOption(String(styleId));
    await page.getByPlaceholder("New template — e.g. Courier delay apology").fill("Launch note");
    await page.getByPlaceholder("Template text with {style} {price} {brand} {date}").fill("{style} at {price} from {brand} — {date} {other}");
    await button("+ Add template").click();
    await visible(text("Template added."));
    const id = Number(sqlite("SELECT id FROM message_templates WHERE name = 'Launch note'"));
    const row = page.locator(`.template-row[data-template="${id}"]`);
    await row.getByRole("button", { name: "Render ready message" }).click();
    const core = (await made("POST", `/message-templates/${id}/render`, { style_id: styleId, brand_name: "Meghna Wear" })).rendered;
    assert(core.startsWith("Eid Panjabi at 2,500 from Meghna Wear — ") && core.endsWith(" {other}"), `the core renders ${core}`);
    await visible(row.locator(".rendered-message", { hasText: core }));
    assert((await row.locator(".rendered-message").innerText()) === core, "the page shows another message");
    assert((await page.evaluate(() => localStorage.getItem("lmr.sales.brandName"))) === "Meghna Wear", "the brand name is not remembered");
    await fullShot(page, path.join(shots, "marketing-templates.png"));
  });

  await step("leaving the campaign or the screen with unsaved copy asks first; Stay keeps the words", async () => {
    // A second season to move to, read by the screen once it opens again.
    const spare = await season("Spring 2028", "2028-03-01");
    await page.reload();
    await sidebar("Marketing").click();
    await page.getByLabel("Season", { exact: true }).selectOption(String(seasonId));
    await page.locator("#marketing-campaign").selectOption(String(campaignId));
    await visible(card("daraz"));
    const words = "Unsaved words for Daraz";
    const name = await card("daraz").locator("h3").innerText();
    const other = await card("sms").locator("h3").innerText();
    await editor("daraz").fill(words);
    await editor("sms").fill("Unsaved SMS");
    // The copies are named in screen order.
    const keys = await page.locator(".copy-card").evaluateAll((cards) => cards.map((card) => card.dataset.channel));
    const named = keys.indexOf("sms") < keys.indexOf("daraz") ? [other, name] : [name, other];
    const asking = `Your edits in the ${named[0]} copy and the ${named[1]} copy are not saved — leaving now drops them.`;
    const campaigns = sqlite("SELECT count(*) FROM marketing_campaigns");
    const leaves = [
      ["no campaign chosen", () => page.locator("#marketing-campaign").selectOption("")],
      ["another season", () => page.getByLabel("Season", { exact: true }).selectOption(String(spare))],
      ["a new campaign", () => button("New campaign").click()],
      ["another screen", () => sidebar("Dashboard").click()],
    ];
    for (const [what, leave] of leaves) {
      await leave();
      await visible(page.getByRole("alertdialog").getByText(asking));
      await page.getByRole("alertdialog").getByRole("button", { name: "Stay", exact: true }).click();
      await page.getByRole("alertdialog").waitFor({ state: "detached" });
      assert((await editor("daraz").inputValue()) === words, `the typed copy is gone after Stay on ${what}`);
      assert(Number(await page.locator("#marketing-campaign").inputValue()) === campaignId, `the campaign was left on ${what}`);
    }
    assert(sqlite("SELECT count(*) FROM marketing_campaigns") === campaigns, "a campaign was created after Stay");
    await visible(page.getByRole("heading", { name: "Marketing", exact: true }));
    // The SMS copy saved, only Daraz's is asked about; a yes leaves.
    await cardButton("sms", "Save copy").click();
    await visible(text(`${other} copy saved.`));
    await sidebar("Dashboard").click();
    await visible(page.getByRole("alertdialog").getByText(`Your edits in the ${name} copy are not saved — leaving now drops them.`));
    await page.getByRole("alertdialog").getByRole("button", { name: "Leave without saving", exact: true }).click();
    await visible(page.getByRole("heading", { name: "Dashboard", exact: true }));
    assert(
      sqlite(`SELECT count(*) FROM marketing_copies WHERE campaign_id = ${campaignId} AND text = '${words}'`) === "0",
      "the unsaved copy was stored",
    );
  });

  await step("a season without styles offers no campaign, and changing season clears the open one", async () => {
    const bare = await season("Winter 2027", "2027-11-01");
    await page.reload();
    await sidebar("Marketing").click();
    await page.getByLabel("Season", { exact: true }).selectOption(String(seasonId));
    await page.locator("#marketing-campaign").selectOption(String(campaignId));
    await visible(card("fb"));
    await page.getByLabel("Season", { exact: true }).selectOption(String(bare));
    await card("fb").waitFor({ state: "detached" });
    const campaigns = sqlite("SELECT count(*) FROM marketing_campaigns");
    await button("New campaign").click();
    await visible(text("Pick a style for the campaign first."));
    assert(sqlite("SELECT count(*) FROM marketing_campaigns") === campaigns, "a campaign was created without a style");
  });

  await step("with the module switched off the screen says so, and a refused save keeps the words", async () => {
    await made("POST", "/modules/marketing/toggle", { off: true, actor_id: ceoId });
    await page.reload();
    await sidebar("Marketing").click();
    await visible(text("Marketing is switched off for this workspace."));
    await page.getByLabel("Season", { exact: true }).selectOption(String(seasonId));
    await page.locator("#marketing-campaign").selectOption(String(campaignId));
    await editor("daraz").fill("Words kept through a refusal");
    await cardButton("daraz", "Save copy").click();
    // The refusal names the module as the screens do, not by its key.
    await visible(page.locator(".error-card .error").getByText(/^Marketing is switched off for this workspace\. /));
    assert((await editor("daraz").inputValue()) === "Words kept through a refusal", "the refused words were lost");
    assert(!(await cardButton("daraz", "Save copy").isDisabled()), "a refused save is not offered again");
    await made("POST", "/modules/marketing/toggle", { off: false, actor_id: ceoId });
  });

  await step("the page raised no errors", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  lock.close();
  await close();
}
process.exit(finish());
