// The Settings screen in a real browser: Debian's Chromium driven by Playwright
// against loomaris-devserver on a temporary workspace. Backs up, lists, stages
// and cancels a restore, makes a support bundle and checks for updates (the
// development server has no service connection: the check stays unknown).
//
//   node settings.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import { existsSync, mkdtempSync, mkdirSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { assert, launchChromium, readArgs, shellPage, startDevserver, stepRunner } from "./harness.mjs";

const args = readArgs();
const root = mkdtempSync(path.join(tmpdir(), "loomaris-settings-"));
const workspace = path.join(root, "ws");
const { child: server, base } = await startDevserver(args.devserver, workspace);

const shots = path.resolve(args.screenshots);
mkdirSync(shots, { recursive: true });
const browser = await launchChromium(args.ui);
const { page, errors: pageErrors } = await shellPage(browser);

const { step, finish } = stepRunner(() => page.screenshot({ path: path.join(shots, `settings-failed.png`), fullPage: true }));
const text = (content) => page.getByText(content, { exact: false }).first();
const visible = (locator) => locator.waitFor({ state: "visible" });
const button = (name) => page.getByRole("button", { name, exact: true });
const backupFiles = () => readdirSync(path.join(workspace, "backups")).filter((name) => name.endsWith(".zip"));

try {
  await step("settings opens with the sign-in card and the CEO acting", async () => {
    await page.goto(base);
    await page.evaluate(() =>
      fetch("/api/v1/users", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ username: "ceo", role: "CEO", password: "ceo-password-1", must_change: false }),
      }),
    );
    await page.locator(".sidebar .nav-item", { hasText: "Settings" }).first().click();
    await visible(text("Workspace switches."));
    await visible(text("Sign-in is off"));
    await visible(text("You will be asked to sign in as the CEO (ceo) right after turning this on."));
    assert(!(await button("Back up now").isDisabled()), "Back up now is disabled for the CEO");
  });

  await step("back up now: saved, and listed", async () => {
    await button("Back up now").click();
    await visible(text("Saved: "));
    await visible(page.locator("[data-backup]").first());
    const files = backupFiles();
    assert(files.length === 1, `backups folder holds ${files.join(", ")}`);
    await visible(text(files[0]));
    await visible(text(" · app 1.1.8 · "));
  });

  await step("restore: confirm, waiting, cancel", async () => {
    await button("Restore…").click();
    await button("Keep current workspace").click();
    await button("Restore…").click();
    await button("Yes — restore this backup").click();
    await visible(text("A restore is waiting."));
    assert(existsSync(path.join(workspace, "pending-restore", "marker.json")), "no marker was written");
    await page.screenshot({ path: path.join(shots, "settings-restore-waiting.png") });
    await button("Cancel the restore").click();
    await visible(button("Back up now"));
    assert(!existsSync(path.join(workspace, "pending-restore")), "the staging folder is still there");
  });

  await step("support bundle", async () => {
    await button("Create support bundle").click();
    await visible(text("attach this file to your message to support."));
    const bundles = readdirSync(path.join(workspace, "support"));
    assert(bundles.length === 1 && bundles[0].startsWith("Loomaris-Support-"), `support folder holds ${bundles}`);
  });

  await step("check now without a service connection stays unknown", async () => {
    await button("Check now").click();
    await visible(button("Check now"));
    await visible(text("No completed check yet"));
    await page.screenshot({ path: path.join(shots, "settings.png"), fullPage: true });
  });

  await step("no script errors on the page", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await browser.close().catch(() => {});
  server.kill("SIGTERM");
  rmSync(root, { recursive: true, force: true });
}

process.exit(finish());
