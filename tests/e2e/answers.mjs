// Every screen says what happened, in Debian's Chromium against
// loomaris-devserver with the CEO signed in. With another program (the
// sqlite3 shell) holding the workspace's write lock, a change on each screen
// of the table below is answered 503 busy: the screen shows the core's busy
// sentence, never a refusal of its own, with "Try again"; nothing is written
// meanwhile, and once the lock is let go "Try again" sends the change. On
// long screens at 1366×800 the line that answers an action drawn far from it
// is brought into view.
//
//   node answers.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import path from "node:path";
import { assert, flowTools, fullShot, openFlow, signedInCeoWithFrozenPack, stepRunner, workspaceWriteLock } from "./harness.mjs";

const { workspace, base, shots, page, pageErrors, close } = await openFlow("answers");
const { api, made, text, visible, button, sidebar, sqlite } = flowTools(page, workspace);
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "answers-failed.png")));
const lock = workspaceWriteLock(path.join(workspace, "loomaris.db"));

const BUSY = "the workspace is busy — another program is writing to it; try again";
let ceoId = 0;
let seasonId = 0;
let styleId = 0;
let vendorId = 0;
let order = null;
let campaignId = 0;

// The line that answers the action: the busy sentence with "Try again" beside it.
const tryAgain = () => page.getByRole("button", { name: "Try again", exact: true });
const busyLine = () => page.locator(":is(div, p)", { hasText: BUSY, has: tryAgain() }).last();

