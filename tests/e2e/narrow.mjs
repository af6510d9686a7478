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

let firstStyle = 0;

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
      firstStyle ||= style.body.id;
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

  await step("signed in at 1024 px: Production's panel and the Costing lines fit", async () => {
    // Signed in, the panels hold the signed-in sentence; a cost sheet gives
    // the Costing screen its lines table.
    const ceo = await api("POST", "/users", { username: "nadia.rahman", role: "CEO", password: "ceo-password-1", must_change: false });
    assert(ceo.status < 300, `ceo: ${JSON.stringify(ceo.body)}`);
    const sheet = await api("POST", `/styles/${firstStyle}/cost-sheets`, { currency: "BDT", actor_id: ceo.body.id });
    assert(sheet.status < 300, `cost sheet: ${JSON.stringify(sheet.body)}`);
    assert((await api("POST", "/session/enable", { actor_id: ceo.body.id })).status === 200, "sign-in was not turned on");
    assert((await api("POST", "/session/login", { username: "nadia.rahman", password: "ceo-password-1" })).status === 200, "the CEO did not sign in");
    await page.reload();
    const faults = [];
    for (const screen of ["production", "costing"]) {
      await page.locator(`.sidebar .nav-item[data-screen="${screen}"]`).click();
      await page.locator(".acting-panel", { hasText: "Signed in as" }).waitFor({ state: "visible" });
      await page.waitForLoadState("networkidle");
      await check(`${screen}-signed-in`, faults);
      // The content column scrolls, so the overflow check leaves the head to
      // this: the panel stays inside the column's right edge.
      const head = await page.evaluate(() => {
        const content = document.querySelector(".content");
        const edge = content.getBoundingClientRect().right - parseFloat(getComputedStyle(content).paddingRight);
        return { edge, right: document.querySelector(".page-head .acting-panel").getBoundingClientRect().right };
      });
      if (head.right > head.edge + 1)
        faults.push(`${screen}: the "Signed in as" box ends at ${Math.round(head.right)} px, past the column's edge at ${Math.round(head.edge)} px`);
    }
    // The lines table shows every column in place, with no sideways scroll to find them.
    await page.locator(".cost-lines").waitFor({ state: "visible" });
    const lines = await page.evaluate(() => {
      const wrap = document.querySelector(".cost-lines-wrap");
      const box = wrap.getBoundingClientRect();
      const outside = [...wrap.querySelectorAll("th")]
        .filter((th) => th.getBoundingClientRect().right > box.right + 1 || th.getBoundingClientRect().left < box.left - 1)
        .map((th) => th.textContent);
      return { scroll: wrap.scrollWidth - wrap.clientWidth, outside };
    });
    if (lines.scroll > 1 || lines.outside.length > 0)
      faults.push(`costing: the lines table scrolls ${lines.scroll} px sideways; out of view: ${lines.outside.join(", ")}`);
    assert(faults.length === 0, `at 1024 px:\n${faults.join("\n")}`);
  });

  assert(pageErrors.length === 0, `the page raised: ${pageErrors.join("; ")}`);
} finally {
  await close();
}
process.exit(finish());
