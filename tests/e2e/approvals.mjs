// CEO Approvals in a real browser: Debian's Chromium driven by Playwright
// against loomaris-devserver on a temporary workspace. An empty inbox; then
// one filled through the core: copies and posts approved and sent back to
// draft (the post's note in the audit log, read with the sqlite3 shell), the
// core's refusal of an actor who may not approve shown as it came with the
// inbox left unreloaded, a due post recorded as posted, the family rows and
// the due card leading to their screens, markup in outside words kept as
// text; words the engine sent after the inbox was read refuse Approve and
// show with their own; a campaign's copy drafted, edited, approved in the
// inbox and marked posted; and an inbox that cannot be read, with the reason in the error card.
//
//   node approvals.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import path from "node:path";
import { assert, flowTools, fullShot, openFlow, stepRunner, workspaceJobs } from "./harness.mjs";
import { COPY_TEXT, POST_TEXT, SECOND_COPY_TEXT, SECOND_POST_TEXT, STYLE, fillInbox } from "./approvalsInbox.mjs";

const { workspace, base, shots, page, pageErrors, close } = await openFlow("approvals");

const { made, text, visible, button, sidebar, sqlite } = flowTools(page, workspace);
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "approvals-failed.png")));
const card = (heading) => page.locator(".approvals-card", { has: page.getByRole("heading", { name: heading, exact: true }) });
const copies = () => page.getByTestId("inbox-copy");
const posts = () => page.getByTestId("inbox-post");
const dueCard = () => page.getByTestId("due-posts");
const familyRows = async () =>
  (await page.getByTestId("approval-family").allTextContents()).map((row) => row.replace(/Open$/, "").trim());
const statusCard = () => page.locator(".status-card");
const errorCard = () => page.locator(".error-card");
const heading = () => page.locator(".header-title");
const openApprovals = async () => {
  await sidebar("CEO Approvals").click();
  await visible(page.getByRole("heading", { name: "CEO Approvals", exact: true }));
};
const same = (got, wanted, what) => assert(JSON.stringify(got) === JSON.stringify(wanted), `${what}: ${JSON.stringify(got)}`);

