// The Dashboard in a real browser: Debian's Chromium driven by Playwright
// against loomaris-devserver. On a fresh workspace its five cards fall back
// and neither notice shows (the mix card only what is stored); on a filled one
// they count the season's styles, show the category mix and the stock that
// runs low, and the due social posts (the approvals inbox answered by the
// test, so the due entries need no calendar of their own) come first; its
// buttons only move to other screens. A first start whose mix is refused or
// answered busy after its season is made stays in onboarding, saying so, and
// Try again stores the mix the Dashboard then shows; busy between its shares,
// it names those stored and the rest, and Try again sends only the rest.
//
//   node dashboard.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import path from "node:path";
import { assert, flowTools, fullShot, openFlow, stepRunner, workspaceWriteLock } from "./harness.mjs";

const { workspace, base, shots, page, pageErrors, close } = await openFlow("dashboard");

const { api, ok, text, visible, sidebar, sqlite } = flowTools(page, workspace);
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "dashboard-failed.png")));
const card = (label) => page.locator(`[data-card="${label}"]`);
const cardText = async (label) => [await card(label).locator(".figure").textContent(), await card(label).locator(".hint").textContent()];
const same = (got, wanted, what) => assert(JSON.stringify(got) === JSON.stringify(wanted), `${what}: ${JSON.stringify(got)}`);

// Reads the dashboard makes, by path.
const reads = [];
page.on("request", (request) => {
  const url = new URL(request.url());
  if (url.pathname.startsWith("/api/v1/")) reads.push(`${request.method()} ${url.pathname}${url.search}`);
});

