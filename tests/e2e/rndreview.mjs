// The R&D Lab's Season review, Experiments and Swatch match tabs in a real
// browser: Debian's Chromium driven by Playwright against loomaris-devserver
// on a temporary workspace. Goods are received and sold through the core (a
// delivered order with three resellable and one damaged piece returned), the
// season is reviewed, decisions are saved (a carry without a target refused
// on the screen, a drop sent without one), a style is carried into a later
// season, linked to one already there, and carried again from a stale page;
// experiments are logged and saved; the match history shows a failed, a done
// and a queued request. Titles, outcomes and engine errors carrying markup
// stay text. Each step is read back from the core and the database.
//
// The development server runs no job worker: a match job's outcome is
// written into the database with the sqlite3 shell, as the worker records it.
//
//   node rndreview.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import path from "node:path";
import { assert, flowTools, fullShot, openFlow, stepRunner, workspaceJobs } from "./harness.mjs";
import { OVERFLOW_SCRIPT } from "./overflow.mjs";

const { workspace, base, shots, page, pageErrors, close } = await openFlow("rndreview");
const { made, ceo, season, text, visible, button, sidebar, sqlite } = flowTools(page, workspace);
const { recordOutcome } = workspaceJobs(path.join(workspace, "loomaris.db"));
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "rndreview-failed.png")));
const shot = (name) => fullShot(page, path.join(shots, `${name}.png`));
const tab = (name) => page.getByRole("tab", { name, exact: true }).or(page.getByRole("button", { name, exact: true })).first();
const styleCard = (code, on = page) => on.locator(".style-review", { has: on.getByRole("heading", { name: new RegExp(`^${code} — `) }) });
const cellsOf = (card) => card.locator(".style-figures tbody td").allTextContents();

const MARKUP = "<b>bold</b><img src=x onerror=alert(1)>";
// The decision bodies the page sends, as sent.
const decisionBodies = [];
let reviewReads = 0;
page.on("request", (request) => {
  if (request.method() === "PUT" && request.url().endsWith("/api/v1/rnd/decisions")) decisionBodies.push(request.postDataJSON());
  if (request.url().includes("/api/v1/rnd/review")) reviewReads += 1;
});

let ceoId = 0;
let eidId = 0;
let winterId = 0;
let springId = 0;
const styles = {};

// Received pieces of a style, size M, through the core.
const receive = (styleId, qty) =>
  made("POST", "/stock/grn", { season_id: eidId, style_id: styleId, colourway: "Sand", size_label: "M", qty, actor_id: ceoId });

async function openReview() {
  await sidebar("R&D Lab").click();
  // The picker is drawn once the users are read; choosing before that would
  // leave the screen acting as nobody.
  const acting = page.locator("#acting-user");
  await acting.locator(`option[value="${ceoId}"]`).waitFor({ state: "attached" });
  await acting.selectOption(String(ceoId));
  await tab("Season review").click();
}

