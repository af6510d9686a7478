// "Try again" sends what the screen holds, in Debian's Chromium against
// loomaris-devserver with the CEO signed in. With the sqlite3 shell holding
// the workspace's write lock, a change on each screen of the table below is
// answered busy; while the busy line shows, the user corrects the form (or
// opens another record). "Try again" is then withdrawn, what was typed stays,
// and the screen's own button stores the corrected value — never the first
// one, and never on a record no longer shown (read back with the sqlite3
// shell or the core). A change the core took whose reload answers busy is
// said saved, is not offered again and is drawn once the read answers, when
// the line that waited for the read goes (Planner, Stock, Vendors). The
// onboarding wizard stays open with what was typed when its season is not
// made, and makes it once the workspace is free.
//
//   node tryagain.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import path from "node:path";
import { assert, flowTools, fullShot, openWorkspace, shellPage, signedInCeoWithFrozenPack, stepRunner, workspaceWriteLock } from "./harness.mjs";

const { workspace, base, shots, browser, close } = await openWorkspace("tryagain");
const { page, errors: pageErrors } = await shellPage(browser);
const { made, text, visible, button, sidebar, sqlite } = flowTools(page, workspace);
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "tryagain-failed.png")));
const lock = workspaceWriteLock(path.join(workspace, "loomaris.db"));

const BUSY = "the workspace is busy — another program is writing to it; try again";
const SAVED = "The change is saved; the workspace is busy, so the screen reads it back by itself once it is free.";
const tryAgain = () => page.getByRole("button", { name: "Try again", exact: true });
// Whether a button is gone: a change to the form withdraws Try again with the
// render after it, so the check waits that long before it counts.
const withdrawn = async (locator) => {
  await locator.waitFor({ state: "detached", timeout: 3000 }).catch(() => {});
  return (await locator.count()) === 0;
};
const question = () => page.getByRole("alertdialog");
const record = () => page.getByTestId("production-record");
const row = (id) => page.locator(`tr[data-order="${id}"]`);
let seasonId = 0;
let styleId = 0;
let campaignId = 0;
const orders = {};

