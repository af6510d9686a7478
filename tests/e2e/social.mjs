// Social media in a real browser: Debian's Chromium driven by Playwright
// against loomaris-devserver on a temporary workspace, with the page's clock
// fixed in 2030 so the calendar opens on a year of the test's choosing.
// A built-in day's post is generated (the development server runs no engine:
// the job's words are written into the database as the job worker records
// them, and the screen's 2.5 s re-read brings them in), edited (Approve waits
// while the words are unsaved), saved, refused to a Marketer and approved by
// the CEO, scheduled inside and outside the 7-day rule, sent back to draft,
// refused while the engine's words that came in after the read are unseen
// (then shown with their Approve), and marked posted; a custom day is added in another year and removed; the
// due card records posts of any year; a finished design is attached and
// removed; markup in the day's name, the post's words and an engine error
// stays text. Each step is read back from the database.
//
//   node social.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import { writeFileSync, mkdirSync } from "node:fs";
import path from "node:path";
import { assert, flowTools, fullShot, openFlow, stepRunner, workspaceJobs } from "./harness.mjs";

const { workspace, base, shots, page, pageErrors, close } = await openFlow("social");
const { made, ceo, text, visible, button, sidebar, sqlite } = flowTools(page, workspace);
const { recordOutcome } = workspaceJobs(path.join(workspace, "loomaris.db"));
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "social-failed.png")));
const shot = (name) => fullShot(page, path.join(shots, `${name}.png`));

const YEAR = 2030;
const MARKUP = "<b>bold</b><img src=x onerror=alert(1)>";
// Reads of the calendar, by year asked for.
const calendarReads = [];
page.on("request", (request) => {
  const match = /\/api\/v1\/social\/days\?year=(\d+)$/.exec(request.url());
  if (match && request.method() === "GET") calendarReads.push({ year: Number(match[1]), at: Date.now() });
});
const card = (name) => page.locator(".day-card").filter({ has: page.getByRole("heading", { name, exact: true }) });
const postRow = (dayId, year = YEAR) =>
  sqlite(`SELECT status || '|' || coalesce(text, '') || '|' || coalesce(approved_by_user_id, '-') || '|' ||
    coalesce(scheduled_for, '-') || '|' || coalesce(posted_at IS NOT NULL, 0) FROM social_posts WHERE day_id = ${dayId} AND year = ${year}`);
const dismissAll = async () => {
  for (const dismiss of await page.getByRole("button", { name: "Dismiss" }).all()) await dismiss.click();
};
const chooseActor = (id) => page.getByLabel("Acting as").selectOption(id === null ? "" : String(id));
const shift = (date, days) => {
  const moved = new Date(`${date}T00:00:00Z`);
  moved.setUTCDate(moved.getUTCDate() + days);
  return moved.toISOString().slice(0, 10);
};

let ceoId = 0;
let marketerId = 0;
let day = null;
let today = "";
let dayCount = 0;