// A change on each screen: how to reach it, what it writes (read through the
// sqlite3 shell, or the core) and how the screen says it went through.
const SCREENS = [
  {
    screen: "Seasons",
    prepare: () => page.getByLabel("Season name").fill("Winter 2027"),
    press: () => button("Create season").click(),
    written: () => sqlite("SELECT count(*) FROM seasons WHERE name = 'Winter 2027'"),
    done: () => visible(page.locator(".season-row", { hasText: "Winter 2027" })),
  },
  {
    screen: "Season Planner",
    prepare: async () => {
      await page.getByLabel("Style code").fill("EP-02");
      await page.getByLabel("Style name").fill("Cotton Shirt");
    },
    press: () => button("Create style").click(),
    written: () => sqlite("SELECT count(*) FROM styles WHERE code = 'EP-02'"),
    done: () => visible(text("Style created ✓")),
  },
  {
    screen: "Size Charts",
    prepare: () => page.getByLabel("Name", { exact: true }).fill("Women Kurti BD"),
    press: () => button("Create chart").click(),
    written: () => sqlite("SELECT count(*) FROM size_charts WHERE name = 'Women Kurti BD'"),
    done: () => visible(text("Chart “Women Kurti BD” created at version 1.")),
  },
  {
    screen: "Costing",
    prepare: () => page.getByTestId("costing-panel").waitFor(),
    press: () => button("New cost sheet").click(),
    written: () => sqlite("SELECT count(*) FROM cost_sheets"),
    done: () => visible(page.getByText(/^Sheet #1 · BDT · Draft/)),
  },
  {
    screen: "Team & Hiring",
    prepare: async () => {
      await page.getByLabel("Band name").fill("Senior designer");
      await page.getByLabel("Monthly figure").fill("85000");
    },
    press: () => button("Add band").click(),
    written: () => sqlite("SELECT count(*) FROM team_role_bands"),
    done: () => visible(text("Salary band added ✓")),
  },
  {
    screen: "Vendors",
    prepare: () => page.getByLabel("New local vendor").fill("Padma Trims"),
    press: () => button("Add local vendor").click(),
    written: () => sqlite("SELECT count(*) FROM vendors WHERE name = 'Padma Trims'"),
    done: () => visible(text("Padma Trims added as a local vendor ✓")),
  },
  {
    screen: "Production",
    prepare: async () => {
      // The style's frozen versions arrive after the style.
      await page.waitForFunction(() => document.querySelector("#direct-version")?.value);
      await page.getByLabel("Vendor", { exact: true }).selectOption(String(vendorId));
      await page.getByLabel("Total pieces").fill("12");
    },
    press: () => button("Place direct order").click(),
    written: () => sqlite("SELECT count(*) FROM production_orders"),
    done: () => visible(page.getByText(/^Direct order \S+ placed ✓/)),
  },
  {
    screen: "Modules",
    prepare: () => page.locator('[data-module="rnd-lab"]').waitFor(),
    press: () => page.locator('[data-module="rnd-lab"]').getByRole("button", { name: "Turn off" }).click(),
    // The switch's row is written with the first switch.
    written: () => sqlite("SELECT count(*) FROM module_settings WHERE key = 'rnd-lab'"),
    done: async () => {
      await visible(page.locator('[data-module="rnd-lab"]').getByText("Switched off"));
      await made("POST", "/modules/rnd-lab/toggle", { off: false, actor_id: ceoId });
    },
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
    written: () => sqlite("SELECT count(*) FROM sales_orders"),
    done: () => visible(text("Order recorded — it is New, and has taken nothing out of stock.")),
  },
  {
    screen: "Orders & Sales",
    what: "Make invoice PDF",
    prepare: () => page.getByTestId("sales-order-view").waitFor(),
    press: () => page.getByTestId("sales-order-view").getByRole("button", { name: "Make invoice PDF" }).click(),
    written: () => sqlite("SELECT count(*) FROM assets"),
    done: () => visible(page.getByText(/^Invoice saved: /)),
  },
  {
    screen: "Marketing",
    prepare: () => page.getByLabel("Campaign name", { exact: false }).first().waitFor(),
    press: () => button("New campaign").click(),
    written: () => sqlite("SELECT count(*) FROM marketing_campaigns"),
    done: () => visible(text("Campaign created.")),
  },
  {
    screen: "Social Media",
    prepare: async () => {
      await page.getByLabel("Day name").fill("Brand Anniversary Sale");
      await page.getByLabel("Date", { exact: true }).fill(`${new Date().getFullYear()}-11-20`);
    },
    press: () => button("✦ Create day & add to calendar").click(),
    written: () => sqlite("SELECT count(*) FROM social_days WHERE name = 'Brand Anniversary Sale'"),
    done: () => visible(text("Day added to the calendar.")),
  },
  {
    screen: "R&D Lab",
    prepare: async () => {
      await page.getByRole("tab", { name: "Trends", exact: true }).click();
      await page.getByLabel("Trend title").fill("Block prints");
    },
    press: () => button("+ Add trend").click(),
    written: () => sqlite("SELECT count(*) FROM rnd_trends WHERE title = 'Block prints'"),
    done: () => visible(text("Trend added — marked as spotted by you.")),
  },
  {
    screen: "CEO Approvals",
    prepare: () => page.getByTestId("inbox-copy").first().waitFor(),
    press: () => page.getByTestId("inbox-copy").first().getByRole("button", { name: "Approve", exact: true }).click(),
    written: () => sqlite("SELECT count(*) FROM marketing_copies WHERE status = 'approved'"),
    done: () => visible(page.getByText(/^Approved the .* copy for /)),
  },
  // Last: turning sign-in off leaves the later screens to act by name.
  {
    screen: "Settings",
    prepare: () => button("Turn off sign-in (CEO)").waitFor(),
    press: () => button("Turn off sign-in (CEO)").click(),
    written: async () => String((await made("GET", "/session/me")).enabled),
    done: () => visible(text("Sign-in is off")),
  },
];

// Whether the element is drawn where it can be read: inside the scrolled
// content column, below its sticky header, and inside the window.
const IN_VIEW = (element) => {
  const line = element.getBoundingClientRect();
  const column = document.querySelector(".main-column").getBoundingClientRect();
  const header = document.querySelector(".header").getBoundingClientRect();
  return line.top >= Math.max(column.top, header.bottom) && line.bottom <= Math.min(column.bottom, window.innerHeight);
};

try {
  await step("the CEO signed in on a season with a frozen pack, a vendor, an order and a copy to approve", async () => {
    await page.goto(base);
    const prepared = await signedInCeoWithFrozenPack(page, made);
    ({ ceoId, seasonId, styleId, vendorId } = prepared);
    // A label's list of vendors: the record card is drawn far below the screen's head.
    for (let n = 1; n <= 14; n++) await made("POST", "/vendors", { name: `Workshop ${n}`, kind: "Freelancer" });
    order = await made("POST", "/production/orders", {
      vendor_id: vendorId,
      version_id: prepared.versionId,
      order_kind: "sample",
      quantity_total: 6,
      actor_id: ceoId,
    });
    campaignId = (await made("POST", "/marketing/campaigns", { season_id: seasonId, style_id: styleId, actor_id: ceoId })).campaign.id;
    await made("PUT", `/marketing/campaigns/${campaignId}/copies/fb`, { text: "Eid is here.", actor_id: ceoId });
    await prepared.signIn();
  });

  for (const { screen, what, prepare, press, written, done } of SCREENS) {
    await step(`${screen}${what ? ` (${what})` : ""}: a busy workspace is said so with Try again, which sends the change`, async () => {
      await sidebar(screen).click();
      await prepare();
      const before = await written();
      await lock.hold();
      try {
        await press();
        await visible(busyLine());
        assert((await written()) === before, `${screen} wrote while the workspace was busy`);
      } finally {
        await lock.release();
      }
      const said = await busyLine().innerText();
      assert(!/reject|refus|could not/i.test(said), `${screen} words a busy workspace as a refusal: ${said}`);
      await busyLine().getByRole("button", { name: "Try again", exact: true }).click();
      await done();
      await page.getByText(BUSY).first().waitFor({ state: "detached" });
      assert((await written()) !== before, `${screen}'s Try again wrote nothing`);
    });
  }

  await step("Season Planner: a second style of one code is refused in the screen's words", async () => {
    await sidebar("Season Planner").click();
    await page.locator("#planner-season").selectOption(sqlite("SELECT season_id FROM styles WHERE code = 'EP-02'"));
    await page.getByLabel("Style code").fill("EP-02");
    await page.getByLabel("Style name").fill("Cotton Shirt again");
    await button("Create style").click();
    await visible(text("This season already has a style with the code “EP-02” — give the new style a code of its own."));
    assert((await page.getByText("UNIQUE constraint", { exact: false }).count()) === 0, "the database's words are shown");
  });

  // Actions far down a long screen whose answer is drawn at its top, or far
  // below: the answer is scrolled into view.
  const FAR = [
    {
      screen: "Production",
      press: async () => {
        await page.locator(`tr[data-order="${order.id}"]`).click();
        await page.getByTestId("production-record").getByRole("button", { name: "Move to In production" }).click();
      },
      line: () => page.getByText("Order moved to In production ✓", { exact: true }),
    },
    {
      // A refusal: the core's words, where the user is looking.
      screen: "Team & Hiring",
      // A band's name is the roster's own: a second of one name is refused.
      prepare: () => made("POST", "/team/role-bands", { name: "Pattern master", salary_minor: 6000000, currency: "BDT", actor_id: ceoId }),
      press: async () => {
        await page.getByLabel("Band name").fill("Pattern master");
        await page.getByLabel("Monthly figure").fill("60000");
        await button("Add band").click();
      },
      line: () => page.locator(".status-line", { hasText: "⚠ " }),
    },
    {
      screen: "Vendors",
      press: async () => {
        await page.locator(".vendor-list tr", { hasText: "Rupa Knit" }).click();
        await page.getByLabel("Note", { exact: true }).fill("even seams");
        await button("Record QC check").click();
      },
      line: () => page.getByText(/^QC pass recorded ✓/),
    },
  ];
  for (const { screen, prepare, press, line } of FAR) {
    await step(`${screen} at 1366×800: the answer to an action drawn off screen is brought into view`, async () => {
      await page.setViewportSize({ width: 1366, height: 800 });
      await prepare?.();
      await sidebar("Dashboard").click();
      await sidebar(screen).click();
      await press();
      await line().waitFor({ state: "attached" });
      await line().evaluate(
        (element, inView) =>
          new Promise((resolve, reject) => {
            const seen = new Function(`return (${inView})`)();
            const started = performance.now();
            const look = () => {
              if (seen(element)) return resolve();
              if (performance.now() - started > 3000) return reject(new Error(`"${element.innerText}" stays off screen`));
              requestAnimationFrame(look);
            };
            look();
          }),
        IN_VIEW.toString(),
      );
    });
  }

  await step("the page raised no error", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  lock.close();
  await close();
}

process.exit(finish());
