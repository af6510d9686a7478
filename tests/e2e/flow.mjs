// The interface in a real browser: Debian's Chromium driven by Playwright
// against loomaris-devserver on a temporary workspace. Walks the first-run
// flow a person takes and checks each step on the page, with a screenshot of
// each screen.
//
//   node flow.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { assert, fullShot, ICON_INK_SCRIPT, launchChromium, pageApi, readArgs, startDevserver, stepRunner, workspaceWriteLock } from "./harness.mjs";

const args = readArgs();
const shots = path.resolve(args.screenshots);
mkdirSync(shots, { recursive: true });
const workspace = mkdtempSync(path.join(tmpdir(), "loomaris-e2e-"));
const { child: server, base } = await startDevserver(args.devserver, path.join(workspace, "ws"));
const browser = await launchChromium(args.ui);
const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
const page = await context.newPage();
page.setDefaultTimeout(30000);
const pageErrors = [];
page.on("pageerror", (error) => pageErrors.push(String(error)));

const { step, finish } = stepRunner((name) =>
  page.screenshot({ path: path.join(shots, `failed-${name.replace(/\W+/g, "-")}.png`), fullPage: true }),
);
const shot = (name) => fullShot(page, path.join(shots, `${name}.png`));
const text = (content, options = {}) => page.getByText(content, { exact: false, ...options });
const expectVisible = async (locator) => locator.first().waitFor({ state: "visible" });
const button = (name) => page.getByRole("button", { name, exact: true });
const nav = (name) => page.locator(".sidebar .nav-item", { hasText: name }).first();
const api = pageApi(page);


