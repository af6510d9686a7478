// The Tech Pack Lab at a label's scale, in Debian's Chromium: a workspace of
// 1,000 packs (one made with its starter content, the rest copied from it by
// loomaris-seed-packs) opens with every row complete. The list draws only the
// rows in view and a margin, however many packs there are; the rows' reads
// stay within their bound of requests in flight; a read the browser refuses
// is tried again, and one that keeps failing says so and completes on Retry.
// It reports how long the rows in view and all the rows take and the page's
// heap once they are read.
//
//   node labscale.mjs --devserver PATH --seeder PATH --ui UI_DIR --screenshots DIR [--packs N]
import { execFileSync } from "node:child_process";
import path from "node:path";
import { assert, openWorkspace, readArgs, shellPage, stepRunner } from "./harness.mjs";

const args = readArgs();
const PACKS = Number(args.packs ?? 1000);
// Three rows read at once, two requests each.
const MOST_IN_FLIGHT = 6;
// The rows a window of 800 px draws with its margin, whatever the count.
const MOST_DRAWN = 80;
const HEAP_LIMIT_MB = 100;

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
// The list's order: the latest change first.
const listed = sqlite("SELECT id FROM tech_packs ORDER BY updated_at DESC, id DESC").split("\n").map(Number);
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

// What the list says of its rows' reads: ready and failed counts.
const readCounts = () =>
  page.evaluate(() => {
    const list = document.querySelector('[data-testid="pack-list"]');
    return { ready: Number(list?.dataset.rowsReady ?? 0), failed: Number(list?.dataset.rowsFailed ?? 0) };
  });
// The rows drawn now, and those of them inside the scrolling column's view.
const drawnRows = () =>
  page.evaluate(() => {
    const column = document.querySelector(".main-column").getBoundingClientRect();
    return [...document.querySelectorAll('[data-testid="pack-row"]')].map((row) => {
      const box = row.getBoundingClientRect();
      return {
        id: Number(row.dataset.packId),
        state: row.dataset.state,
        inView: box.bottom > column.top && box.top < column.bottom,
        summary: row.querySelector('[data-testid="pack-row-summary"]')?.innerText ?? "",
      };
    });
  });
const rowOf = (id) => page.locator(`[data-testid="pack-row"][data-pack-id="${id}"]`);
const frames = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
// Scrolls the column until the row of `id` is drawn, then brings it into view.
async function scrollToRow(id) {
  const index = listed.indexOf(id);
  await page.evaluate(
    ([index, count]) => {
      const column = document.querySelector(".main-column");
      const list = document.querySelector('[data-testid="pack-rows"]');
      const top = list.getBoundingClientRect().top - column.getBoundingClientRect().top + column.scrollTop;
      column.scrollTop = top + (list.scrollHeight * index) / count - 200;
    },
    [index, listed.length],
  );
  for (let tries = 0; tries < 200 && (await rowOf(id).count()) === 0; tries++) {
    const rows = await drawnRows();
    const below = rows.length > 0 && listed.indexOf(rows[0].id) > index;
    await page.evaluate((up) => {
      const column = document.querySelector(".main-column");
      column.scrollTop += (up ? -1 : 1) * column.clientHeight * 0.8;
    }, below);
    await frames();
  }
  await rowOf(id).scrollIntoViewIfNeeded();
}
// The page's live heap after a collection, in MB, through the DevTools protocol.
async function heapMb() {
  const session = await page.context().newCDPSession(page);
  await session.send("HeapProfiler.collectGarbage");
  const { usedSize } = await session.send("Runtime.getHeapUsage");
  await session.detach();
  return usedSize / (1024 * 1024);
}

