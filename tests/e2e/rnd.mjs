// The R&D Lab in a real browser: Debian's Chromium driven by Playwright
// against loomaris-devserver on a temporary workspace with two seasons and a
// priced style. Imports a trend pack file twice (the second adds nothing), a
// file that is no JSON refused on the screen with nothing sent and a pack the
// core refuses, a trend spotted and removed, markup in outside text shown as
// text, comparison items added with and without a typed price, linked to a
// style, the typed price set and cleared, competitor prices saved and
// cleared, and the core's refusals while the module is off; each step is
// read back from the database through the sqlite3 shell.
//
//   node rnd.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import path from "node:path";
import { assert, flowTools, fullShot, openFlow, stepRunner } from "./harness.mjs";
import { OVERFLOW_SCRIPT } from "./overflow.mjs";

const { workspace, base, shots, page, pageErrors, close } = await openFlow("rnd");

const { api, made, ceo, season, text, visible, button, sidebar, sqlite } = flowTools(page, workspace);
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "rnd-failed.png")));
const tab = (name) => page.getByRole("tab", { name, exact: true });
const item = (name) => page.locator(".rnd-item", { has: page.getByRole("heading", { name, exact: true }) });
const slot = (card, letter) => card.locator(".rnd-slot", { hasText: `Competitor ${letter}` });
const dismissAll = async () => {
  const dismiss = page.getByRole("button", { name: "Dismiss" });
  while ((await dismiss.count()) > 0) await dismiss.first().click();
};
// The requests the page sends to a route, counted as they leave.
const sent = [];
page.on("request", (request) =>
  sent.push({ route: `${request.method()} ${new URL(request.url()).pathname}`, body: request.postDataJSON() }),
);
const sentTo = (route) => sent.filter((request) => request.route === route).length;
const bodiesTo = (route) => sent.filter((request) => request.route === route).map((request) => request.body);
const chooseFile = (name, content) =>
  page.getByLabel("Trend Pack file").setInputFiles({ name, mimeType: "application/json", buffer: Buffer.from(content) });

const MARKUP = "<b>bold</b><img src=x onerror=alert(1)>";
const PACK = {
  pack: `SS27 ${MARKUP}`,
  period: "Spring 2027",
  trends: [
    { title: `Linen ${MARKUP}`, signal: "rising", note: `Mills report demand\n${MARKUP}` },
    { title: "Ecru colourways" },
  ],
};
let ceoId = 0;
let seasonId = 0;
let otherSeasonId = 0;
let styleId = 0;
let oldStyleId = 0;