// A change on each screen that offers Try again: the form as first sent, the
// correction made while the busy line shows (and the field that must still
// hold it), how the screen's own button sends it, and what is stored.
const SCREENS = [
  {
    screen: "Seasons",
    prepare: () => page.getByLabel("Season name").fill("Eid 2O28"),
    press: () => button("Create season").click(),
    change: () => page.getByLabel("Season name").fill("Eid 2028"),
    kept: () => page.getByLabel("Season name"),
    resend: () => button("Create season").click(),
    done: () => visible(page.locator(".season-row", { hasText: "Eid 2028" })),
    stored: () => sqlite("SELECT group_concat(name, '|') FROM seasons WHERE name LIKE 'Eid 2_28'"),
    expected: "Eid 2028",
  },
  {
    screen: "Season Planner",
    prepare: async () => {
      await page.locator("#planner-season").selectOption(String(seasonId));
      await page.getByLabel("Target market").fill("Bangladesh typo");
    },
    press: () => button("Save season facts").click(),
    change: () => page.getByLabel("Target market").fill("Bangladesh"),
    kept: () => page.getByLabel("Target market"),
    resend: () => button("Save season facts").click(),
    done: () => visible(text("Season plan saved.")),
    stored: () => sqlite(`SELECT target_market FROM seasons WHERE id = ${seasonId}`),
    expected: "Bangladesh",
  },
  {
    screen: "Size Charts",
    prepare: () => page.getByLabel("Name", { exact: true }).fill("Women Kurti typo"),
    press: () => button("Create chart").click(),
    change: () => page.getByLabel("Name", { exact: true }).fill("Women Kurti"),
    kept: () => page.getByLabel("Name", { exact: true }),
    resend: () => button("Create chart").click(),
    done: () => visible(text("Chart “Women Kurti” created at version 1.")),
    stored: () => sqlite("SELECT group_concat(name, '|') FROM size_charts WHERE name LIKE 'Women Kurti%'"),
    expected: "Women Kurti",
  },
  {
    screen: "Costing",
    prepare: async () => {
      await page.getByTestId("costing-panel").waitFor();
      await page.getByTestId("costing-panel").getByLabel("Currency").fill("USD");
    },
    press: () => button("New cost sheet").click(),
    change: () => page.getByTestId("costing-panel").getByLabel("Currency").fill("EUR"),
    kept: () => page.getByTestId("costing-panel").getByLabel("Currency"),
    resend: () => button("New cost sheet").click(),
    done: () => visible(page.getByText(/^Sheet #1 · EUR · Draft/)),
    stored: () => sqlite("SELECT group_concat(currency, '|') FROM cost_sheets"),
    expected: "EUR",
  },
  {
    screen: "Team & Hiring",
    prepare: async () => {
      await page.getByLabel("Band name").fill("Senior designer");
      await page.getByLabel("Monthly figure").fill("30000");
    },
    press: () => button("Add band").click(),
    change: () => page.getByLabel("Monthly figure").fill("35000"),
    kept: () => page.getByLabel("Monthly figure"),
    resend: () => button("Add band").click(),
    done: () => visible(text("Salary band added ✓")),
    stored: () => sqlite("SELECT group_concat(salary_minor, '|') FROM team_role_bands"),
    expected: "3500000",
  },
  {
    screen: "Vendors",
    prepare: () => page.getByLabel("New local vendor").fill("Padma Trmis"),
    press: () => button("Add local vendor").click(),
    change: () => page.getByLabel("New local vendor").fill("Padma Trims"),
    kept: () => page.getByLabel("New local vendor"),
    resend: () => button("Add local vendor").click(),
    done: () => visible(text("Padma Trims added as a local vendor ✓")),
    stored: () => sqlite("SELECT group_concat(name, '|') FROM vendors WHERE name LIKE 'Padma%'"),
    expected: "Padma Trims",
  },
  {
    screen: "Production",
    what: "a final QC fail corrected to a pass with a note",
    prepare: async () => {
      await row(orders.qc.id).click();
      await visible(record().getByRole("heading", { name: new RegExp(`^${orders.qc.order_no} — QC pending`) }));
      await page.getByLabel("Result", { exact: true }).selectOption("fail");
    },
    press: async () => {
      await button("Record QC check").click();
      await question().getByRole("button", { name: "Record the fail", exact: true }).click();
    },
    change: async () => {
      await page.getByLabel("Result", { exact: true }).selectOption("pass");
      await page.getByLabel("Note", { exact: true }).fill("actually it passed");
    },
    kept: () => page.getByLabel("Note", { exact: true }),
    resend: () => button("Record QC check").click(),
    done: () => visible(text("Final QC passed ✓ — the order is Ready.")),
    stored: () =>
      sqlite(
        `SELECT group_concat(stage || ' ' || result || ' ' || coalesce(note, ''), '|') FROM production_qc_checks WHERE production_order_id = ${orders.qc.id}` +
          `; SELECT count(*) FROM vendor_qc_events`,
      ),
    expected: "final pass actually it passed\n0",
  },
  {
    screen: "Production",
    what: "a cancel, then another order opened",
    prepare: () => row(orders.first.id).click(),
    press: async () => {
      await record().getByRole("button", { name: "Move to Cancelled", exact: true }).click();
      await question().getByRole("button", { name: "Move to Cancelled", exact: true }).click();
    },
    change: async () => {
      await row(orders.second.id).click();
      await visible(record().getByRole("heading", { name: new RegExp(`^${orders.second.order_no} — `) }));
    },
    stored: () => sqlite(`SELECT group_concat(status, '|') FROM production_orders WHERE id IN (${orders.first.id}, ${orders.second.id})`),
    expected: "placed|placed",
  },
  {
    screen: "Orders & Sales",
    prepare: async () => {
      await page.getByLabel("Customer name").fill("Farhana");
      await button("Add a line").click();
      await page.getByLabel("Colourway").fill("Sand");
      await page.getByLabel("Size not recorded").check();
      await page.getByLabel("Pieces sold").fill("2");
    },
    press: () => button("Record order").click(),
    change: () => page.getByLabel("Pieces sold").fill("3"),
    kept: () => page.getByLabel("Pieces sold"),
    resend: () => button("Record order").click(),
    done: () => visible(text("Order recorded — it is New")),
    stored: () => sqlite("SELECT group_concat(qty, '|') FROM sales_order_lines"),
    expected: "3",
  },
  {
    screen: "Marketing",
    prepare: async () => {
      await page.locator("#marketing-campaign").selectOption(String(campaignId));
      await page.locator('.copy-card[data-channel="fb"] textarea').fill("Eid is hre.");
    },
    press: () => page.locator('.copy-card[data-channel="fb"]').getByRole("button", { name: "Save copy", exact: true }).click(),
    change: () => page.locator('.copy-card[data-channel="fb"] textarea').fill("Eid is here — order by Friday."),
    kept: () => page.locator('.copy-card[data-channel="fb"] textarea'),
    resend: () => page.locator('.copy-card[data-channel="fb"]').getByRole("button", { name: "Save copy", exact: true }).click(),
    done: () => visible(text("copy saved.")),
    stored: async () => (await made("GET", `/marketing/campaigns/${campaignId}`)).copies.find((copy) => copy.channel_key === "fb").text,
    expected: "Eid is here — order by Friday.",
  },
  {
    screen: "Social Media",
    prepare: async () => {
      await page.getByLabel("Day name").fill("Brand Anniversry Sale");
      await page.getByLabel("Date", { exact: true }).fill(`${new Date().getFullYear()}-11-20`);
    },
    press: () => button("✦ Create day & add to calendar").click(),
    change: () => page.getByLabel("Day name").fill("Brand Anniversary Sale"),
    kept: () => page.getByLabel("Day name"),
    resend: () => button("✦ Create day & add to calendar").click(),
    done: () => visible(text("Day added to the calendar.")),
    stored: () => sqlite("SELECT group_concat(name, '|') FROM social_days WHERE name LIKE 'Brand Anniv%'"),
    expected: "Brand Anniversary Sale",
  },
  {
    screen: "R&D Lab",
    prepare: async () => {
      await page.getByRole("tab", { name: "Trends", exact: true }).click();
      await page.getByLabel("Trend title").fill("Block prnts");
    },
    press: () => button("+ Add trend").click(),
    change: () => page.getByLabel("Trend title").fill("Block prints"),
    kept: () => page.getByLabel("Trend title"),
    resend: () => button("+ Add trend").click(),
    done: () => visible(text("Trend added — marked as spotted by you.")),
    stored: () => sqlite("SELECT group_concat(title, '|') FROM rnd_trends WHERE title LIKE 'Block pr%'"),
    expected: "Block prints",
  },
];

try {
  await step("the CEO signed in on a season with a frozen pack, a vendor, three orders and a campaign", async () => {
    await page.goto(base);
    const prepared = await signedInCeoWithFrozenPack(page, made);
    const { ceoId, vendorId, versionId } = prepared;
    seasonId = prepared.seasonId;
    styleId = prepared.styleId;
    const place = () =>
      made("POST", "/production/orders", {
        vendor_id: vendorId,
        version_id: versionId,
        order_kind: "sample",
        quantity_total: 6,
        actor_id: ceoId,
      });
    orders.qc = await place();
    orders.first = await place();
    orders.second = await place();
    for (const status of ["in_production", "qc_pending"])
      await made("POST", `/production/orders/${orders.qc.id}/transition`, { status, actor_id: ceoId });
    campaignId = (await made("POST", "/marketing/campaigns", { season_id: seasonId, style_id: styleId, actor_id: ceoId })).campaign.id;
    await made("PUT", `/marketing/campaigns/${campaignId}/copies/fb`, { text: "Eid is here.", actor_id: ceoId });
    await prepared.signIn();
  });

  for (const { screen, what, prepare, press, change, kept, resend, done, stored, expected } of SCREENS) {
    await step(`${screen}${what ? ` (${what})` : ""}: changed while busy, Try again is withdrawn and what is shown is stored`, async () => {
      await sidebar("Dashboard").click();
      await sidebar(screen).click();
      await prepare();
      const before = await stored();
      await lock.hold();
      let typed = null;
      try {
        await press();
        await visible(page.getByText(BUSY).first());
        assert((await tryAgain().count()) === 1, `${screen} offers no Try again for a busy workspace`);
        await change();
        typed = kept ? await kept().inputValue() : null;
      } finally {
        await lock.release();
      }
      assert(await withdrawn(tryAgain()), `${screen} still offers Try again after the form changed`);
      assert((await stored()) === before, `${screen} wrote while the workspace was busy`);
      if (kept) assert((await kept().inputValue()) === typed, `${screen} lost what was typed: ${await kept().inputValue()}`);
      await resend?.();
      await done?.();
      const now = await stored();
      assert(now === expected, `${screen} stored ${JSON.stringify(now)}, not ${JSON.stringify(expected)}`);
    });
  }

  // The core takes the change; the reads after it are answered busy twice.
  const busyReads = async (pattern, count) => {
    let left = count;
    await page.route(pattern, (route) => {
      if (route.request().method() !== "GET" || left === 0) return route.fallback();
      left -= 1;
      return route.fulfill({ status: 503, json: { error: { code: "busy", message: BUSY } } });
    });
    return () => page.unroute(pattern);
  };

  await step("Social Media: a day taken whose calendar read is busy is said saved, not offered again, and drawn once read", async () => {
    await sidebar("Dashboard").click();
    await sidebar("Social Media").click();
    await page.getByLabel("Day name").fill("Founders Day");
    await page.getByLabel("Date", { exact: true }).fill(`${new Date().getFullYear()}-12-05`);
    const unroute = await busyReads("**/api/v1/social/days?*", 2);
    try {
      await button("✦ Create day & add to calendar").click();
      await visible(text(`Day added to the calendar. ${SAVED}`));
      assert((await tryAgain().count()) === 0, "a day the core took is offered again");
      await visible(page.locator(".day-card h3", { hasText: "Founders Day" }));
    } finally {
      await unroute();
    }
    assert(sqlite("SELECT count(*) FROM social_days WHERE name = 'Founders Day'") === "1", "the day is not stored once");
  });

  await step("Marketing: a checklist item taken whose view read is busy is said saved and drawn once read", async () => {
    await sidebar("Dashboard").click();
    await sidebar("Marketing").click();
    await page.locator("#marketing-campaign").selectOption(String(campaignId));
    await page.getByLabel("New checklist item").fill("Book the photographer");
    const unroute = await busyReads(`**/api/v1/marketing/campaigns/${campaignId}`, 2);
    try {
      await button("+ Add item").click();
      await visible(text(SAVED));
      assert((await tryAgain().count()) === 0, "a checklist the core took is offered again");
      await page.getByText(BUSY).first().waitFor({ state: "detached" });
      await visible(page.locator(".checklist li", { hasText: "Book the photographer" }));
    } finally {
      await unroute();
    }
    const checklist = JSON.parse(sqlite(`SELECT checklist_json FROM marketing_campaigns WHERE id = ${campaignId}`));
    assert(checklist.filter((item) => item.label === "Book the photographer").length === 1, `the checklist is ${JSON.stringify(checklist)}`);
  });

  // A change the core takes whose read back is answered busy once: the line
  // that waits for the read goes once it answers, the change's words stay.
  const WAITING = page.getByText(/by itself once it is free/);
  const READ_BACK = [
    {
      screen: "Season Planner",
      prepare: async () => {
        await page.locator("#planner-season").selectOption(String(seasonId));
        await page.getByLabel("Target market").fill("Bangladesh and Nepal");
      },
      busy: "**/api/v1/seasons",
      press: () => button("Save season facts").click(),
      said: "Season plan saved.",
      stored: () => sqlite(`SELECT target_market FROM seasons WHERE id = ${seasonId}`),
      expected: "Bangladesh and Nepal",
    },
    {
      screen: "Orders & Sales",
      prepare: async () => {
        await made("POST", "/stock/grn", { season_id: seasonId, style_id: styleId, colourway: "Sand", size_label: "M", qty: 10 });
        // Opened again, the screen reads the received stock.
        await sidebar("Dashboard").click();
        await sidebar("Orders & Sales").click();
        await page.getByRole("tab", { name: "Stock", exact: true }).click();
        await page.getByLabel("Delta Sand M").fill("-1");
        await page.getByLabel("Reason Sand M").fill("kept as a sample");
      },
      busy: "**/api/v1/stock?*",
      press: () => button("Adjust").click(),
      said: "Adjustment recorded in the ledger.",
      stored: async () => (await made("GET", `/stock?season_id=${seasonId}`)).stock.map((row) => `${row.size_label} ${row.qty}`).join("|"),
      expected: "M 9",
    },
    {
      screen: "Vendors",
      prepare: () => page.getByLabel("New local vendor").fill("Meghna Trims"),
      busy: "**/api/v1/vendors",
      press: () => button("Add local vendor").click(),
      said: "Meghna Trims added as a local vendor ✓",
      stored: () => sqlite("SELECT group_concat(name, '|') FROM vendors WHERE name LIKE 'Meghna%'"),
      expected: "Meghna Trims",
    },
  ];
  for (const { screen, prepare, busy, press, said, stored, expected } of READ_BACK) {
    await step(`${screen}: a change read back busy waits by itself, and the waiting line goes once the read answers`, async () => {
      await sidebar("Dashboard").click();
      await sidebar(screen).click();
      await prepare();
      const unroute = await busyReads(busy, 1);
      try {
        await press();
        await visible(WAITING.first());
        await WAITING.first().waitFor({ state: "detached", timeout: 5000 });
      } finally {
        await unroute();
      }
      await visible(page.getByText(said, { exact: true }));
      assert((await tryAgain().count()) === 0, `${screen} offers a change the core took again`);
      const now = await stored();
      assert(now === expected, `${screen} stored ${JSON.stringify(now)}, not ${JSON.stringify(expected)}`);
    });
  }

  await step("the page raised no error", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });

  // A first start on the same workspace: onboarding in a page of its own.
  const first = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
  first.setDefaultTimeout(30000);
  const firstErrors = [];
  first.on("pageerror", (error) => firstErrors.push(String(error)));
  await first.addInitScript(() => localStorage.setItem("lmr.modelsDeferred", "true"));
  const wizard = () => first.getByText("Welcome to Loomaris");
  const firstButton = (name) => first.getByRole("button", { name, exact: true });
  const seasonsNamed = (name) => sqlite(`SELECT count(*) FROM seasons WHERE name = '${name}'`);

  await step("onboarding: a season the core refuses keeps the wizard open with what was typed, without Try again", async () => {
    await first.goto(base);
    await firstButton("Continue").click();
    await first.getByLabel("Target market").selectOption("Bangladesh");
    await firstButton("Continue").click();
    await first.getByLabel("Season name").fill("Pohela Boishakh 2O27");
    await firstButton("Continue").click();
    await first.getByLabel("Men's", { exact: true }).fill("40");
    await first.getByLabel("Women's", { exact: true }).fill("30");
    await first.getByLabel("Kids", { exact: true }).fill("30");
    await firstButton("Continue").click();
    await first.route("**/api/v1/seasons", (route) =>
      route.request().method() === "POST"
        ? route.fulfill({ status: 400, json: { error: { code: "validation", message: "showroom_date is required" } } })
        : route.fallback(),
    );
    await firstButton("Enter Loomaris").click();
    await first.getByText("The season was not made — showroom_date is required. Go back to change it.").waitFor();
    assert((await wizard().count()) === 1, "the wizard closed on a refused season");
    assert((await first.getByRole("button", { name: "Try again" }).count()) === 0, "a refusal is offered again");
    await first.unroute("**/api/v1/seasons");
    assert(await first.evaluate(() => localStorage.getItem("lmr.onboarding") === null), "onboarding counted as done");
  });

  await step("onboarding: busy, the name corrected, Try again withdrawn; Enter Loomaris makes the corrected season", async () => {
    await lock.hold();
    try {
      await firstButton("Enter Loomaris").click();
      await first.getByText(BUSY).waitFor();
      assert((await first.getByRole("button", { name: "Try again" }).count()) === 1, "a busy workspace offers no Try again");
      await firstButton("Back").click();
      await firstButton("Back").click();
      await first.getByLabel("Season name").fill("Pohela Boishakh 2027");
      assert(await withdrawn(first.getByRole("button", { name: "Try again" })), "Try again outlives the change");
      await firstButton("Continue").click();
      await firstButton("Continue").click();
      await first.getByText("mix 40/30/30 (Men's/Women's/Kids).").waitFor();
    } finally {
      await lock.release();
    }
    assert(seasonsNamed("Pohela Boishakh 2O27") === "0", "the first name was stored");
    await firstButton("Enter Loomaris").click();
    await first.locator(".sidebar").waitFor();
    assert(seasonsNamed("Pohela Boishakh 2027") === "1", "the corrected season is not stored");
    assert(seasonsNamed("Pohela Boishakh 2O27") === "0", "the first name was stored");
    assert(await first.evaluate(() => JSON.parse(localStorage.getItem("lmr.onboarding")).seasonName === "Pohela Boishakh 2027"), "the record names another season");
    assert(await first.evaluate(() => localStorage.getItem("lmr.demoSeasons") === null), "a demo season was made beside a core");
    assert(firstErrors.length === 0, firstErrors.join("\n"));
  });
} finally {
  lock.close();
  await close();
}

process.exit(finish());