try {
  await step("the screen opens on the fixed year with the acting user, the year arrows and the secured count", async () => {
    await page.clock.setFixedTime(new Date(`${YEAR}-01-15T10:00:00`));
    await page.goto(base);
    ceoId = await ceo();
    marketerId = (await made("POST", "/users", { username: "mina", role: "Marketer", password: "marketer-pass-1", must_change: false, actor_id: ceoId })).id;
    const calendar = await made("GET", `/social/days?year=${YEAR}`);
    today = calendar.today;
    dayCount = calendar.days.length;
    // A built-in day well inside the year: ten days before it are still in it.
    day = calendar.days.find((one) => !one.custom && one.date >= `${YEAR}-03-01` && one.date <= `${YEAR}-11-30`);
    assert(day, "no built-in day between March and November");
    // The day's words come from the engine before the screen is opened.
    const generated = await made("POST", `/social/posts/${day.id}/generate`, { year: YEAR, purpose: "text", actor_id: marketerId });
    assert(generated.post.gen_state === "queued", `the generation is ${generated.post.gen_state}`);

    await sidebar("Social Media").click();
    await visible(page.getByRole("heading", { name: "Social Media — the year, planned", exact: true }));
    await visible(text("You draft, you approve, you post"));
    await visible(page.locator(".year-shown", { hasText: String(YEAR) }));
    await visible(text(`0 / ${calendar.days.length} days secured`));
    assert((await page.locator(".day-card").count()) === calendar.days.length, "a card per day is not shown");
    assert((await card(day.name).locator(".tag").first().textContent()) === day.date_display, "the day's date tag differs");
    // A day without a post this year: empty editors and no moves to make.
    const fresh = card(calendar.days.find((one) => one.id !== day.id).name);
    assert((await fresh.locator("textarea").first().inputValue()) === "", "a day without a post shows words");
    assert((await fresh.locator(".post-actions").count()) === 0, "a day without a post offers moves");
    assert((await fresh.getByText("Write the post text and save it as a draft").count()) === 0, "a day without a post shows the idea hint");
    await chooseActor(marketerId);
  });

  await step("while the engine works the calendar is read every 2.5 s, and its words arrive on the card", async () => {
    const post = card(day.name);
    await visible(post.getByText("The Vodururu Zaze is on it — this card refreshes itself."));
    const jobId = Number(sqlite(`SELECT gen_job_id FROM social_posts WHERE day_id = ${day.id} AND year = ${YEAR}`));
    // Three reads of the shown year in a row: two gaps of 2.5 s and the time
    // a read takes (generous, the suites run side by side).
    const before = calendarReads.length;
    const rereads = () => calendarReads.slice(before).filter((read) => read.year === YEAR);
    const deadline = Date.now() + 15000;
    while (rereads().length < 3 && Date.now() < deadline) await page.waitForTimeout(100);
    const [first, second, third] = rereads();
    assert(third, `${rereads().length} re-reads in 15 s`);
    for (const gap of [second.at - first.at, third.at - second.at]) {
      assert(gap >= 2400 && gap < 6000, `the re-reads came ${gap} ms apart`);
    }
    recordOutcome(jobId, "done", { status: "done", text: "Eid greetings from the studio" });
    await page.waitForFunction(
      (name) => [...document.querySelectorAll(".day-card")].find((c) => c.querySelector("h3")?.textContent === name)
        ?.querySelector("textarea[aria-label^='Post text']")?.value === "Eid greetings from the studio",
      day.name,
    );
    await visible(post.locator(".tag", { hasText: "DRAFT" }));
    assert((await post.getByText("The Vodururu Zaze is on it").count()) === 0, "the card still says the engine is on it");
    // No post waits for the engine now: the re-reads stop.
    const settled = calendarReads.length;
    await page.waitForTimeout(3200);
    assert(calendarReads.length === settled, "the calendar is still read again without a generation");
    assert(postRow(day.id) === "draft|Eid greetings from the studio|-|-|0", `the post is ${postRow(day.id)}`);
  });

  await step("Approve waits while the card holds unsaved words; the saved draft keeps markup as text", async () => {
    const post = card(day.name);
    const words = `Eid Mubarak ${MARKUP}\nSecond line`;
    await post.getByLabel(`Post text for ${day.name}`).fill(words);
    await post.getByLabel(`Platform note for ${day.name}`).fill("brand FB page");
    assert(await post.getByRole("button", { name: "Approve", exact: true }).isDisabled(), "Approve acts on words not saved");
    await visible(post.getByText("Save the draft first — Approve signs off the saved text."));
    await post.getByRole("button", { name: "Save draft", exact: true }).click();
    await visible(text(`Saved the ${day.name} post.`));
    // The card follows the stored post once the calendar is read again.
    await post.getByRole("button", { name: "Approve", exact: true }).and(page.locator(":enabled")).waitFor();
    assert((await post.getByText("Save the draft first").count()) === 0, "the save-first hint stays after the save");
    assert(sqlite(`SELECT text FROM social_posts WHERE day_id = ${day.id} AND year = ${YEAR}`) === words, "the stored words differ");
    assert(sqlite(`SELECT platform_label FROM social_posts WHERE day_id = ${day.id} AND year = ${YEAR}`) === "brand FB page", "the note differs");
    assert((await post.getByLabel(`Post text for ${day.name}`).inputValue()) === words, "the editor lost the saved words");
    assert((await page.locator(".social-screen img[src='x'], .day-card b:has-text('bold')").count()) === 0, "markup became elements");
  });

  await step("a Marketer's approval is refused in the core's words; the CEO approves", async () => {
    const post = card(day.name);
    await dismissAll();
    await post.getByRole("button", { name: "Approve", exact: true }).click();
    await visible(text("mina (Marketer) cannot approve social posts — approval is CEO and Project Manager work"));
    assert(postRow(day.id).startsWith("draft|"), "the refused approval changed the post");
    await chooseActor(ceoId);
    await post.getByRole("button", { name: "Approve", exact: true }).click();
    await visible(text(`${day.name} post approved.`));
    await visible(post.locator(".tag", { hasText: "APPROVED" }));
    assert(postRow(day.id).split("|")[2] === String(ceoId), `approved by ${postRow(day.id)}`);
  });

  await step("scheduling needs a date, warns inside the 7-day rule, and back to draft undoes it", async () => {
    const post = card(day.name);
    const planned = post.getByLabel(`Date you plan to post ${day.name}`);
    assert((await planned.inputValue()) === day.date, `the planned date starts at ${await planned.inputValue()}`);
    await planned.fill("");
    await post.getByRole("button", { name: "Schedule", exact: true }).click();
    await visible(text("Pick the date you plan to post it first."));
    assert(postRow(day.id).startsWith("approved|"), "a schedule without a date was sent");
    await planned.fill(day.date);
    await post.getByRole("button", { name: "Schedule", exact: true }).click();
    await visible(text(`Scheduled — note: this is inside the 7-day house rule for ${day.name}.`));
    await visible(post.getByText("⚠ Inside the 7-day house rule"));
    await visible(post.getByText(`Planned for ${day.date} — post it on the platform yourself, then record it:`));
    await visible(text(`1 / ${dayCount} days secured`));
    await post.getByRole("button", { name: "Back to draft", exact: true }).click();
    await visible(text(`${day.name} post is a draft again.`));
    assert(postRow(day.id).startsWith("draft|") && postRow(day.id).includes("|-|-|"), `back to draft left ${postRow(day.id)}`);
  });

  await step("words the engine sent after the card was read refuse Approve; the card shows them with their Approve", async () => {
    const post = card(day.name);
    const shown = await post.getByLabel(`Post text for ${day.name}`).inputValue();
    const approvals = () => sqlite("SELECT count(*) FROM audit_log WHERE action = 'social.post.approve'");
    const before = approvals();
    // Drafted and finished elsewhere: the screen has not read the post since.
    const job = (await made("POST", `/social/posts/${day.id}/generate`, { year: YEAR, purpose: "text", actor_id: ceoId })).post.gen_job_id;
    const NEW = "Eid Mubarak — the new line is in.";
    recordOutcome(job, "done", { status: "done", text: NEW });
    assert((await post.getByLabel(`Post text for ${day.name}`).inputValue()) === shown, "the card read the new words by itself");
    await post.getByRole("button", { name: "Approve", exact: true }).click();
    await visible(text("conflict: new words came from the Vodururu Zaze (LMR·L1) since this post was shown — read them first: they wait as a draft"));
    await page.waitForFunction(
      ([name, words]) => [...document.querySelectorAll(".day-card")].find((c) => c.querySelector("h3")?.textContent === name)
        ?.querySelector("textarea[aria-label^='Post text']")?.value === words,
      [day.name, NEW],
    );
    assert(postRow(day.id) === `draft|${NEW}|-|-|0`, `after the refusal the post is ${postRow(day.id)}`);
    assert(approvals() === before, "the refused approval left an audit row");
    await post.getByRole("button", { name: "Approve", exact: true }).click();
    await visible(text(`${day.name} post approved.`));
    assert(postRow(day.id) === `approved|${NEW}|${ceoId}|-|0`, `the approved post is ${postRow(day.id)}`);
    // Back to where the next step starts.
    await post.getByRole("button", { name: "Back to draft", exact: true }).click();
    await visible(text(`${day.name} post is a draft again.`));
  });

  await step("approved again, scheduled ten days ahead and marked posted, the card becomes the record", async () => {
    const post = card(day.name);
    await post.getByRole("button", { name: "Approve", exact: true }).click();
    await visible(post.locator(".tag", { hasText: "APPROVED" }));
    const early = shift(day.date, -10);
    await post.getByLabel(`Date you plan to post ${day.name}`).fill(early);
    await post.getByRole("button", { name: "Schedule", exact: true }).click();
    await visible(text(`Scheduled for ${early}. The app will remind you on the day.`));
    assert(postRow(day.id).split("|")[3] === early, `scheduled for ${postRow(day.id)}`);
    await post.getByRole("button", { name: "Mark as posted", exact: true }).click();
    await visible(text("Marked posted — recorded as posted by you, on the platform."));
    await visible(post.locator(".tag", { hasText: "POSTED" }));
    await visible(post.getByText(/^Marked posted on \d{4}-\d\d-\d\d — this is the record of what went out/));
    for (const label of [`Idea for ${day.name}`, `Post text for ${day.name}`, `Platform note for ${day.name}`]) {
      assert(await post.getByLabel(label).evaluate((el) => el.readOnly), `${label} can still be edited`);
    }
    assert(await post.getByRole("button", { name: "Save draft", exact: true }).isDisabled(), "a posted post can be saved");
    assert(postRow(day.id).endsWith("|1"), `the post is ${postRow(day.id)}`);
    await shot("social-calendar");
  });

  await step("a custom day with markup in its name joins another year's calendar and is removed", async () => {
    await dismissAll();
    await button("✦ Create day & add to calendar").click();
    await visible(text("Name the special day first."));
    await page.getByLabel("Day name", { exact: true }).fill(`Anniversary ${MARKUP}`);
    await button("✦ Create day & add to calendar").click();
    await visible(text("Pick the day's date first."));
    assert(sqlite("SELECT count(*) FROM social_days WHERE custom = 1") === "0", "a day was sent without its date");
    await page.getByLabel("Date", { exact: true }).fill(`${YEAR + 1}-03-20`);
    await page.getByLabel("Your prompt", { exact: true }).fill("  thank-you tone  ");
    await button("✦ Create day & add to calendar").click();
    await visible(text("Day added to the calendar."));
    await visible(page.locator(".year-shown", { hasText: String(YEAR + 1) }));
    const name = `Anniversary ${MARKUP}`;
    const custom = card(name);
    await visible(custom);
    assert((await page.getByLabel("Day name", { exact: true }).inputValue()) === "", "the form kept the name");
    assert(sqlite("SELECT name || '|' || custom_date || '|' || prompt FROM social_days WHERE custom = 1") === `${name}|${YEAR + 1}-03-20|thank-you tone`, "the stored day differs");
    assert((await page.locator(".social-screen img[src='x'], .day-card h3 b").count()) === 0, "the day's name became markup");
    // A built-in day has no remove button; the custom one has.
    assert((await page.locator(".day-card .day-remove").count()) === 1, "more than the custom day can be removed");
    await custom.getByRole("button", { name: "✕" }).click();
    await visible(text(`${name} removed.`));
    assert(sqlite("SELECT count(*) FROM social_days WHERE custom = 1") === "0", "the day is still stored");
    await page.getByRole("button", { name: `← ${YEAR}`, exact: true }).click();
    await visible(page.locator(".year-shown", { hasText: String(YEAR) }));
    await visible(card(day.name).locator(".tag", { hasText: "POSTED" }));
    assert(calendarReads.some((read) => read.year === YEAR + 1), "the other year was never read");
  });

  await step("the due card lists posts of any year due today or overdue and records them posted", async () => {
    const calendar = await made("GET", `/social/days?year=${YEAR}`);
    // Days on the same date every year, so the year before has them too.
    const [dueToday, overdue] = calendar.days.filter((one) => one.id !== day.id && !one.custom && one.month !== null);
    // The overdue post belongs to the year before the one shown.
    for (const [target, year, when] of [
      [dueToday, YEAR, today],
      [overdue, YEAR - 1, shift(today, -3)],
    ]) {
      await made("PUT", `/social/posts/${target.id}`, { year, text: `Words for ${target.name}`, actor_id: ceoId });
      await made("POST", `/social/posts/${target.id}/approve`, { year, actor_id: ceoId });
      await made("POST", `/social/posts/${target.id}/schedule`, { year, scheduled_for: when, actor_id: ceoId });
    }
    await page.getByRole("button", { name: `${YEAR + 1} →`, exact: true }).click();
    await page.getByRole("button", { name: `← ${YEAR}`, exact: true }).click();
    const due = page.getByRole("region", { name: "Due — post it" });
    await visible(due.getByText(`${dueToday.name} — scheduled for ${today} — due today. Post it on the platform, then record it here.`));
    await visible(due.getByText(`${overdue.name} — scheduled for ${shift(today, -3)} — overdue.`));
    await visible(card(dueToday.name).getByText("Due today — post it on the platform, then mark it posted below."));
    await shot("social-due");
    await due.locator(".due-row", { hasText: overdue.name }).getByRole("button", { name: "Mark as posted" }).click();
    await visible(text("Marked posted — recorded as posted by you, on the platform."));
    await page.waitForFunction((name) => ![...document.querySelectorAll(".due-row")].some((row) => row.textContent.includes(name)), overdue.name);
    assert(postRow(overdue.id, YEAR - 1).endsWith("|1"), `the overdue post is ${postRow(overdue.id, YEAR - 1)}`);
    assert(postRow(overdue.id, YEAR) === "", "marking from the due card touched the shown year's post");
  });

  await step("a finished design is attached at once and removed; a failed generation shows its error as text", async () => {
    const target = (await made("GET", `/social/days?year=${YEAR}`)).days.find((one) => one.post.status === "idea" && !one.custom);
    const post = card(target.name);
    const chooser = post.getByLabel(`Attach a finished Studio design to ${target.name}`);
    assert((await chooser.count()) === 0, "the chooser shows without a finished design");
    const generations = path.join(workspace, "generations");
    mkdirSync(generations, { recursive: true });
    const output = path.join(generations, "design-social.png");
    const job = await made("POST", "/jobs", { kind: "design", core: "LMR·D1", payload: { prompt: "a festive panjabi", width: 512, height: 512, output_path: output } });
    // The engine's picture, where the job told it to write.
    writeFileSync(output, Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==", "base64"));
    recordOutcome(job.id, "done", { status: "done", output, width: 512, height: 512 });
    // The job list is read when the screen opens.
    await sidebar("Dashboard").click();
    await sidebar("Social Media").click();
    await post.getByLabel(`Attach a finished Studio design to ${target.name}`).selectOption(`${job.id}`);
    await visible(post.getByText("Attached design: "));
    assert((await post.getByLabel(`Attach a finished Studio design to ${target.name}`).inputValue()) === "", "the chooser did not return to its first entry");
    assert(sqlite(`SELECT a.path FROM social_posts p JOIN assets a ON a.id = p.image_asset_id WHERE p.day_id = ${target.id} AND p.year = ${YEAR}`) !== "", "no picture is stored");
    await post.getByRole("button", { name: "Remove image", exact: true }).click();
    await page.waitForFunction((name) => ![...document.querySelectorAll(".day-card")].find((c) => c.querySelector("h3")?.textContent === name)?.textContent.includes("Attached design"), target.name);
    assert(sqlite(`SELECT coalesce(image_asset_id, '-') FROM social_posts WHERE day_id = ${target.id} AND year = ${YEAR}`) === "-", "the picture is still linked");

    const failing = await made("POST", `/social/posts/${target.id}/generate`, { year: YEAR, purpose: "idea", actor_id: ceoId });
    recordOutcome(failing.post.gen_job_id, "failed", { attempts: 3, error: { code: "sidecar_call_failed", message: `timed out ${MARKUP}` } });
    await sidebar("Dashboard").click();
    await sidebar("Social Media").click();
    await visible(post.locator(".gen-failed", { hasText: "Generation failed." }));
    // The generation made the day's post, which still holds no words.
    await visible(post.getByText("Write the post text and save it as a draft — drafts wait in CEO Approvals."));
    assert((await post.locator(".gen-failed").textContent()) === `Generation failed. timed out ${MARKUP}`, "the engine's error is not shown as text");
    assert((await page.locator(".social-screen img[src='x']").count()) === 0, "the engine's error became markup");
    await post.scrollIntoViewIfNeeded();
    await shot("social-failed-generation");
  });

  await step("the page raised no error and opened no dialog", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}
process.exit(finish());