try {
  await step("two seasons, a priced style in each, and the CEO", async () => {
    await page.goto(base);
    ceoId = await ceo();
    seasonId = await season();
    otherSeasonId = await season("Winter 2026", "2026-11-01");
    const style = async (season_id, code, name, target_price) =>
      (await made("POST", "/styles", { season_id, code, name, target_price }, code)).id;
    styleId = await style(seasonId, "EP-01", "Eid Panjabi", 2500);
    oldStyleId = await style(otherSeasonId, "WK-07", "Winter Kurta", 1800);
  });

  await step("the screen opens on the Season review tab", async () => {
    await sidebar("R&D Lab").click();
    await visible(page.getByRole("heading", { name: "R&D Lab — Trends & Price Intelligence" }));
    assert((await tab("Season review").getAttribute("aria-selected")) === "true", "another tab is shown first");
    await page.getByLabel("Acting as", { exact: true }).selectOption(String(ceoId));
    await tab("Trends").click();
    await visible(text("Current pack: none imported yet"));
    await visible(text("No trends yet. Add one you spotted"));
  });

  await step("a pack file imported twice adds its trends once", async () => {
    await chooseFile("ss27.json", JSON.stringify(PACK));
    await visible(text(`Imported "${PACK.pack}" — 2 trends added.`));
    await visible(text(`Current pack: ${PACK.pack}`));
    await visible(page.locator(".rnd-pack-line", { hasText: " — Spring 2027 · 2 trends at import · from ss27.json · " }));
    await chooseFile("ss27-copy.json", JSON.stringify(PACK));
    await visible(text(`"${PACK.pack}" is already imported — nothing was added twice.`));
    assert(sqlite("SELECT count(*) FROM rnd_trend_packs") === "1", "the second import made a pack");
    assert(
      sqlite("SELECT group_concat(source || ':' || title, '|') FROM (SELECT * FROM rnd_trends ORDER BY id)") ===
        `pack:${PACK.trends[0].title}|pack:Ecru colourways`,
      "the database holds other trends",
    );
    assert((await page.locator(".rnd-trend").count()) === 2, "the board does not show the pack's two trends");
  });

  await step("markup in pack labels, trend titles and notes stays text", async () => {
    await visible(page.getByRole("heading", { name: PACK.trends[0].title, exact: true }));
    await visible(page.locator(".rnd-pack-line b", { hasText: PACK.pack }));
    await visible(page.locator(".rnd-trend .tag", { hasText: `From ${PACK.pack}` }).first());
    const note = page.locator(".rnd-note").first();
    assert((await note.textContent()) === PACK.trends[0].note, "the note is not shown as written");
    // The line break shows as one: the note is drawn pre-wrapped.
    assert((await note.evaluate((el) => el.innerText.split("\n").length)) === 2, "the note's line break is lost");
    assert((await page.locator(".rnd-lab img, .rnd-lab .rnd-trend b, .rnd-pack-line b b").count()) === 0, "outside text became elements");
    await fullShot(page, path.join(shots, "rnd-trends.png"));
  });

  await step("a file that is no JSON is refused on the screen, a pack the core refuses shows its words", async () => {
    const before = sentTo("POST /api/v1/rnd/trend-packs/import");
    await chooseFile("notes.json", "{ not json");
    await visible(text('"notes.json" is not valid JSON — a Trend Pack is a single JSON file.'));
    assert(sentTo("POST /api/v1/rnd/trend-packs/import") === before, "the broken file was sent");
    await dismissAll();
    const empty = { pack: "Empty", trends: [] };
    const refusal = await api("POST", "/rnd/trend-packs/import", { pack: empty, source_file: "x.json" });
    assert(refusal.status === 400, `the core took an empty pack: ${refusal.status}`);
    await chooseFile("empty.json", JSON.stringify(empty));
    await visible(page.locator(".error-card", { hasText: refusal.body.error.message }));
    assert(sqlite("SELECT count(*) FROM rnd_trend_packs") === "1", "a refused pack was stored");
    await dismissAll();
  });

  await step("a trend spotted by hand is added, then removed", async () => {
    const before = sentTo("POST /api/v1/rnd/trends");
    await button("+ Add trend").click();
    await visible(text("Give the trend a title first."));
    assert(sentTo("POST /api/v1/rnd/trends") === before, "a trend without a title was sent");
    await page.getByLabel("Trend title").fill("  Block prints  ");
    await page.getByLabel("Trend note").fill("  Customers ask for hand-made  ");
    await button("+ Add trend").click();
    await visible(text("Trend added — marked as spotted by you."));
    assert((await page.getByLabel("Trend title").inputValue()) === "", "the title input was not cleared");
    assert(
      sqlite("SELECT source || '|' || title || '|' || note || '|' || created_by_user_id FROM rnd_trends WHERE pack_id IS NULL") ===
        `spotted|Block prints|Customers ask for hand-made|${ceoId}`,
      "the spotted trend is not stored trimmed",
    );
    const card = page.locator(".rnd-trend", { has: page.getByRole("heading", { name: "Block prints" }) });
    await visible(card.getByText("Spotted by you"));
    await card.getByRole("button", { name: "Remove" }).click();
    await visible(text("Trend removed."));
    await card.waitFor({ state: "detached" });
    assert(sqlite("SELECT count(*) FROM rnd_trends WHERE pack_id IS NULL") === "0", "the trend was not removed");
  });

  await step("comparison items are added with and without a typed price", async () => {
    await tab("Prices").click();
    await visible(text("No comparison items yet."));
    // No season is active in the header yet: the first season is picked.
    assert((await page.getByLabel("Season for the style list").inputValue()) === String(seasonId), "the first season is not picked");
    await button("+ Add item").click();
    await visible(text("Give the comparison item a name first."));
    await page.getByLabel("Item name").fill("Men's Panjabi, festive");
    await page.getByLabel("Your price in taka").fill("twelve");
    await button("+ Add item").click();
    await visible(text("Your price must be a number of taka, 0 or more."));
    assert(sentTo("POST /api/v1/rnd/comp-items") === 0, "a refused item was sent");
    await page.getByLabel("Your price in taka").fill("");
    await page.getByLabel("Link a style").selectOption({ label: "EP-01 — Eid Panjabi" });
    await button("+ Add item").click();
    await visible(text("Comparison item added."));
    await page.getByLabel("Item name").fill("Women's kurti");
    await page.getByLabel("Your price in taka").fill("12.345");
    await button("+ Add item").click();
    await visible(item("Women's kurti"));
    assert(
      sqlite("SELECT name || '|' || coalesce(style_id, '-') || '|' || coalesce(ours_override_minor, '-') FROM rnd_comp_items ORDER BY id") ===
        `Men's Panjabi, festive|${styleId}|-\nWomen's kurti|-|1235`,
      "the items are not stored as added",
    );
    // An empty price field sends no price at all; a typed one its minor units.
    assert(
      JSON.stringify(bodiesTo("POST /api/v1/rnd/comp-items")) ===
        JSON.stringify([
          { name: "Men's Panjabi, festive", style_id: styleId, actor_id: ceoId },
          { name: "Women's kurti", ours_override_minor: 1235, actor_id: ceoId },
        ]),
      `the items were sent as ${JSON.stringify(bodiesTo("POST /api/v1/rnd/comp-items"))}`,
    );
    const linked = item("Men's Panjabi, festive");
    await visible(linked.getByText("(from the Style record)"));
    await visible(linked.getByText("2,500.00 BDT"));
    await visible(item("Women's kurti").getByText("12.35 BDT"));
    await visible(item("Women's kurti").getByText("(your typed figure)"));
    await visible(linked.getByText("No competitor prices yet — the verdict starts when the first sighting lands."));
  });

  await step("an item is linked to a style and its typed price set and cleared", async () => {
    const kurti = item("Women's kurti");
    await kurti.getByLabel("Linked style").selectOption(String(styleId));
    await kurti.getByRole("button", { name: "Save link" }).click();
    await visible(text("Style link saved."));
    assert(sqlite("SELECT style_id FROM rnd_comp_items WHERE name = 'Women''s kurti'") === String(styleId), "the link was not saved");
    await kurti.getByRole("button", { name: "Set typed price" }).click();
    await visible(text("Type your price in taka to set it — or use Clear to go back to the Style record's price."));
    await kurti.getByLabel("Your typed price in taka").fill("2400");
    await kurti.getByRole("button", { name: "Set typed price" }).click();
    await visible(text("Your typed price is set — the card labels it as yours."));
    assert((await kurti.getByLabel("Your typed price in taka").inputValue()) === "", "the typed price stayed in its input");
    await visible(kurti.getByText("2,400.00 BDT"));
    await kurti.getByRole("button", { name: "Clear typed price" }).click();
    await visible(text("Typed price cleared — the Style record's price applies again."));
    await visible(kurti.getByText("(from the Style record)"));
    await kurti.getByRole("button", { name: "Clear typed price" }).waitFor({ state: "detached" });
    assert(
      sqlite("SELECT coalesce(ours_override_minor, '-') || '|' || style_id FROM rnd_comp_items WHERE name = 'Women''s kurti'") === `-|${styleId}`,
      "clearing the typed price changed the link or kept the price",
    );
  });

  await step("competitor prices are saved as minor units and cleared", async () => {
    const card = item("Men's Panjabi, festive");
    const a = slot(card, "A");
    await a.getByLabel("Competitor A price in taka").fill("abc");
    await a.getByRole("button", { name: "Save" }).click();
    await visible(text("Type the price you saw, in taka."));
    await a.getByLabel("Competitor A price in taka").fill("12.5");
    await a.getByLabel("Competitor A date seen").fill("2026-12-20");
    await a.getByRole("button", { name: "Save" }).click();
    await visible(text("Competitor A price saved."));
    await visible(a.getByText("12.50 BDT"));
    await visible(a.getByText("seen 2026-12-20"));
    assert((await a.getByLabel("Competitor A price in taka").inputValue()) === "12.5", "the slot lost what was typed");
    await visible(card.getByText("Oldest sighting among these prices: 2026-12-20"));
    await visible(card.locator(".tag", { hasText: "above cheapest — justify or reprice" }));
    // A price saved elsewhere shows in an untouched box as a plain number.
    const itemId = sqlite("SELECT id FROM rnd_comp_items WHERE name = 'Men''s Panjabi, festive'");
    await made("PUT", `/rnd/comp-items/${itemId}/prices/2`, { price_minor: 1250, observed_on: "2026-12-01" });
    await page.reload();
    await sidebar("R&D Lab").click();
    await tab("Prices").click();
    const b = slot(card, "B");
    await visible(b.getByText("12.50 BDT"));
    assert((await b.getByLabel("Competitor B price in taka").inputValue()) === "12.5", "the saved price does not show as 12.5");
    assert((await b.getByLabel("Competitor B date seen").inputValue()) === "2026-12-01", "the saved date is not shown");
    assert(sqlite(`SELECT group_concat(slot || ':' || price_minor, ',') FROM rnd_comp_prices WHERE item_id = ${itemId}`) === "1:1250,2:1250", "the prices are not stored in minor units");
    await fullShot(page, path.join(shots, "rnd-prices.png"));
    await slot(card, "A").getByRole("button", { name: "Clear" }).click();
    await visible(text("Competitor A price cleared."));
    await visible(slot(card, "A").getByText("No price entered."));
    await slot(card, "A").getByRole("button", { name: "Clear" }).waitFor({ state: "detached" });
    assert(sqlite(`SELECT group_concat(slot) FROM rnd_comp_prices WHERE item_id = ${itemId}`) === "2", "the price was not cleared");
  });

  await step("the season list offers another season's styles; an item linked there keeps its style", async () => {
    await page.getByLabel("Season for the style list").selectOption(String(otherSeasonId));
    const kurti = item("Women's kurti");
    await kurti.getByLabel("Linked style").selectOption(String(oldStyleId));
    await kurti.getByRole("button", { name: "Save link" }).click();
    await visible(text("Style link saved."));
    await page.getByLabel("Season for the style list").selectOption(String(seasonId));
    const offered = await kurti.getByLabel("Linked style").locator("option").allTextContents();
    assert(
      offered.join("|") === "No style linked|EP-01 — Eid Panjabi|WK-07 — Winter Kurta",
      `the linked-style list reads ${offered.join("|")}`,
    );
    assert((await kurti.getByLabel("Linked style").inputValue()) === String(oldStyleId), "the list does not show the item's style");
    await kurti.getByLabel("Linked style").selectOption({ label: "No style linked" });
    await kurti.getByRole("button", { name: "Save link" }).click();
    await visible(kurti.getByText("(link a style or type a figure)"));
    await visible(kurti.getByText("not set"));
    assert(sqlite("SELECT coalesce(style_id, '-') FROM rnd_comp_items WHERE name = 'Women''s kurti'") === "-", "the item stayed linked");
  });

  // The narrow-window check of every screen sees only the first tab.
  await step("the Trends and Prices tabs fit a 1024 px window", async () => {
    await page.setViewportSize({ width: 1024, height: 768 });
    const faults = [];
    for (const name of ["Trends", "Prices"]) {
      await tab(name).click();
      for (const fault of await page.evaluate(`(() => {${OVERFLOW_SCRIPT}})()`)) faults.push(`${name}: ${fault}`);
    }
    await fullShot(page, path.join(shots, "rnd-prices-narrow.png"));
    await page.setViewportSize({ width: 1280, height: 800 });
    assert(faults.length === 0, faults.join("\n"));
  });

  await step("while the module is off the notice shows and the core's refusals show unchanged", async () => {
    await made("POST", "/modules/rnd-lab/toggle", { off: true, actor_id: ceoId });
    await page.reload();
    await sidebar("R&D Lab").click();
    await visible(text("R&D Lab is switched off for this workspace."));
    const refusal = await api("POST", "/rnd/comp-items", { name: "Saree" });
    assert(refusal.status >= 400, "the core took an item while the module is off");
    await tab("Prices").click();
    await page.getByLabel("Item name").fill("Saree");
    await button("+ Add item").click();
    await visible(page.locator(".error-card", { hasText: refusal.body.error.message }));
    assert((await page.getByLabel("Item name").inputValue()) === "Saree", "a refusal emptied the form");
    await item("Women's kurti").getByRole("button", { name: "Remove item" }).click();
    await visible(page.locator(".error-card", { hasText: refusal.body.error.message }));
    await made("POST", "/modules/rnd-lab/toggle", { off: false, actor_id: ceoId });
    await dismissAll();
    await item("Women's kurti").getByRole("button", { name: "Remove item" }).click();
    await visible(text("Comparison item removed."));
    assert(sqlite("SELECT count(*) FROM rnd_comp_items") === "1", "the item was not removed");
    assert(sqlite("SELECT count(*) FROM rnd_comp_items WHERE name = 'Saree'") === "0", "a refused item was stored");
  });

  await step("the page raised no errors", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}
process.exit(finish());