try {
  await step("with no season at all the review waits and asks nothing", async () => {
    await page.goto(base);
    await sidebar("R&D Lab").click();
    await tab("Season review").click();
    await visible(text("Loading the review…"));
    await page.waitForTimeout(500);
    assert(reviewReads === 0, `the review was asked for ${reviewReads} times`);
    await sidebar("Dashboard").click();
  });

  await step("a filled season: goods received, an order delivered, 3 resellable and 1 damaged returned", async () => {
    ceoId = await ceo();
    eidId = await season("Eid 2027", "2027-01-20");
    winterId = await season("Winter 2027", "2027-10-01");
    springId = await season("Spring 2028", "2028-03-01");
    const category = (await made("POST", "/categories", { name: "Men" })).id;
    for (const [code, name, target_price, category_id] of [
      ["EP-01", "Eid Panjabi", 2500, category],
      ["EK-02", "Eid Kurta", 1800, undefined],
      ["EX-03", "Eid Shawl", undefined, undefined],
    ]) {
      styles[code] = (await made("POST", "/styles", { season_id: eidId, code, name, target_price, category_id })).id;
    }
    // A kurta of the same code already waits in the spring season.
    await made("POST", "/styles", { season_id: springId, code: "EK-02", name: "Eid Kurta" });
    await receive(styles["EP-01"], 10);
    await receive(styles["EK-02"], 4);
    await receive(styles["EX-03"], 2);
    const order = (
      await made("POST", "/sales/orders", {
        customer_name: "Rina",
        channel: "facebook",
        pay_state: "cod_due",
        lines: [{ style_id: styles["EP-01"], colourway: "Sand", unit_price_minor: 250000, sizes: [{ size_label: "M", qty: 6 }] }],
        actor_id: ceoId,
      })
    ).sales_order;
    for (const move of ["confirm", "ship", "deliver"]) await made("POST", `/sales/orders/${order.id}/${move}`, { actor_id: ceoId });
    for (const [condition, qty] of [
      ["resellable", 3],
      ["damaged", 1],
    ]) {
      await made("POST", `/sales/orders/${order.id}/returns`, {
        condition,
        lines: [{ line_id: order.lines[0].id, size_label: "M", qty, condition }],
        actor_id: ceoId,
      });
    }
    assert(sqlite("SELECT condition, sum(qty) FROM sales_return_lines GROUP BY condition ORDER BY condition") === "damaged|1\nresellable|3", "the returns are not in the database");
  });

  await step("the review shows each style's figures as the core counts them, and the totals", async () => {
    await openReview();
    const { review } = await made("GET", `/rnd/review?season_id=${eidId}`);
    await visible(text(`0 of ${review.styles.length} styles decided`));
    await visible(page.getByRole("heading", { name: "Eid 2027 — totals" }));
    const totals = await page.locator(".review-totals p").textContent();
    const { received, sold, on_hand } = review.totals;
    assert(
      totals === `Received ${received} · Sold ${sold} · On hand ${on_hand} · Revenue 5,000.00 BDT (delivered, net of refunds)`,
      `the totals read ${totals}`,
    );
    const ep = review.styles.find((one) => one.style_code === "EP-01");
    const shown = await cellsOf(styleCard("EP-01"));
    assert(
      JSON.stringify(shown) ===
        JSON.stringify(["2,500.00 BDT", String(ep.received), String(ep.sold), "4 (3 resellable, 1 damaged)", String(ep.on_hand), `${ep.sell_through_pct}%`, "5,000.00 BDT", "—", "—"]),
      `EP-01 reads ${shown.join(" | ")}`,
    );
    // No price on the Style record, nothing sold so no speed, no cost sheet: dashes.
    const shawl = await cellsOf(styleCard("EX-03"));
    assert(
      JSON.stringify(shawl) === JSON.stringify(["—", "2", "0", "0 (0 resellable, 0 damaged)", "2", "0%", "0.00 BDT", "—", "—"]),
      `EX-03 reads ${shawl.join(" | ")}`,
    );
    await visible(styleCard("EP-01").locator(".tag", { hasText: /^Men$/ }));
    await visible(styleCard("EK-02").locator(".tag", { hasText: /^Uncategorised$/ }));
    const categories = await page.locator(".review-categories tbody tr").evaluateAll((rows) => rows.map((row) => row.textContent));
    assert(categories.length === review.categories.length && categories[0].startsWith("Men"), `the categories read ${categories.join(" / ")}`);
    await shot("rndreview-review");
  });

  await step("a carry without a target is refused on the screen; the target list leaves the season under review out", async () => {
    const card = styleCard("EP-01");
    await card.getByLabel("Decision for EP-01").selectOption("carry_over");
    const offered = await card.getByLabel("Target season").locator("option").allTextContents();
    assert(JSON.stringify(offered) === JSON.stringify(["Pick the target season", "Winter 2027", "Spring 2028"]), `the targets offered: ${offered.join(", ")}`);
    await card.getByLabel("Decision note").fill("sold out early");
    await card.getByRole("button", { name: "Save decision" }).click();
    await visible(text("Pick the season this style carries into — a carry-over or rework decision names its target season."));
    assert(decisionBodies.length === 0, "a decision was sent");
    assert(sqlite("SELECT count(*) FROM rnd_decisions") === "0", "a decision was stored");
    assert((await card.getByLabel("Decision note").inputValue()) === "sold out early", "the note was lost");
  });

  await step("decisions saved: a carry names its target, a drop sends none", async () => {
    const card = styleCard("EP-01");
    await card.getByLabel("Target season").selectOption(String(winterId));
    await card.getByRole("button", { name: "Save decision" }).click();
    await visible(text("Decision saved for EP-01."));
    await visible(card.locator(".decision-tag", { hasText: /^Carry over$/ }));
    await visible(card.getByText("Decided by nadia — sold out early"));
    const shawl = styleCard("EX-03");
    await shawl.getByLabel("Decision for EX-03").selectOption("rework");
    await shawl.getByLabel("Target season").selectOption(String(winterId));
    await shawl.getByLabel("Decision for EX-03").selectOption("drop");
    assert((await shawl.getByLabel("Target season").count()) === 0, "a drop shows a target list");
    await shawl.getByRole("button", { name: "Save decision" }).click();
    await visible(text("Decision saved for EX-03."));
    await visible(text("2 of 3 styles decided"));
    assert(
      JSON.stringify(decisionBodies) ===
        JSON.stringify([
          { style_id: styles["EP-01"], from_season_id: eidId, decision: "carry_over", target_season_id: winterId, note: "sold out early", actor_id: ceoId },
          { style_id: styles["EX-03"], from_season_id: eidId, decision: "drop", actor_id: ceoId },
        ]),
      `the decisions sent: ${JSON.stringify(decisionBodies)}`,
    );
    assert(
      sqlite("SELECT s.code, d.decision, coalesce(d.target_season_id, '-'), coalesce(d.note, '-') FROM rnd_decisions d JOIN styles s ON s.id = d.style_id ORDER BY s.code") ===
        `EP-01|carry_over|${winterId}|sold out early\nEX-03|drop|-|-`,
      "the database holds other decisions",
    );
    assert((await shawl.getByRole("button", { name: /^Carry into/ }).count()) === 0, "a drop offers a carry");
  });

  // A second page, opened before the carry, still offers it afterwards.
  let stale = null;
  await step("a style carried into a later season is created there once and shown as carried", async () => {
    stale = await page.context().newPage();
    await stale.goto(base);
    await stale.locator(".sidebar .nav-item", { hasText: "R&D Lab" }).first().click();
    await stale.getByRole("tab", { name: "Season review", exact: true }).or(stale.getByRole("button", { name: "Season review", exact: true })).first().click();
    await styleCard("EP-01", stale).getByRole("button", { name: "Carry into Winter 2027" }).waitFor();

    const card = styleCard("EP-01");
    await card.getByRole("button", { name: "Carry into Winter 2027" }).click();
    await visible(text("EP-01 created in Winter 2027 — Studio, the Tech Pack Lab and Costing pick it up from there."));
    await visible(card.getByText("Carried — EP-01 sits in Winter 2027."));
    await visible(card.locator(".decision-tag", { hasText: /^Carry over → EP-01 in Winter 2027$/ }));
    assert((await card.getByRole("button", { name: /^Carry into/ }).count()) === 0, "the carry button stayed");
    assert(sqlite(`SELECT code || ' ' || name FROM styles WHERE season_id = ${winterId}`) === "EP-01 Eid Panjabi", "the winter season holds other styles");
    await shot("rndreview-carried");
  });

  await step("a second carry says nothing was duplicated; a code already in the target season is linked", async () => {
    await styleCard("EP-01", stale).getByRole("button", { name: "Carry into Winter 2027" }).click();
    await stale.getByText("EP-01 is already carried into Winter 2027 — nothing was duplicated.").waitFor();
    await styleCard("EP-01", stale).getByText("Carried — EP-01 sits in Winter 2027.").waitFor();
    await stale.close();
    assert(sqlite(`SELECT count(*) FROM styles WHERE season_id = ${winterId} AND code = 'EP-01'`) === "1", "the carry was duplicated");

    const kurta = styleCard("EK-02");
    await kurta.getByLabel("Decision for EK-02").selectOption("rework");
    await kurta.getByLabel("Target season").selectOption(String(springId));
    await kurta.getByRole("button", { name: "Save decision" }).click();
    await visible(text("Decision saved for EK-02."));
    await kurta.getByRole("button", { name: "Carry into Spring 2028" }).click();
    await visible(text("EK-02 linked to the style already in Spring 2028 — no duplicate created."));
    await visible(kurta.getByText("Carried — EK-02 sits in Spring 2028."));
    assert(sqlite(`SELECT count(*) FROM styles WHERE season_id = ${springId}`) === "1", "the linked carry created a style");
    await visible(text("3 of 3 styles decided"));
  });

  await step("the experiment log: a refusal on the screen, an entry logged, its status and outcome saved", async () => {
    await tab("Experiments").click();
    await visible(text("No experiments logged yet."));
    await button("+ Log experiment").click();
    await visible(text("Give the experiment a title first — what is being tested."));
    assert(sqlite("SELECT count(*) FROM rnd_experiments") === "0", "an untitled experiment was stored");
    await page.getByLabel("Experiment title").fill(`  ${MARKUP}  `);
    await page.getByLabel("Experiment hypothesis").fill("Ecru sells past sand at the same price");
    await page.getByLabel("Link a style").selectOption(String(styles["EP-01"]));
    await visible(text("New entries link to Eid 2027 and the style you picked — change the season from the Prices or Season review tab."));
    await button("+ Log experiment").click();
    await visible(text("Experiment logged."));
    assert((await page.getByLabel("Experiment title").inputValue()) === "", "the title stayed");
    await page.getByLabel("Experiment title").fill("Price point");
    await button("+ Log experiment").click();
    await visible(page.getByRole("heading", { name: "Price point" }));
    const first = page.locator(".experiment").nth(0);
    const second = page.locator(".experiment").nth(1);
    // Newest first; an entry with no style shows no style tag.
    assert((await first.locator(".tag").allTextContents()).join("|") === "Planned|Eid 2027", "the newest entry's tags");
    assert((await second.locator(".tag").allTextContents()).join("|") === "Planned|EP-01 — Eid Panjabi|Eid 2027", "the linked entry's tags");
    await second.getByLabel("Experiment status").selectOption("concluded");
    await second.getByLabel("Experiment outcome").fill(`Sold out ${MARKUP}`);
    await second.getByRole("button", { name: "Save", exact: true }).click();
    await visible(text("Experiment saved."));
    await visible(second.locator(".tag", { hasText: /^Concluded$/ }));
    assert(
      sqlite("SELECT title, status, coalesce(outcome, '-'), coalesce(style_id, '-'), season_id FROM rnd_experiments ORDER BY id") ===
        `${MARKUP}|concluded|Sold out ${MARKUP}|${styles["EP-01"]}|${eidId}\nPrice point|planned|-|-|${eidId}`,
      "the database holds other experiments",
    );
    assert((await second.getByLabel("Experiment outcome").inputValue()) === `Sold out ${MARKUP}`, "the saved outcome is not shown");
    await visible(second.getByRole("heading", { name: MARKUP, exact: true }));
    await shot("rndreview-experiments");
  });

  await step("the match history shows the failed, done and queued requests, scores with two decimals", async () => {
    const generations = path.join(workspace, "generations");
    const asset = (kind, file) =>
      Number(sqlite(`INSERT INTO assets (kind, path, original_name) VALUES ('${kind}', '${path.join(generations, file)}', '${file}') RETURNING id`));
    const swatch = asset("swatch_image", "navy.png");
    const render = asset("design_render", "render-1.png");
    const requests = [];
    for (let i = 0; i < 3; i++) requests.push((await made("POST", "/rnd/match-requests", { swatch_asset_id: swatch, actor_id: ceoId })).match_request);
    recordOutcome(requests[0].job_id, "failed", { error: { code: "engine_error", message: `the engine fell over ${MARKUP}` } });
    recordOutcome(requests[1].job_id, "done", {
      results: [
        { asset_id: render, score: 0.8 },
        { asset_id: 999, score: "high" },
      ],
    });

    await tab("Swatch match").click();
    await visible(page.getByRole("heading", { name: "Match history" }));
    // The swatch list is read after the heading is drawn; its options are read once it has come.
    const swatchList = page.getByLabel("Swatch to match from");
    await swatchList.locator("option", { hasText: "navy.png" }).waitFor({ state: "attached" });
    const choices = await swatchList.locator("option").allTextContents();
    assert(JSON.stringify(choices) === JSON.stringify(["Choose a swatch…", "navy.png — navy.png"]), `the swatches offered: ${choices.join(", ")}`);
    const request = button("Request a match (planned)");
    assert(await request.isDisabled(), "a match can be requested");
    assert((await request.getAttribute("title")) === "Match Core (LMR·M1) is planned — engine not available yet", "the request button's tooltip");

    const entry = (id) => page.locator(`.match-request[data-request="${id}"]`);
    const [failed, done, queued] = requests.map((one) => entry(one.id));
    await visible(failed.locator(".tag", { hasText: /^NO RESULT$/ }));
    assert((await failed.locator(".match-error").textContent()) === `engine_error the engine fell over ${MARKUP}`, "the engine error box");
    await visible(done.locator(".tag", { hasText: /^MATCHED$/ }));
    const results = await done.locator(".match-results li").allTextContents();
    assert(JSON.stringify(results) === JSON.stringify(["render-1.png — score 0.80", "Asset #999"]), `the results read ${results.join(" / ")}`);
    await visible(queued.locator(".tag", { hasText: /^QUEUED$/ }));
    await visible(queued.getByText("On the queue — the Match Core's answer appears here when the job settles."));
    // Newest first, as the core lists them.
    const order = await page.locator(".match-request").evaluateAll((all) => all.map((one) => Number(one.dataset.request)));
    assert(JSON.stringify(order) === JSON.stringify(requests.map((one) => one.id).reverse()), `the history's order ${order}`);

    // Refresh reads the job's new state.
    recordOutcome(requests[2].job_id, "running", null);
    await button("Refresh").click();
    await visible(queued.locator(".tag", { hasText: /^RUNNING$/ }));
    await shot("rndreview-match");
  });

  await step("markup in titles, outcomes and engine errors stays text", async () => {
    for (const name of ["Experiments", "Swatch match"]) {
      await tab(name).click();
      await visible(text(MARKUP));
      const injected = await page
        .locator(".main-column")
        .evaluate((column) => [...column.querySelectorAll("b")].filter((b) => b.textContent === "bold").length + column.querySelectorAll("img[src='x']").length);
      assert(injected === 0, `the ${name} tab made markup of outside text`);
    }
  });

  // The filled tabs at the width of a small laptop: words whole, inside their cards.
  await step("the filled tabs fit a 1024 px window", async () => {
    await page.setViewportSize({ width: 1024, height: 768 });
    const faults = [];
    for (const name of ["Season review", "Experiments", "Swatch match"]) {
      await tab(name).click();
      await page.locator(".card", { hasText: name === "Season review" ? "By category" : MARKUP }).first().waitFor();
      for (const fault of await page.evaluate(`(() => {${OVERFLOW_SCRIPT}})()`)) faults.push(`${name}: ${fault}`);
      if (name === "Season review") await shot("rndreview-narrow");
    }
    await page.setViewportSize({ width: 1280, height: 800 });
    assert(faults.length === 0, faults.join("\n"));
    assert(pageErrors.length === 0, `the page raised: ${pageErrors.join(" | ")}`);
  });
} finally {
  await close();
}
process.exit(finish());