// The inbox reads and the decisions the page sends, with their bodies.
const inboxReads = [];
const decisions = [];
page.on("request", (request) => {
  const url = new URL(request.url());
  if (url.pathname === "/api/v1/approvals/pending") inboxReads.push(url.pathname);
  else if (request.method() === "POST" && /^\/api\/v1\/(approvals|social)\//.test(url.pathname))
    decisions.push({ path: url.pathname, body: JSON.parse(request.postData() ?? "null") });
});

let seeded = null;

try {
  await step("an empty inbox: both hints, no due card, the three families at zero", async () => {
    await page.goto(base);
    await openApprovals();
    await visible(text("Every pending decision in one place. Approving here applies the decision in the source module — nothing ships without it."));
    await visible(
      text("No workspace users yet — decisions need a named CEO or Project Manager. Create users in Team & Hiring first."),
    );
    await visible(card("Social posts awaiting approval").getByText("Nothing waiting. Drafts with words land here from Social Media."));
    await visible(card("Marketing copies awaiting approval").getByText("Nothing waiting. Drafted copies land here from Marketing."));
    await visible(card("Waiting in their own workspaces").getByText("These families keep their approvals where their gates already live"));
    same(
      await familyRows(),
      ["0 — Tech packs awaiting approval", "0 — Cost sheets awaiting approval", "0 — Production orders at final QC"],
      "the family rows",
    );
    assert((await dueCard().count()) === 0, "an empty inbox shows the due card");
    assert((await errorCard().count()) === 0, "an empty inbox shows an error");
    await fullShot(page, path.join(shots, "approvals-empty.png"));
  });

  await step("a filled inbox: the copies, the posts with their tags, the due post, the Lab's pack counted", async () => {
    seeded = await fillInbox(made);
    await sidebar("Dashboard").click();
    await openApprovals();
    await visible(copies().first());
    const { first, second, due } = seeded.days;
    same(
      await copies().locator(".approval-head").allTextContents(),
      [`${STYLE}Facebook Ad / PostEid launch`, `${STYLE}Instagram CaptionEid launch`],
      "the copies' heads",
    );
    same(await copies().locator(".approval-text").allTextContents(), [COPY_TEXT, SECOND_COPY_TEXT], "the copies' words");
    const heads = await posts().locator(".approval-head").allTextContents();
    assert(heads.length === 2, `the inbox lists ${heads.length} posts`);
    assert(heads[0].startsWith(first.name) && heads[0].includes(String(seeded.year)) && heads[0].endsWith("Facebook"), `first post: ${heads[0]}`);
    assert(heads[1].startsWith(second.name), `second post: ${heads[1]}`);
    same(
      await posts().first().locator(".approval-text").allTextContents(),
      ["Idea: Family at the table", POST_TEXT],
      "the first post's idea and words",
    );
    same(await posts().nth(1).locator(".approval-text").allTextContents(), [SECOND_POST_TEXT], "the second post has no idea line");
    same(
      await dueCard().locator("p").allTextContents(),
      [`${due.name} — scheduled for ${seeded.today} — due today. Post it on the platform, then record it here.`],
      "the due card",
    );
    same((await familyRows())[0], "1 — Tech packs awaiting approval", "the Lab's family");
    await page.getByLabel("Acting as").selectOption({ label: "nadia — CEO" });
    await fullShot(page, path.join(shots, "approvals-filled.png"));
  });

  await step("markup in copy and post words stays text, line breaks kept", async () => {
    assert((await page.locator(".approvals-screen img").count()) === 0, "the markup made an image");
    assert((await page.locator(".approvals-screen .approval-text b", { hasText: /^bold$/ }).count()) === 0, "the markup made bold text");
    await visible(copies().first().getByText("<b>bold</b><img src=x onerror=alert(1)>", { exact: false }));
    const layout = await copies().first().locator(".approval-text").evaluate((node) => getComputedStyle(node).whiteSpace);
    assert(layout === "pre-wrap", `the copy's words are laid out ${layout}`);
  });

  await step("an actor who may not approve, and no actor: the core's words, the inbox not read again", async () => {
    const audited = sqlite("SELECT count(*) FROM audit_log");
    const cases = [
      [
        "mira — Marketer",
        "forbidden: mira (Marketer) cannot approve marketing copy — approval is CEO and Project Manager work; the person who drafts a copy does not approve it",
      ],
      ["—", "validation error: field 'actor_id' is required: only the CEO and the Project Manager can approve marketing copy"],
    ];
    for (const [actor, refusal] of cases) {
      await page.getByLabel("Acting as").selectOption({ label: actor });
      const reads = inboxReads.length;
      await copies().first().getByRole("button", { name: "Approve", exact: true }).click();
      await visible(errorCard());
      same(await errorCard().locator(".error").textContent(), refusal, `the refusal for ${actor}`);
      await page.waitForLoadState("networkidle");
      assert(inboxReads.length === reads, `the inbox was read again after the refusal for ${actor}`);
      assert((await copies().count()) === 2, "a refused copy left the list");
      await errorCard().getByRole("button", { name: "Dismiss" }).click();
    }
    await page.getByLabel("Acting as").selectOption({ label: "mira — Marketer" });
    await posts().first().getByRole("button", { name: "Approve", exact: true }).click();
    await visible(errorCard().getByText("mira (Marketer) cannot approve", { exact: false }));
    await errorCard().getByRole("button", { name: "Dismiss" }).click();
    same(sqlite("SELECT count(*) FROM audit_log"), audited, "the audit rows after the refusals");
    same(sqlite("SELECT count(*) FROM marketing_copies WHERE status = 'approved'"), "0", "a refused approval stood");
  });

  await step("the CEO approves one copy and sends the other back to draft", async () => {
    await page.getByLabel("Acting as").selectOption({ label: "nadia — CEO" });
    await copies().first().getByRole("button", { name: "Approve", exact: true }).click();
    await visible(statusCard().getByText(`Approved the Facebook Ad / Post copy for ${STYLE}.`));
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="inbox-copy"]').length === 1);
    await copies().first().getByRole("button", { name: "Reject — back to draft" }).click();
    await visible(statusCard().getByText(`Sent the Instagram Caption copy for ${STYLE} back to draft.`));
    // A copy sent back is still a draft with words: it stays listed.
    same(await copies().locator(".approval-text").allTextContents(), [SECOND_COPY_TEXT], "the copies after the decisions");
    same(
      sqlite("SELECT ch.key || ':' || c.status || ':' || (c.approved_by_user_id IS NOT NULL) FROM marketing_copies c JOIN marketing_channels ch ON ch.id = c.channel_id ORDER BY ch.key").split("\n"),
      ["fb:approved:1", "ig:draft:0"],
      "the copies in the database",
    );
    same(
      sqlite("SELECT action || ' ' || user_id FROM audit_log WHERE action LIKE 'marketing.copy.%' ORDER BY id").split("\n"),
      [`marketing.copy.approve ${seeded.ceoId}`, `marketing.copy.reject ${seeded.ceoId}`],
      "the copy decisions in the audit log",
    );
  });

  await step("a post sent back with its note, in the audit log; an approval sends no note", async () => {
    const { first, second } = seeded.days;
    // The rejected post's change time must be later than the seeding's, to the second.
    await page.waitForTimeout(1100);
    const note = page.getByLabel(`Reject note for ${first.name}`);
    await note.fill("  A warmer greeting, please.  ");
    await page.getByLabel(`Reject note for ${second.name}`).fill("not sent with an approval");
    await posts().first().getByRole("button", { name: "Reject — back to draft" }).click();
    await visible(statusCard().getByText(`Sent the ${first.name} post back to draft.`));
    // Still a draft with words, now the newest change: last in the list.
    await page.waitForFunction((name) => document.querySelector('[data-testid="inbox-post"]:last-child b')?.textContent === name, first.name);
    assert((await page.getByLabel(`Reject note for ${first.name}`).inputValue()) === "  A warmer greeting, please.  ", "the note was cleared");
    const detail = JSON.parse(sqlite("SELECT detail FROM audit_log WHERE action = 'social.post.reject'"));
    same(detail.note, "A warmer greeting, please.", "the note in the audit log");
    same(detail.day_id, first.id, "the rejected post's day");
    await posts().first().getByRole("button", { name: "Approve", exact: true }).click();
    await visible(statusCard().getByText(`Approved the ${second.name} post.`));
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="inbox-post"]').length === 1);
    const sent = decisions.filter((entry) => entry.path.startsWith("/api/v1/approvals/social/"));
    same(
      sent.map((entry) => entry.body),
      [
        { decision: "approve", text: POST_TEXT, actor_id: seeded.marketerId },
        { decision: "reject", note: "A warmer greeting, please.", actor_id: seeded.ceoId },
        { decision: "approve", text: SECOND_POST_TEXT, actor_id: seeded.ceoId },
      ],
      "the social decisions sent",
    );
    same(
      [first, second].map((day) => sqlite(`SELECT status FROM social_posts WHERE day_id = ${day.id}`)),
      ["draft", "approved"],
      "the posts in the database",
    );
  });

  await step("words the engine sent after the inbox was read refuse Approve; the inbox shows them with their Approve", async () => {
    const { first } = seeded.days;
    const { recordOutcome } = workspaceJobs(path.join(workspace, "loomaris.db"));
    const acting = { actor_id: seeded.ceoId };
    // Both drafts are listed as read; then their generations finish elsewhere.
    same(await posts().locator(".approval-text").allTextContents(), ["Idea: Family at the table", POST_TEXT], "the post listed");
    same(await copies().locator(".approval-text").allTextContents(), [SECOND_COPY_TEXT], "the copy listed");
    const NEW_POST = "Eid Mubarak from the engine.";
    const NEW_COPY = "Linen for the Eid morning, from the engine.";
    const postJob = (await made("POST", `/social/posts/${first.id}/generate`, { year: seeded.year, purpose: "text", ...acting })).post.gen_job_id;
    const copyJob = (await made("POST", `/marketing/campaigns/${seeded.campaignId}/copies/ig/generate`, acting)).copy.gen_job_id;
    recordOutcome(postJob, "done", { status: "done", text: NEW_POST });
    recordOutcome(copyJob, "done", { text: NEW_COPY });
    const approvals = () => sqlite("SELECT count(*) FROM audit_log WHERE action IN ('social.post.approve', 'marketing.copy.approve')");
    const postRow = () => sqlite(`SELECT status || '|' || text || '|' || coalesce(approved_by_user_id, '-') FROM social_posts WHERE day_id = ${first.id}`);
    const copyRow = () =>
      sqlite(
        "SELECT c.status || '|' || c.text || '|' || coalesce(c.approved_by_user_id, '-') FROM marketing_copies c " +
          "JOIN marketing_channels ch ON ch.id = c.channel_id WHERE ch.key = 'ig'",
      );
    for (const [what, entries, wanted, stored, approved] of [
      ["post", posts, NEW_POST, postRow, `Approved the ${first.name} post.`],
      ["copy", copies, NEW_COPY, copyRow, `Approved the Instagram Caption copy for ${STYLE}.`],
    ]) {
      const before = approvals();
      await entries().first().getByRole("button", { name: "Approve", exact: true }).click();
      await visible(errorCard().getByText(`conflict: new words came from the Vodururu Zaze (LMR·L1) since this ${what} was shown — read them first: they wait as a draft`));
      await visible(entries().first().locator(".approval-text", { hasText: wanted }));
      same(stored(), `draft|${wanted}|-`, `the ${what} after the refusal`);
      same(approvals(), before, `the audit rows after the ${what}'s refusal`);
      await errorCard().getByRole("button", { name: "Dismiss" }).click();
      await entries().first().getByRole("button", { name: "Approve", exact: true }).click();
      await visible(statusCard().getByText(approved));
      same(stored(), `approved|${wanted}|${seeded.ceoId}`, `the approved ${what}`);
    }
    const sent = decisions.filter((entry) => entry.body?.decision === "approve").slice(-4);
    same(
      sent.map((entry) => entry.body.text),
      [POST_TEXT, NEW_POST, SECOND_COPY_TEXT, NEW_COPY],
      "the words each approval named",
    );
  });

  await step("a family's Open and the due card's Open in Social Media lead to their screens", async () => {
    for (const [row, screen] of [
      [0, "Tech Pack Lab"],
      [1, "Costing"],
      [2, "Production"],
    ]) {
      await page.getByTestId("approval-family").nth(row).getByRole("button", { name: "Open" }).click();
      await page.waitForFunction((name) => document.querySelector(".header-title")?.textContent === name, screen);
      await openApprovals();
    }
    await dueCard().getByRole("button", { name: "Open in Social Media" }).click();
    await page.waitForFunction(() => document.querySelector(".header-title")?.textContent === "Social Media");
    same(await heading().textContent(), "Social Media", "the screen opened");
    await openApprovals();
  });

  await step("a due post marked posted leaves the due card", async () => {
    const { due } = seeded.days;
    await dueCard().getByRole("button", { name: "Mark as posted" }).click();
    await visible(statusCard().getByText(`Marked the ${due.name} post as posted.`));
    await page.waitForFunction(() => !document.querySelector('[data-testid="due-posts"]'));
    same(sqlite(`SELECT status || ':' || (posted_by_user_id = ${seeded.ceoId}) FROM social_posts WHERE day_id = ${due.id}`), "posted:1", "the due post");
    const marked = decisions.filter((entry) => entry.path.endsWith("/mark-posted"));
    same(marked, [{ path: `/api/v1/social/posts/${due.id}/mark-posted`, body: { year: seeded.year, actor_id: seeded.ceoId } }], "the posting sent");
    await fullShot(page, path.join(shots, "approvals-decided.png"));
  });

  await step("a campaign's copy drafted and edited on Marketing, approved in the inbox, marked posted on Marketing", async () => {
    const sms = page.locator('.copy-card[data-channel="sms"]');
    const SMS = "SMS — 160 characters";
    const EDITED = "Eid Kurta in linen.\nOrder by Friday.";
    await sidebar("Marketing").click();
    await visible(page.getByRole("heading", { name: "Marketing", exact: true }));
    await page.getByLabel("Acting as").selectOption({ label: "nadia — CEO" });
    await page.getByLabel("Style for the new campaign").selectOption({ label: "Eid Kurta (EK-02)" });
    await page.getByLabel("New campaign name").fill("Kurta launch");
    await button("New campaign").click();
    await visible(statusCard().getByText("Campaign created."));
    for (const words of ["Eid Kurta — first words.", EDITED]) {
      await sms.getByLabel(`${SMS} copy`).fill(words);
      await sms.getByRole("button", { name: "Save copy" }).click();
      await visible(statusCard().getByText(`${SMS} copy saved.`));
      await statusCard().getByRole("button", { name: "Dismiss" }).click();
    }
    same(
      sqlite("SELECT c.text || '|' || c.status FROM marketing_copies c JOIN marketing_campaigns m ON m.id = c.campaign_id WHERE m.name = 'Kurta launch'"),
      `${EDITED}|draft`,
      "the drafted copy",
    );

    await openApprovals();
    const edited = copies().filter({ hasText: "Eid Kurta in linen." });
    same(await edited.locator(".approval-text").textContent(), EDITED, "the inbox shows the edited words");
    same(await edited.locator(".approval-head").textContent(), "Eid KurtaSMS — 160 charactersKurta launch", "the copy's head");
    await edited.getByRole("button", { name: "Approve", exact: true }).click();
    await visible(statusCard().getByText(`Approved the ${SMS} copy for Eid Kurta.`));
    await page.waitForFunction(() => ![...document.querySelectorAll('[data-testid="inbox-copy"]')].some((copy) => copy.textContent.includes("Eid Kurta in linen.")));

    await sidebar("Marketing").click();
    await page.getByLabel("Campaigns").selectOption({ label: "Kurta launch — Eid Kurta" });
    await sms.getByRole("button", { name: "Mark as posted" }).click();
    await visible(statusCard().getByText(`Marked posted on ${SMS} — recorded with your name and the time.`));
    await visible(page.locator(".plan-posted li", { hasText: `${SMS} — marked posted ` }));
    same(
      sqlite(
        "SELECT c.status || '|' || (c.approved_by_user_id = c.posted_by_user_id) || '|' || (c.posted_at IS NOT NULL) FROM marketing_copies c " +
          "JOIN marketing_campaigns m ON m.id = c.campaign_id WHERE m.name = 'Kurta launch'",
      ),
      "approved|1|1",
      "the posted copy",
    );
    await openApprovals();
    assert((await copies().filter({ hasText: "Eid Kurta in linen." }).count()) === 0, "a posted copy is back in the inbox");
  });

  await step("an inbox that cannot be read: its words in the error card", async () => {
    await page.route("**/api/v1/approvals/pending", (route) =>
      route.fulfill({ status: 500, contentType: "application/json", body: JSON.stringify({ error: { code: "database", message: "database is locked" } }) }),
    );
    await sidebar("Dashboard").click();
    await openApprovals();
    await visible(errorCard().getByText("database is locked", { exact: true }));
    assert((await copies().count()) === 0, "an unread inbox shows entries");
    await page.unroute("**/api/v1/approvals/pending");
  });

  await step("no errors on the page", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}

process.exit(finish());