try {
  await step("a fresh workspace: the cards fall back, no notice shows, no stock or styles read", async () => {
    await page.goto(base);
    await visible(page.getByRole("heading", { name: "Dashboard", exact: true }));
    // The mode onboarding chose.
    await visible(text("Human mode — team posture. AI Studio shows the manual upload workflow."));
    await visible(card("AI cores"));
    await page.waitForLoadState("networkidle");
    same(await cardText("Active season"), ["—", "Create a season to start"], "the season card");
    same(await cardText("Styles this season"), ["0", "Real styles in the active season, counted from your workspace."], "the styles card");
    // Onboarding is done; no season exists yet. Its record names a mix, but
    // no category holds it: the card shows only what is stored.
    same(await cardText("Setup status"), ["67%", "2 of 3 setup steps done"], "the setup card");
    same(ok(await api("GET", "/categories"), "categories").categories, [], "the stored categories");
    same((await cardText("Category mix"))[0], "—", "the mix card");
    same((await cardText("AI cores"))[0], "LMR·D1 Varodi Vezi", "the cores card");
    assert(
      (await page.getByTestId("due-posts").count()) === 0 && (await page.getByTestId("low-stock").count()) === 0,
      "a notice shows on a fresh workspace",
    );
    assert(
      !reads.some((read) => read.startsWith("GET /api/v1/stock") || read.startsWith("GET /api/v1/styles")),
      `reads without a season: ${reads.join(", ")}`,
    );
    assert((await page.locator(".error").count()) === 0, "the dashboard shows an error line");
    await fullShot(page, path.join(shots, "dashboard-fresh.png"));
  });

  await step("a filled workspace: the season, its styles, the mix, stock running low and due posts", async () => {
    const season = ok(await api("POST", "/seasons", { name: "Eid 2027", kind: "festive", showroom_date: "2027-01-20" }), "season");
    const style = ok(await api("POST", "/styles", { season_id: season.id, code: "EP-01", name: "Eid Panjabi" }), "style");
    ok(await api("POST", "/styles", { season_id: season.id, code: "EK-02", name: "Eid Kurta" }), "second style");
    for (const [name, share] of [
      ["Men's", 40],
      ["Women's", 40],
      ["Kids", 20],
    ]) {
      const made = ok(await api("POST", "/categories", { name }), name);
      ok(await api("PUT", `/categories/${made.id}`, { share_pct: share }), `${name} share`);
    }
    const old = ok(await api("POST", "/categories", { name: "Old line" }), "old");
    ok(await api("POST", `/categories/${old.id}/archive`, {}), "archive");
    for (const [size, qty, take] of [
      ["M", 10, -9],
      ["L", 5, 0],
    ]) {
      ok(await api("POST", "/stock/grn", { season_id: season.id, style_id: style.id, colourway: "Sand", size_label: size, qty }), "grn");
      if (take) {
        const row = ok(await api("GET", `/stock?season_id=${season.id}`), "stock").stock.find((one) => one.size_label === size);
        ok(await api("POST", `/stock/${row.id}/adjust`, { qty_delta: take, reason: "damaged in the store" }), "adjust");
      }
    }
    await page.route("**/api/v1/approvals/pending", (route) =>
      route.fulfill({
        contentType: "application/json",
        body: JSON.stringify({
          due_social_posts: [
            {
              day_name: "Pohela Falgun",
              scheduled_for: "2027-03-14 10:00:00",
              due: "today",
            },
            {
              day_name: "Ekushey February",
              scheduled_for: "2027-02-21 09:00:00",
              due: "overdue",
            },
          ],
        }),
      }),
    );
    // The frame reads the seasons again after a reload.
    await page.reload();
    await visible(card("Active season").getByText("Eid 2027"));
    same(await cardText("Active season"), ["Eid 2027", "Showroom 2027-01-20"], "the season card");
    await visible(card("Styles this season").locator(".figure", { hasText: "2" }));
    same(await cardText("Setup status"), ["100%", "Done ✓ — setup complete"], "the setup card");
    await visible(
      card("Category mix").getByText("Men's 40% · Women's 40% · Kids 20%", {
        exact: true,
      }),
    );
    const low = page.getByTestId("low-stock");
    await visible(low);
    same(
      await low.locator("p").textContent(),
      "EP-01 Sand M — 1 left of 10 received. Under a fifth of what came in — time to plan the next production run.",
      "the low-stock card",
    );
    const posts = page.getByTestId("due-posts");
    same(
      await posts.locator("p").textContent(),
      "Pohela Falgun — scheduled 2027-03-14; Ekushey February — scheduled 2027-02-21 (overdue). Post each one on the platform, then mark it posted.",
      "the posts card",
    );
    const order = await page.locator(".notice-card").evaluateAll((cards) => cards.map((one) => one.dataset.testid));
    same(order, ["due-posts", "low-stock"], "the notice order");
    await fullShot(page, path.join(shots, "dashboard-filled.png"));
    await page.locator(".mode-toggle button", { hasText: "AI" }).click();
    await visible(text("AI mode — solo posture. AI Studio shows the generation workflow."));
  });

  await step("the buttons move to their screens", async () => {
    for (const [name, heading] of [
      ["Open Orders & Sales", "Orders & Sales"],
      ["Manage seasons", "Seasons"],
      ["Open Season Planner", "Season Planner"],
    ]) {
      await sidebar("Dashboard").click();
      await page.getByRole("button", { name, exact: true }).click();
      await visible(page.locator(".page-head h2", { hasText: heading }).first());
    }
    // What the stock card pointed at: the stock tab counts the low row.
    await sidebar("Orders & Sales").click();
    await visible(page.getByRole("tab", { name: "Stock (1 low)", exact: true }));
  });

  // A first start on the same workspace: onboarding in a page of its own.
  const first = await (await page.context().browser().newContext({ viewport: { width: 1280, height: 800 } })).newPage();
  first.setDefaultTimeout(30000);
  first.on("pageerror", (error) => pageErrors.push(String(error)));
  await first.addInitScript(() => localStorage.setItem("lmr.modelsDeferred", "true"));
  const firstButton = (name) => first.getByRole("button", { name, exact: true });
  const shares = () =>
    sqlite("SELECT group_concat(share, '|') FROM (SELECT name || ' ' || share_pct AS share FROM categories WHERE parent_id IS NULL AND archived = 0 ORDER BY id)");
  const NOT_SAVED = "The season “Pohela Boishakh 2027” is made, but the category mix was not saved — ";

  await step("onboarding: a mix the core refuses after the season is made keeps the wizard open, saying so", async () => {
    await first.goto(base);
    await firstButton("Continue").click();
    await first.getByLabel("Target market").selectOption("Bangladesh");
    await firstButton("Continue").click();
    await first.getByLabel("Season name").fill("Pohela Boishakh 2027");
    await first.getByLabel("Showroom Product Display date (Tentative)").fill("2027-04-01");
    await firstButton("Continue").click();
    await first.getByLabel("Men's", { exact: true }).fill("50");
    await first.getByLabel("Women's", { exact: true }).fill("30");
    await first.getByLabel("Kids", { exact: true }).fill("20");
    await firstButton("Continue").click();
    await first.route("**/api/v1/categories/*", (route) =>
      route.request().method() === "PUT"
        ? route.fulfill({ status: 403, json: { error: { code: "forbidden", message: "forbidden: categories are read-only here" } } })
        : route.fallback(),
    );
    await firstButton("Enter Loomaris").click();
    await first.getByText(`${NOT_SAVED}forbidden: categories are read-only here. Enter Loomaris sends it again.`).waitFor();
    await first.unroute("**/api/v1/categories/*");
    assert((await first.getByText("Welcome to Loomaris").count()) === 1, "the wizard closed on a mix not saved");
    assert((await firstButton("Try again").count()) === 0, "a refusal is offered again");
    assert(await first.evaluate(() => localStorage.getItem("lmr.onboarding") === null), "onboarding counted as done");
    same(shares(), "Men's 40.0|Women's 40.0|Kids 20.0", "the stored mix");
    same(sqlite("SELECT count(*) FROM seasons WHERE name = 'Pohela Boishakh 2027'"), "1", "the seasons made");
  });

  await step("onboarding: busy on the mix offers Try again, which saves it without a second season", async () => {
    const lock = workspaceWriteLock(path.join(workspace, "loomaris.db"));
    try {
      await lock.hold();
      try {
        await firstButton("Enter Loomaris").click();
        await first.getByText(`${NOT_SAVED}the workspace is busy — another program is writing to it; try again.`).waitFor();
        assert((await firstButton("Try again").count()) === 1, "a busy workspace offers no Try again");
      } finally {
        await lock.release();
      }
      same(shares(), "Men's 40.0|Women's 40.0|Kids 20.0", "the mix stored while busy");
      await firstButton("Try again").click();
      await first.locator(".sidebar").waitFor();
    } finally {
      lock.close();
    }
    same(shares(), "Men's 50.0|Women's 30.0|Kids 20.0", "the stored mix");
    same(sqlite("SELECT count(*) FROM seasons WHERE name = 'Pohela Boishakh 2027'"), "1", "the seasons made");
    await first.locator(".sidebar .nav-item", { hasText: "Dashboard" }).first().click();
    await first.locator('[data-card="Category mix"]').getByText("Men's 50% · Women's 30% · Kids 20%", { exact: true }).waitFor();
    await first.context().close();
  });

  // A second first start: the workspace turns busy between the wizard's
  // share requests (a sqlite3 shell takes the write lock once the first is
  // answered). The wizard names the shares stored and the one not, and Try
  // again sends only that one.
  await step("onboarding: busy between the shares says what was stored, and Try again sends the rest", async () => {
    const second = await (await page.context().browser().newContext({ viewport: { width: 1280, height: 800 } })).newPage();
    second.setDefaultTimeout(30000);
    second.on("pageerror", (error) => pageErrors.push(String(error)));
    await second.addInitScript(() => localStorage.setItem("lmr.modelsDeferred", "true"));
    const button = (name) => second.getByRole("button", { name, exact: true });
    const puts = [];
    second.on("request", (request) => {
      if (request.method() === "PUT" && request.url().includes("/api/v1/categories/")) puts.push(request.postData());
    });
    const lock = workspaceWriteLock(path.join(workspace, "loomaris.db"));
    try {
      await second.goto(base);
      await button("Continue").click();
      await second.getByLabel("Target market").selectOption("Bangladesh");
      await button("Continue").click();
      await second.getByLabel("Season name").fill("Eid 2028");
      await button("Continue").click();
      // Stored now: Men's 50, Women's 30, Kids 20. Women's 30 is held already.
      await second.getByLabel("Men's", { exact: true }).fill("40");
      await second.getByLabel("Women's", { exact: true }).fill("30");
      await second.getByLabel("Kids", { exact: true }).fill("30");
      await button("Continue").click();
      let answered = 0;
      await second.route("**/api/v1/categories/*", async (route) => {
        if (route.request().method() === "PUT" && ++answered === 2) await lock.hold();
        await route.fallback();
      });
      try {
        await button("Enter Loomaris").click();
        await second
          .getByText(
            "The season “Eid 2028” is made and Men's 40% and Women's 30% are stored, but Kids 30% was not saved — " +
              "the workspace is busy — another program is writing to it; try again.",
          )
          .waitFor();
        assert((await button("Try again").count()) === 1, "a busy workspace offers no Try again");
      } finally {
        await lock.release();
      }
      await second.unroute("**/api/v1/categories/*");
      same(shares(), "Men's 40.0|Women's 30.0|Kids 20.0", "the mix stored while busy");
      assert(await second.evaluate(() => localStorage.getItem("lmr.onboarding") === null), "onboarding counted as done");
      // Men's, then Kids (answered busy); Women's already held its 30.
      same(puts.map((body) => JSON.parse(body).share_pct), [40, 30], "the shares sent");
      await button("Try again").click();
      await second.locator(".sidebar").waitFor();
      same(puts.map((body) => JSON.parse(body).share_pct), [40, 30, 30], "the shares sent, Try again's last");
      same(shares(), "Men's 40.0|Women's 30.0|Kids 30.0", "the stored mix");
      same(sqlite("SELECT count(*) FROM seasons WHERE name = 'Eid 2028'"), "1", "the seasons made");
    } finally {
      lock.close();
      await second.context().close();
    }
  });

  await step("no errors on the page", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}

process.exit(finish());