try {
  await step("onboarding wizard opens on a fresh workspace", async () => {
    await page.goto(base);
    await expectVisible(text("Welcome to Loomaris"));
    await expectVisible(text("Five quick steps — you can change all of this later."));
    assert(await button("Back").isDisabled(), "Back is enabled on the first step");
    await shot("01-onboarding");
  });

  await step("onboarding: mode, market, season and a balanced mix", async () => {
    await page.getByRole("button", { name: /Human mode — Team/ }).click();
    await button("Continue").click();
    assert(await button("Continue").isDisabled(), "Continue enabled without a country");
    await page.getByLabel("Target market").selectOption("Bangladesh");
    await button("Continue").click();
    await page.getByLabel("Season name").fill("Eid 2027");
    await page.getByLabel("Showroom Product Display date (Tentative)").fill("2027-02-20");
    await button("Continue").click();
    await expectVisible(text("Total: 0% — must total 100%"));
    assert((await button("Balance to 100").count()) === 0, "balance offered at 0%");
    await page.getByLabel("Men's", { exact: true }).fill("50");
    await page.getByLabel("Women's", { exact: true }).fill("30");
    await page.getByLabel("Kids", { exact: true }).fill("10");
    await expectVisible(text("Total: 90% — must total 100%"));
    assert(await button("Continue").isDisabled(), "Continue enabled at 90%");
    await button("Balance to 100").click();
    await expectVisible(text("Total: 100% ✓"));
    await button("Continue").click();
    await expectVisible(text("Target market Bangladesh · Showroom Product Display (Tentative) 2027-02-20"));
    await expectVisible(text("mix 60/30/10 (Men's/Women's/Kids)."));
    await shot("02-onboarding-summary");
    await button("Enter Loomaris").click();
    // The shell can show before the model status is known; once it is, an
    // incomplete pack brings up the model manager, which lets one go on.
    const later = button("Download later — generation stays off until the pack is complete");
    const banner = text("AI models aren't downloaded yet");
    await later.or(banner).first().waitFor({ state: "visible" });
    if (await later.isVisible()) await later.click();
    await expectVisible(page.locator(".sidebar"));
  });

  await step("the header shows the mode chosen at onboarding, also after a reload", async () => {
    const human = page.locator(".mode-toggle button", { hasText: "Human" });
    await expectVisible(page.locator(".mode-toggle"));
    for (const when of ["after onboarding", "after a reload"]) {
      assert((await human.getAttribute("class")) === "on", `the header is not in Human mode ${when}`);
      await expectVisible(page.locator("header .hint, .hint", { hasText: "Team" }).first());
      if (when === "after onboarding") {
        await page.reload();
        await expectVisible(page.locator(".sidebar"));
      }
    }
  });

  await step("icon characters draw in colour, not as empty boxes", async () => {
    const { ink, coloured } = await page.evaluate(`(() => {${ICON_INK_SCRIPT}})()`);
    assert(ink > 0 && coloured > 0, `the icon drew ${ink} pixels, ${coloured} in colour`);
  });

  await step("the shell shows the first season and a finished setup", async () => {
    await expectVisible(text("Done ✓"));
    await expectVisible(page.locator(".meter-pct", { hasText: "100%" }));
    const select = page.getByLabel("Active season");
    await select.locator("option", { hasText: "Eid 2027" }).first().waitFor({ state: "attached" });
    assert((await select.inputValue()) !== "", "no active season chosen");
    await shot("03-shell");
  });

  await step("seasons screen lists the season made by onboarding", async () => {
    await nav("Seasons").click();
    const row = page.locator(".season-row", { hasText: "Eid 2027" });
    await expectVisible(row);
    await expectVisible(row.getByText("Eid · showroom 2027-02-20"));
    await expectVisible(row.locator(".pill.active", { hasText: "active" }));
    await expectVisible(row.getByRole("button", { name: "Close season" }));
    await shot("04-seasons");
  });

  await step("planner: the onboarding mix, facts, allocation, a style and the timeline", async () => {
    await nav("Season Planner").click();
    await page.locator("#planner-season option", { hasText: "Eid 2027 (Eid) — active" }).waitFor({ state: "attached" });
    const shareOf = (name) => page.getByLabel(`Share for ${name}`);
    await expectVisible(shareOf("Men's"));
    assert((await shareOf("Men's").inputValue()) === "60", "Men's share is not 60");
    assert((await shareOf("Women's").inputValue()) === "30", "Women's share is not 30");
    assert((await shareOf("Kids").inputValue()) === "10", "Kids share is not 10");
    await page.getByLabel("Unit target (pieces)").fill("-5");
    await button("Save season facts").click();
    await expectVisible(text("The unit target must be a number of pieces, 0 or more."));
    await page.getByLabel("Unit target (pieces)").fill("1000");
    await button("Save season facts").click();
    await expectVisible(text("Season plan saved."));
    await expectVisible(text("Mix totals 100% · Allocated 1,000 of 1,000 pieces · 0 styles this season"));
    await expectVisible(page.locator('tr[data-category="Men\'s"] td', { hasText: "600" }));
    await expectVisible(page.locator(".timeline-row", { hasText: "Fabric in" }).getByText("2027-01-30"));
    await expectVisible(text("Social posting starts 2027-02-06"));
    // Text that is no number reads as an empty number field: it must be refused,
    // not sent as "no target" or as a share of 0.
    const unitTarget = page.getByLabel("Unit target (pieces)");
    await unitTarget.fill("");
    await unitTarget.pressSequentially("e");
    await button("Save season facts").click();
    await expectVisible(text("The unit target must be a number of pieces, 0 or more."));
    await expectVisible(text("Allocated 1,000 of 1,000 pieces"));
    await unitTarget.fill("1000");
    await shareOf("Kids").fill("");
    await shareOf("Kids").pressSequentially("e");
    await button("Save mix").click();
    await expectVisible(text("Share for Kids must be between 0 and 100."));
    assert((await text("Mix saved — pieces re-allocated exactly.").count()) === 0, "a share of no number was saved");
    await expectVisible(page.locator('tr[data-category="Kids"] td', { hasText: "100" }));
    await shareOf("Kids").fill("150");
    await button("Save mix").click();
    await expectVisible(text("Share for Kids must be between 0 and 100."));
    await shareOf("Kids").fill("10");
    await page.getByLabel("Style code").fill("LX-TEE-001");
    await page.getByLabel("Style name").fill("Purple Neck Tee Shirt");
    await button("Create style").click();
    await expectVisible(text("Style created ✓"));
    await expectVisible(text("Styles this season (1)"));
    await expectVisible(text("LX-TEE-001 — Purple Neck Tee Shirt"));
    // Names from the core are shown as text, never run as markup.
    const markup = '<img src="x" onerror="window.__ranMarkup = true"><b>Bold</b>';
    await page.getByLabel("Style code").fill("LX-TEE-002");
    await page.getByLabel("Style name").fill(markup);
    await button("Create style").click();
    await expectVisible(text(`LX-TEE-002 — ${markup}`));
    assert((await page.locator(".style-list img, .style-list b").count()) === 0, "a style name became markup");
    assert((await page.evaluate(() => window.__ranMarkup)) === undefined, "a style name ran as script");
    await page.getByLabel("Style code").fill("LX-TEE-001");
    await page.getByLabel("Style name").fill("Again");
    await button("Create style").click();
    await expectVisible(page.locator(".error", { hasText: /conflict|already|exists/i }));
    assert((await page.getByLabel("Style code").inputValue()) === "LX-TEE-001", "the refused form lost its input");
    await shot("05-season-planner");
  });

  await step("size charts: create a chart, add a row, save a new version", async () => {
    await nav("Size Charts").click();
    await expectVisible(text("No workspace users yet — actions run in workspace mode."));
    await page.getByLabel("Name", { exact: true }).fill("Women Kurti BD");
    await page.getByLabel("Sizes (comma separated)").fill("S, , M,, L");
    await page.getByLabel("Guide it comes from (optional)").fill("LX Size Guide");
    await button("Create chart").click();
    await expectVisible(text("Chart “Women Kurti BD” created at version 1."));
    await expectVisible(text("Women Kurti BD — version 1"));
    await button("Add measurement row").click();
    await page.getByLabel("code 1").fill("A");
    await page.getByLabel("name 1").fill("Chest");
    await page.getByLabel("S 1").fill("40");
    await page.getByLabel("M 1").fill("42.5");
    await page.getByLabel("L 1").fill("44 1/2");
    await page.getByLabel("Ratio M").fill("2");
    // A cell that is no number is named, and nothing is sent.
    await page.getByLabel("M 1").fill("forty");
    await button("Save as version 2").click();
    await expectVisible(text("Not a number, so nothing was saved: Chest, size M: “forty”."));
    assert((await api("GET", "/size-charts")).body.size_charts[0].version === 1, "a refused save was sent");
    await page.getByLabel("M 1").fill("42.5");
    await button("Save as version 2").click();
    await expectVisible(text("Saved — “Women Kurti BD” is now version 2."));
    await expectVisible(button("Save as version 3"));
    const stored = (await api("GET", "/size-charts")).body.size_charts[0];
    assert(JSON.stringify(stored.sizes) === '["S","M","L"]', `sizes stored as ${JSON.stringify(stored.sizes)}`);
    assert(
      JSON.stringify(stored.poms[0].values) === '{"L":"44 1/2","M":42.5,"S":40}',
      `values stored as ${JSON.stringify(stored.poms[0].values)}`,
    );
    assert(JSON.stringify(stored.ratios) === '{"M":2}', `ratios stored as ${JSON.stringify(stored.ratios)}`);
    await expectVisible(page.locator(".chart-row", { hasText: "LX Size Guide · S, M, L · in" }));
    await shot("06-size-charts");
  });

  await step("size charts: the guide filter lists the charts' guides; a chart stored in mm saves in mm", async () => {
    const database = path.join(workspace, "ws", "loomaris.db");
    const sql = (statement) => execFileSync("sqlite3", [database, statement], { encoding: "utf8" }).trim();
    assert((await api("POST", "/size-charts", { name: "House tee", sizes: ["S", "M"] })).status === 201, "house chart");
    // Stored before the unit rule: the core no longer makes charts in mm.
    sql(
      "INSERT INTO size_charts (name, unit, sizes_json, poms_json, ratios_json, version, updated_at) " +
        "VALUES ('Old mm chart', 'mm', '[\"S\",\"M\"]', '[]', '{}', 1, datetime('now'))",
    );
    await nav("Team & Hiring").click();
    await nav("Size Charts").click();
    const guide = page.getByLabel("Guide", { exact: true });
    await expectVisible(page.locator(".chart-row", { hasText: "Old mm chart" }));
    const options = await guide.locator("option").allTextContents();
    assert(JSON.stringify(options) === '["All guides","LX Size Guide","House charts"]', `guide options: ${JSON.stringify(options)}`);
    await guide.selectOption({ label: "LX Size Guide" });
    assert((await guide.locator("option:checked").textContent()) === "LX Size Guide", "the guide filter snapped back");
    const listed = async () => page.locator(".chart-row .chart-name").allTextContents();
    assert(JSON.stringify(await listed()) === '["Women Kurti BD"]', `LX charts: ${JSON.stringify(await listed())}`);
    await guide.selectOption({ label: "House charts" });
    assert(JSON.stringify(await listed()) === '["House tee","Old mm chart"]', `house charts: ${JSON.stringify(await listed())}`);

    await page.locator(".chart-row", { hasText: "Old mm chart" }).click();
    await expectVisible(text("Old mm chart — version 1"));
    const unit = page.getByLabel("Unit", { exact: true }).first();
    assert((await unit.inputValue()) === "mm", `unit shown as ${await unit.inputValue()}`);
    const units = await unit.locator("option").allTextContents();
    assert(JSON.stringify(units) === '["mm","in","cm"]', `units offered: ${JSON.stringify(units)}`);
    await page.getByLabel("Sizes (in order, comma separated)").fill("S, M, L");
    await button("Save as version 2").click();
    await expectVisible(text("Saved — “Old mm chart” is now version 2."));
    assert(sql("SELECT unit || '/' || version || '/' || sizes_json FROM size_charts WHERE name = 'Old mm chart'") === 'mm/2/["S","M","L"]', "the mm chart's save was not stored as sent");
    await unit.selectOption("cm");
    await button("Save as version 3").click();
    await expectVisible(text("Saved — “Old mm chart” is now version 3."));
    assert(sql("SELECT unit || '/' || version FROM size_charts WHERE name = 'Old mm chart'") === "cm/3", "the unit moved to cm was not stored");
  });

  let ceoId = null;
  await step("team: the CEO account and a designer with a temporary password", async () => {
    await nav("Team & Hiring").click();
    await expectVisible(text("No accounts yet — create the CEO account below to begin"));
    assert(await page.getByLabel("Role", { exact: true }).isDisabled(), "role not fixed while there are no users");
    await page.getByLabel("New username").fill("owner");
    await page.getByLabel("Temporary password (8+ characters)").fill("short12");
    assert(await button("Create account").isDisabled(), "7 characters accepted");
    await page.getByLabel("Temporary password (8+ characters)").fill("ownerpass1");
    await button("Create account").click();
    await expectVisible(text("Account created ✓"));
    await expectVisible(text("Can manage users · Can edit the roster"));
    await page.getByLabel("New username").fill("rina");
    await page.getByLabel("Role", { exact: true }).selectOption("Designer");
    await page.getByLabel("Temporary password (8+ characters)").fill("temppass1");
    await button("Create account").click();
    await expectVisible(page.locator('tr[data-user="rina"]', { hasText: "must change password" }));
    await shot("07-team-accounts");
    const users = await api("GET", "/users");
    ceoId = users.body.users.find((user) => user.is_ceo).id;
  });

  await step("team: a salary band and a roster entry with probation", async () => {
    await page.getByLabel("Band name").fill("B1");
    await page.getByLabel("Monthly figure").fill("25000");
    await button("Add band").click();
    await expectVisible(text("Salary band added ✓"));
    await expectVisible(page.locator("td", { hasText: "25,000.00 BDT" }));
    await page.getByLabel("Name", { exact: true }).fill("Rina Akter");
    await page.getByLabel("Designation").fill("Designer");
    await page.getByLabel("Salary band").selectOption("B1");
    await page.getByLabel("Salary / month").fill("30000");
    await page.getByLabel("Joining date").fill("2026-01-01");
    await page.getByLabel("Login (optional)").selectOption({ label: "rina — Designer" });
    await button("Add person").click();
    await expectVisible(text("Added to the roster ✓"));
    const row = page.locator('tr[data-member="Rina Akter"]');
    await expectVisible(row.getByText("30,000.00 BDT"));
    await expectVisible(row.getByText("2026-04-01"));
    await expectVisible(row.getByText("rina", { exact: true }));
    await shot("08-team-roster");
  });

  await step("modules: the CEO switches Marketing off and on again", async () => {
    await nav("Modules").click();
    const card = page.locator('[data-module="marketing"]');
    await expectVisible(card.getByText("Active"));
    // Every card carries its module's name, although the reply gives keys only.
    const names = {
      marketing: "Marketing",
      "social-media": "Social Media",
      "orders-sales": "Orders & Sales",
      production: "Production",
      "vendor-programme": "Vendor Programme",
      "team-hiring": "Team & Hiring",
      "rnd-lab": "R&D Lab",
    };
    for (const [key, name] of Object.entries(names)) {
      const title = await page.locator(`[data-module="${key}"] .module-head b`).innerText();
      assert(title === name, `the ${key} card is titled ${JSON.stringify(title)}`);
    }
    await card.getByRole("button", { name: "Turn off" }).click();
    await expectVisible(card.getByText("Switched off"));
    await shot("09-modules");
    await card.getByRole("button", { name: "Turn on" }).click();
    await expectVisible(card.getByText("Active"));
  });

  await step("with sign-in on, the sign-in screen guards every screen", async () => {
    const enabled = await api("POST", "/session/enable", { actor_id: ceoId });
    assert(enabled.status === 200, `session/enable answered ${enabled.status}`);
    await page.reload();
    await expectVisible(text("Sign in to this workspace."));
    assert((await page.locator(".sidebar").count()) === 0, "the shell is reachable while signed out");
    await page.getByLabel("Username").fill("   ");
    await page.getByLabel("Password").fill("x");
    assert(await button("Sign in").isDisabled(), "a blank user name enables Sign in");
    await page.getByLabel("Username").fill(" rina ");
    await page.getByLabel("Password").fill("wrongpass");
    await button("Sign in").click();
    await expectVisible(text("unauthorized: wrong username or password"));
    await shot("10-sign-in");
  });

  await step("a temporary password leads to the forced change, then the shell", async () => {
    await page.getByLabel("Password").fill("temppass1");
    await button("Sign in").click();
    await expectVisible(text("Welcome, rina. Your account uses a temporary password"));
    await page.getByLabel("New password").fill("rinapass9");
    await page.getByLabel("Type it again").fill("rinapass0");
    await button("Set password and continue").click();
    await expectVisible(text("The two passwords do not match."));
    await shot("11-password-change");
    await page.getByLabel("Type it again").fill("rinapass9");
    await button("Set password and continue").click();
    await expectVisible(page.locator(".user-chip", { hasText: "rina · Designer" }));
    await expectVisible(page.locator(".avatar", { hasText: "RI" }));
    await shot("12-signed-in");
  });

  await step("a sign-out on a busy workspace says so and offers Try again, which signs out", async () => {
    const lock = workspaceWriteLock(path.join(workspace, "ws", "loomaris.db"));
    const signedIn = async () => (await pageApi(page)("GET", "/session/me")).body.user?.username ?? null;
    try {
      await lock.hold();
      try {
        await button("Sign out").click();
        await expectVisible(text("⚠ You are still signed in — the workspace is busy — another program is writing to it; try again"));
        assert((await button("Try again").count()) === 1, "a busy sign-out offers no Try again");
        await shot("13-sign-out-busy");
      } finally {
        await lock.release();
      }
      assert((await signedIn()) === "rina", "the session ended while the workspace was busy");
      await expectVisible(page.locator(".user-chip", { hasText: "rina · Designer" }));
      await button("Try again").click();
      await expectVisible(text("Sign in to this workspace."));
      assert((await signedIn()) === null, "the session is still on after Try again");
    } finally {
      lock.close();
    }
  });

  await step("signing out returns to the sign-in screen", async () => {
    await page.getByLabel("Username").fill("rina");
    await page.getByLabel("Password").fill("rinapass9");
    await button("Sign in").click();
    await expectVisible(page.locator(".user-chip", { hasText: "rina · Designer" }));
    await button("Sign out").click();
    await expectVisible(text("Sign in to this workspace."));
  });

  await step("no script errors on the page", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await browser.close().catch(() => {});
  server.kill("SIGTERM");
  rmSync(workspace, { recursive: true, force: true });
}

process.exit(finish());
