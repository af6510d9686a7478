// The Settings screen in a real browser: Debian's Chromium driven by Playwright
// against loomaris-devserver on a temporary workspace. Backs up, lists, stages
// and cancels a restore, makes a support bundle and checks for updates (the
// development server has no service connection: the check stays unknown).
//
//   node settings.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import { spawn, execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { existsSync, mkdtempSync, mkdirSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

const args = Object.fromEntries(
  process.argv
    .slice(2)
    .flatMap((value, index, all) => (value.startsWith("--") ? [[value.slice(2), all[index + 1]]] : [])),
);
const require = createRequire(path.join(path.resolve(args.ui), "package.json"));
const { chromium } = require("playwright-core");

const chromiumPath = ["chromium", "chromium-browser"]
  .map((name) => {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      return "";
    }
  })
  .find(Boolean);
if (!chromiumPath) throw new Error("chromium is not on PATH — scripts/setup installs it");

const root = mkdtempSync(path.join(tmpdir(), "loomaris-settings-"));
const workspace = path.join(root, "ws");
const server = spawn(args.devserver, [workspace, "0"], { stdio: ["ignore", "pipe", "inherit"] });
const base = await new Promise((resolve, reject) => {
  let seen = "";
  server.stdout.on("data", (chunk) => {
    seen += chunk;
    const match = seen.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
    if (match) resolve(match[0]);
  });
  server.on("exit", (code) => reject(new Error(`devserver exited with ${code}`)));
});

const shots = path.resolve(args.screenshots);
mkdirSync(shots, { recursive: true });
const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: ["--disable-gpu", "--no-first-run"] });
const page = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
page.setDefaultTimeout(30000);
const pageErrors = [];
page.on("pageerror", (error) => pageErrors.push(String(error)));
// Onboarding done and the model download put off, so the shell opens at once.
await page.addInitScript(() => {
  localStorage.setItem(
    "lmr.onboarding",
    JSON.stringify({ mode: "human", targetCountry: "Bangladesh", seasonName: "Eid 2027", showroomDate: "2027-01-10",
      mix: { men: 40, women: 30, kids: 30 }, completedAt: "2026-12-16T09:48:00Z" }),
  );
  localStorage.setItem("lmr.modelsDeferred", "true");
});

let passed = 0;
let failed = 0;
async function step(name, body) {
  if (failed) return;
  try {
    await body();
    passed += 1;
    console.log(`ok   ${name}`);
  } catch (error) {
    failed += 1;
    console.log(`FAIL ${name}\n     ${String(error?.message ?? error).split("\n").slice(0, 6).join("\n     ")}`);
    await page.screenshot({ path: path.join(shots, `settings-failed.png`), fullPage: true }).catch(() => {});
  }
}
const text = (content) => page.getByText(content, { exact: false }).first();
const visible = (locator) => locator.waitFor({ state: "visible" });
const button = (name) => page.getByRole("button", { name, exact: true });
function assert(condition, message) {
  if (!condition) throw new Error(message);
}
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

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
