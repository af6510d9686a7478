// The Tech Pack Lab at a label's scale, in Debian's Chromium: a workspace of
// 1,000 packs (one made with its starter content, the rest copied from it by
// loomaris-seed-packs) opens with every row complete. The rows' reads stay
// within their bound of requests in flight; a read the browser refuses is
// tried again, and one that keeps failing says so and completes on Retry.
//
//   node labscale.mjs --devserver PATH --seeder PATH --ui UI_DIR --screenshots DIR [--packs N]
import { execFileSync } from "node:child_process";
import path from "node:path";
import { assert, openWorkspace, readArgs, shellPage, stepRunner } from "./harness.mjs";

const args = readArgs();
const PACKS = Number(args.packs ?? 1000);
// Three rows read at once, two requests each.
const MOST_IN_FLIGHT = 6;

const { workspace, shots, base, browser, close } = await openWorkspace("labscale", args, (folder) => {
  const seeded = Date.now();
  execFileSync(args.seeder, [folder, String(PACKS)], { stdio: ["ignore", "ignore", "inherit"] });
  console.log(`seeded ${PACKS} packs in ${Date.now() - seeded} ms`);
});
const { page, errors: pageErrors } = await shellPage(browser);
page.setDefaultTimeout(120000);
const { step, finish } = stepRunner(() => page.screenshot({ path: path.join(shots, "labscale-failed.png") }));

const sqlite = (sql) => execFileSync("sqlite3", [path.join(workspace, "loomaris.db"), sql], { encoding: "utf8" }).trim();
const ids = sqlite("SELECT id FROM tech_packs ORDER BY id").split("\n").map(Number);
// The browser refuses the first two reads of one pack's view (as Chromium did
// when too many were in flight) and every read of another until it is let go.
const twiceRefused = ids[ids.length - 10];
const heldBack = ids[ids.length - 20];
let refusals = 0;
let heldBackReleased = false;
await page.route(/\/api\/v1\/tech-packs\/(\d+)$/, (route) => {
  const id = Number(route.request().url().match(/(\d+)$/)[1]);
  if (id === twiceRefused && refusals < 2) {
    refusals += 1;
    return route.abort("failed");
  }
  if (id === heldBack && !heldBackReleased) return route.abort("failed");
  return route.continue();
});

// The rows' requests in flight, counted in the page as its fetches start and end.
await page.addInitScript(() => {
  const rowRequest = /\/api\/v1\/tech-packs\/\d+(\/rfq-packets)?$/;
  const send = window.fetch.bind(window);
  window.__rowReads = { now: 0, most: 0 };
  window.fetch = async (input, init) => {
    const counted = rowRequest.test(String(input));
    const reads = window.__rowReads;
    if (counted) reads.most = Math.max(reads.most, ++reads.now);
    try {
      return await send(input, init);
    } finally {
      if (counted) reads.now -= 1;
    }
  };
});
const mostInFlight = () => page.evaluate(() => window.__rowReads.most);

const rowStates = () =>
  page.evaluate(() => {
    const counts = {};
    for (const row of document.querySelectorAll('[data-testid="pack-row"]')) {
      counts[row.dataset.state] = (counts[row.dataset.state] ?? 0) + 1;
    }
    return counts;
  });
const rowOf = (id) => page.locator(`[data-testid="pack-row"][data-pack-id="${id}"]`);

try {
  await step(`the Lab lists all ${PACKS} packs`, async () => {
    await page.goto(base);
    await page.locator(".sidebar .nav-item", { hasText: "Tech Pack Lab" }).first().click();
    await page.getByText(`📦 My Tech Packs — all created packs (${PACKS})`).waitFor();
    assert((await page.getByTestId("pack-row").count()) === PACKS, "not every pack has a row");
  });

  await step("the rows in view are read first", async () => {
    const first = rowOf(sqlite("SELECT id FROM tech_packs ORDER BY updated_at DESC, id DESC LIMIT 1"));
    await first.locator('[data-testid="pack-row-summary"]').getByText(/GSM/).waitFor();
    // Far down the list, a row scrolled to is read before the rows above it.
    const far = rowOf(ids[Math.floor(ids.length / 2)]);
    await far.scrollIntoViewIfNeeded();
    await far.locator('[data-testid="pack-row-summary"]').getByText(/GSM/).waitFor({ timeout: 15000 });
  });

  await step("every row completes, within the bound of requests in flight", async () => {
    const started = Date.now();
    await page.waitForFunction(
      (count) => {
        const rows = [...document.querySelectorAll('[data-testid="pack-row"]')];
        return rows.length === count && rows.every((row) => row.dataset.state === "ready" || row.dataset.state === "failed");
      },
      PACKS,
      { polling: 500, timeout: 240 * PACKS },
    );
    const most = await mostInFlight();
    console.log(`     every row read in ${Date.now() - started} ms; ${most} requests in flight at most`);
    const states = await rowStates();
    assert(states.ready === PACKS - 1 && states.failed === 1, `rows: ${JSON.stringify(states)}`);
    assert(most > 1 && most <= MOST_IN_FLIGHT, `${most} requests were in flight at once`);
    // A complete row names its main fabric; none is left waiting or blank.
    const summaries = await page.getByTestId("pack-row-summary").allInnerTexts();
    const incomplete = summaries.filter((line) => !/GSM/.test(line) && !line.startsWith("⚠"));
    assert(incomplete.length === 0, `rows without their summary: ${JSON.stringify(incomplete.slice(0, 3))}`);
  });

  await step("a refused read was tried again and its row completed", async () => {
    assert(refusals === 2, `${refusals} refusals`);
    await rowOf(twiceRefused).locator('[data-testid="pack-row-summary"]').getByText(/GSM/).waitFor();
  });

  await step("a read that kept failing says so, and Retry completes it", async () => {
    const row = rowOf(heldBack);
    await row.scrollIntoViewIfNeeded();
    await row.getByText("⚠ This pack could not be read").waitFor();
    await page.screenshot({ path: path.join(shots, "labscale-failed-row.png") });
    heldBackReleased = true;
    await row.getByRole("button", { name: "Retry", exact: true }).click();
    await row.locator('[data-testid="pack-row-summary"]').getByText(/GSM/).waitFor();
    assert((await rowStates()).ready === PACKS, "not every row is complete after the retry");
  });

  await step("the last row of the list is complete", async () => {
    const last = page.getByTestId("pack-row").last();
    await last.scrollIntoViewIfNeeded();
    await last.locator('[data-testid="pack-row-summary"]').getByText(/GSM/).waitFor();
    await page.screenshot({ path: path.join(shots, "labscale-last-row.png") });
  });

  await step("the page raised no error", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}
process.exit(finish());
