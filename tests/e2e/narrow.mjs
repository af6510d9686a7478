// Every screen at 1024×768 in a real browser (Debian's Chromium through
// Playwright, against loomaris-devserver): no word clipped, nothing wider than
// its container, the header in the mode onboarding chose. A season of seven
// styles, each with its pack, gives the screens something to lay out.
//
//   node narrow.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import path from "node:path";
import { assert, openFlow, pageApi, stepRunner } from "./harness.mjs";
import { OVERFLOW_SCRIPT } from "./overflow.mjs";

const { base, shots, page, pageErrors, close } = await openFlow("narrow");
const { step, finish } = stepRunner(() => page.screenshot({ path: path.join(shots, "narrow-failed.png"), fullPage: true }));
const api = pageApi(page);

const STYLES = [
  ["EP-01", "Eid Panjabi"],
  ["EP-02", "Cotton Shirt"],
  ["EP-03", "Knit T-shirt"],
  ["EP-04", "Fleece Hoodie"],
  ["EP-05", "Georgette Dress"],
  ["EP-06", "Twill Trousers"],
  ["EP-07", "Suiting Blazer"],
];

// The findings on the page as it stands, and a screenshot of the whole column.
async function check(screen, faults) {
  const found = await page.evaluate(`(() => {${OVERFLOW_SCRIPT}})()`);
  for (const fault of found) faults.push(`${screen}: ${fault}`);
  const height = await page.evaluate(() => document.querySelector(".main-column")?.scrollHeight ?? 768);
  await page.setViewportSize({ width: 1024, height: Math.max(768, Math.min(height, 8000)) });
  await page.screenshot({ path: path.join(shots, `narrow-${screen}.png`) });
  await page.setViewportSize({ width: 1024, height: 768 });
}

try {
  await step("a season of seven styles, each with its pack", async () => {
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.goto(base);
    // A long season name crowds the header, as a real label's does.
    const season = await api("POST", "/seasons", { name: "Eid-ul-Fitr Festive Collection 2027", kind: "festive", showroom_date: "2027-01-10" });
    assert(season.status < 300, `season: ${JSON.stringify(season.body)}`);
    for (const [code, name] of STYLES) {
      const style = await api("POST", "/styles", { season_id: season.body.id, code, name });
      assert(style.status < 300, `style ${code}: ${JSON.stringify(style.body)}`);
      const made = await api("POST", `/styles/${style.body.id}/tech-pack`, { source: "human" });
      assert(made.status < 300, `pack ${code}: ${JSON.stringify(made.body)}`);
    }
    await page.reload();
    await page.locator(".sidebar").waitFor({ state: "visible" });
  });

  await step("the header shows the mode the onboarding record holds", async () => {
    // The shell's page carries a Human-mode onboarding record and no
    // remembered mode of its own.
    const human = page.locator(".mode-toggle button", { hasText: "Human" });
    assert((await human.getAttribute("class")) === "on", "the header is not in Human mode");
  });

  await step("every screen fits at 1024 px: no clipped words, nothing outside its container", async () => {
    const screens = await page.locator(".sidebar .nav-item[data-screen]").evaluateAll((items) => items.map((item) => item.getAttribute("data-screen")));
    assert(screens.length >= 10, `only ${screens.length} screens in the sidebar`);
    const faults = [];
    for (const screen of screens) {
      await page.locator(`.sidebar .nav-item[data-screen="${screen}"]`).click();
      await page.waitForLoadState("networkidle");
      await page.waitForTimeout(250);
      await check(screen, faults);
      if (screen === "tech-pack-lab") {
        // The open pack's editor holds the widest cards of the interface.
        await page.getByRole("button", { name: "Open in editor", exact: true }).first().click();
        await page.locator("#tpEditor").waitFor({ state: "visible" });
        await page.waitForLoadState("networkidle");
        await check("tech-pack-lab-open", faults);
      }
    }
    assert(faults.length === 0, `at 1024 px:\n${faults.join("\n")}`);
  });

  assert(pageErrors.length === 0, `the page raised: ${pageErrors.join("; ")}`);
} finally {
  await close();
}
finish();