try {
  let opened = 0;
  await step(`the Lab lists all ${PACKS} packs and draws only a window of them`, async () => {
    await page.goto(base);
    opened = Date.now();
    await page.locator(".sidebar .nav-item", { hasText: "Tech Pack Lab" }).first().click();
    await page.getByText(`📦 My Tech Packs — all created packs (${PACKS})`).waitFor();
    console.log(`     the list shows ${Date.now() - opened} ms after opening the Lab`);
    const drawn = await page.getByTestId("pack-row").count();
    assert(drawn > 0 && drawn <= Math.min(PACKS, MOST_DRAWN), `${drawn} rows are drawn`);
  });

  await step("the rows in view are read first", async () => {
    await page.waitForFunction(
      () => {
        const column = document.querySelector(".main-column").getBoundingClientRect();
        const inView = [...document.querySelectorAll('[data-testid="pack-row"]')].filter((row) => {
          const box = row.getBoundingClientRect();
          return box.bottom > column.top && box.top < column.bottom;
        });
        return inView.length > 0 && inView.every((row) => row.dataset.state === "ready");
      },
      null,
      { polling: 25 },
    );
    console.log(`     rows in view complete ${Date.now() - opened} ms after opening the Lab`);
    await rowOf(listed[0]).locator('[data-testid="pack-row-summary"]').getByText(/GSM/).waitFor();
    // Far down the list, a row scrolled to is read before the rows above it.
    const far = listed[Math.floor(listed.length / 2)];
    await scrollToRow(far);
    await rowOf(far).locator('[data-testid="pack-row-summary"]').getByText(/GSM/).waitFor({ timeout: 15000 });
    const drawn = await page.getByTestId("pack-row").count();
    assert(drawn <= MOST_DRAWN, `${drawn} rows are drawn halfway down the list`);
  });

  await step("every row completes, within the bound of requests in flight", async () => {
    await page.waitForFunction(
      (count) => {
        const list = document.querySelector('[data-testid="pack-list"]');
        return Number(list?.dataset.rowsReady) + Number(list?.dataset.rowsFailed) === count;
      },
      PACKS,
      { polling: 100, timeout: 240 * PACKS },
    );
    const most = await mostInFlight();
    console.log(`     every row read ${Date.now() - opened} ms after opening the Lab; ${most} requests in flight at most`);
    const counts = await readCounts();
    assert(counts.ready === PACKS - 1 && counts.failed === 1, `rows: ${JSON.stringify(counts)}`);
    assert(most > 1 && most <= MOST_IN_FLIGHT, `${most} requests were in flight at once`);
    const heap = await heapMb();
    console.log(`     page heap ${heap.toFixed(1)} MB with every row read`);
    assert(heap <= HEAP_LIMIT_MB, `the page holds ${heap.toFixed(1)} MB`);
  });

  await step("every row drawn names its main fabric, from the top of the list to its end", async () => {
    // A complete row names its main fabric; none is left waiting or blank.
    await page.evaluate(() => (document.querySelector(".main-column").scrollTop = 0));
    const seen = new Set();
    const incomplete = [];
    for (let walked = 0; walked < 100000; walked++) {
      await frames();
      for (const row of await drawnRows()) {
        if (!row.inView || seen.has(row.id)) continue;
        seen.add(row.id);
        if (!/GSM/.test(row.summary) && !row.summary.startsWith("⚠")) incomplete.push(row.summary);
      }
      const end = await page.evaluate(() => {
        const column = document.querySelector(".main-column");
        const before = column.scrollTop;
        column.scrollTop += column.clientHeight * 0.9;
        return column.scrollTop === before;
      });
      if (end) break;
    }
    assert(seen.size === PACKS, `${seen.size} of ${PACKS} rows came into view`);
    assert(incomplete.length === 0, `rows without their summary: ${JSON.stringify(incomplete.slice(0, 3))}`);
  });

  await step("a refused read was tried again and its row completed", async () => {
    assert(refusals === 2, `${refusals} refusals`);
    await scrollToRow(twiceRefused);
    await rowOf(twiceRefused).locator('[data-testid="pack-row-summary"]').getByText(/GSM/).waitFor();
  });

  await step("a read that kept failing says so, and Retry completes it", async () => {
    await scrollToRow(heldBack);
    const row = rowOf(heldBack);
    await row.getByText("⚠ This pack could not be read").waitFor();
    await page.screenshot({ path: path.join(shots, "labscale-failed-row.png") });
    heldBackReleased = true;
    await row.getByRole("button", { name: "Retry", exact: true }).click();
    await row.locator('[data-testid="pack-row-summary"]').getByText(/GSM/).waitFor();
    await page.waitForFunction((count) => document.querySelector('[data-testid="pack-list"]').dataset.rowsReady === String(count), PACKS);
  });

  await step("the last row of the list is complete", async () => {
    await scrollToRow(listed[listed.length - 1]);
    const last = page.getByTestId("pack-row").last();
    assert(Number(await last.getAttribute("data-pack-id")) === listed[listed.length - 1], "the last row drawn is not the list's last");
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
