// The R&D Lab's main path in WebKitGTK, as a step of webkit.mjs: a trend
// pack file imported through the file chooser, a trend spotted by hand, and
// a comparison item priced against a competitor, read back from the
// workspace's database.
import { execFileSync } from "node:child_process";

// The tools are webkit.mjs's own: its step runner, the driver's element and
// script calls, the page's text, screenshots and the workspace's database.
export async function rndSteps({ step, click, pressButton, type, script, waitForText, shot, database }) {
  const sqlite = (sql) => execFileSync("sqlite3", [database, sql], { encoding: "utf8" }).trim();
  const input = (label) => `input[aria-label="${label}"]`;

  await step("a trend pack imported and an item priced in the R&D Lab in WebKitGTK", async () => {
    await click('.nav-item[data-screen="rnd-lab"]');
    await waitForText("R&D Lab — Trends & Price Intelligence");
    await pressButton("Trends");
    await waitForText("Current pack: none imported yet");
    // The file chooser is the system's: the file is handed to the input as
    // a chosen file would be.
    await script(
      `const file = new File([arguments[0]], "ss27.json", { type: "application/json" });
       const chosen = new DataTransfer();
       chosen.items.add(file);
       const chooser = document.querySelector('input[aria-label="Trend Pack file"]');
       chooser.files = chosen.files;
       chooser.dispatchEvent(new Event("change", { bubbles: true }));`,
      [JSON.stringify({ pack: "SS27", period: "Spring 2027", trends: [{ title: "Linen", signal: "rising" }, { title: "Ecru" }] })],
    );
    await waitForText('Imported "SS27" — 2 trends added.');
    await waitForText("Current pack: SS27");
    await type(input("Trend title"), "Block prints");
    await pressButton("+ Add trend");
    await waitForText("Trend added — marked as spotted by you.");
    await waitForText("Spotted by you");
    await shot("rnd-trends");
    const trends = sqlite("SELECT group_concat(source || ':' || title, ',') FROM (SELECT * FROM rnd_trends ORDER BY id)");
    if (trends !== "pack:Linen,pack:Ecru,spotted:Block prints") throw new Error(`the database holds trends ${trends}`);

    await pressButton("Prices");
    await waitForText("No comparison items yet.");
    await type(input("Item name"), "Men's Panjabi");
    await type(input("Your price in taka"), "2400");
    await pressButton("+ Add item");
    await waitForText("Comparison item added.");
    await waitForText("2,400.00 BDT");
    await type(input("Competitor A price in taka"), "12.5");
    await pressButton("Save");
    await waitForText("Competitor A price saved.");
    await waitForText("12.50 BDT");
    await shot("rnd-prices");
    const prices = sqlite("SELECT i.ours_override_minor || '|' || p.slot || '|' || p.price_minor FROM rnd_comp_items i JOIN rnd_comp_prices p ON p.item_id = i.id");
    if (prices !== "240000|1|1250") throw new Error(`the database holds prices ${prices}`);
  });
}
