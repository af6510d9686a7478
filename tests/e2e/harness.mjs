// What the browser tests share: their arguments, the development server on a
// temporary workspace, Debian's Chromium through Playwright, steps that stop
// at the first failure, full-height screenshots and requests from the page.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";

// "--name value" pairs of the command line.
export function readArgs(argv = process.argv.slice(2)) {
  return Object.fromEntries(argv.flatMap((value, index, all) => (value.startsWith("--") ? [[value.slice(2), all[index + 1]]] : [])));
}

// Starts loomaris-devserver on the workspace; resolves once it names its address.
export function startDevserver(devserver, workspace) {
  return new Promise((resolve, reject) => {
    const child = spawn(devserver, [workspace, "0"], { stdio: ["ignore", "pipe", "inherit"] });
    let seen = "";
    child.stdout.on("data", (chunk) => {
      seen += chunk;
      const match = seen.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (match) resolve({ child, base: match[0] });
    });
    child.on("exit", (code) => reject(new Error(`devserver exited with ${code}`)));
  });
}

function findChromium() {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // try the next name
    }
  }
  throw new Error("chromium is not on PATH — scripts/setup installs it");
}

// Headless Chromium, with Playwright taken from the interface's packages.
export async function launchChromium(uiDir) {
  const require = createRequire(path.join(path.resolve(uiDir), "package.json"));
  const { chromium } = require("playwright-core");
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: [
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

// Named steps; after a failure the later ones, which build on it, are skipped.
// `onFailure(name)` may take a picture of the page.
export function stepRunner(onFailure) {
  let passed = 0;
  let failed = 0;
  const step = async (name, body) => {
    if (failed) return;
    try {
      await body();
      passed += 1;
      console.log(`ok   ${name}`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL ${name}\n     ${String(error?.message ?? error).split("\n").slice(0, 6).join("\n     ")}`);
      await Promise.resolve(onFailure?.(name)).catch(() => {});
    }
  };
  // Prints the count and answers the exit status.
  const finish = () => {
    console.log(`${passed} passed, ${failed} failed`);
    return failed === 0 && passed > 0 ? 0 : 1;
  };
  return { step, finish };
}

// The shell scrolls inside its content column: the window grows to the
// column's height for the picture, then goes back.
export async function fullShot(page, file) {
  const height = await page.evaluate(() => {
    const column = document.querySelector(".main-column");
    return column ? column.scrollHeight : document.documentElement.scrollHeight;
  });
  const size = page.viewportSize();
  await page.setViewportSize({ width: size.width, height: Math.max(size.height, Math.min(height, 4000)) });
  await page.screenshot({ path: file });
  await page.setViewportSize(size);
}

// A request of the request API sent from the page, as the interface sends it.
export function pageApi(page) {
  return (method, route, body) =>
    page.evaluate(
      async ([method, route, body]) => {
        const response = await fetch(`/api/v1${route}`, {
          method,
          headers: { "Content-Type": "application/json" },
          body: body === undefined ? undefined : JSON.stringify(body),
        });
        return { status: response.status, body: await response.json() };
      },
      [method, route, body],
    );
}

// The desktop window's bridge, stood in for in a browser context: api_call
// goes to the development server as the host sends it, every other command
// to `hostCommand(name, args)` of the test, which answers {ok} or {error};
// file paths convert to /__files__ addresses (see serveFolderFiles).
export async function standInDesktopBridge(context, hostCommand) {
  await context.exposeBinding("__hostCommand", (_source, name, args) => hostCommand(name, args));
  await context.addInitScript(() => {
    const invoke = async (name, args = {}) => {
      if (name === "api_call") {
        const response = await fetch(args.path, {
          method: args.method,
          headers: { "Content-Type": "application/json" },
          body: args.body === undefined ? undefined : JSON.stringify(args.body),
        });
        const body = await response.json();
        if (response.ok) return body;
        throw JSON.stringify(body.error);
      }
      const answer = await window.__hostCommand(name, args);
      if ("error" in answer) throw answer.error;
      return answer.ok;
    };
    window.__LOOMARIS__ = Object.freeze({ invoke, convertFileSrc: (file) => `/__files__${encodeURI(file)}` });
  });
}

// The desktop's file scope on the page: PNG files directly inside `folder`
// are served at their /__files__ address, anything else is not found.
// `onServe(file)` hears of each file served.
export function serveFolderFiles(page, folder, onServe = () => {}) {
  return page.route("**/__files__/**", (route) => {
    const file = decodeURI(new URL(route.request().url()).pathname.slice("/__files__".length));
    if (path.dirname(file) !== folder) return route.fulfill({ status: 404, body: "" });
    onServe(file);
    return route.fulfill({ contentType: "image/png", body: readFileSync(file) });
  });
}

// A page as in the desktop window on the workspace: the stand-in bridge (its
// path commands answered from the workspace, any other by `hostCommand`,
// which answers {ok}, {error} or nothing), onboarding done in `mode`, the
// model pack complete, and the generations folder's pictures served
// (`served` lists the files read). `errors` collects what the page raises.
export async function desktopPage(browser, workspace, { mode = "human", hostCommand = () => null } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await standInDesktopBridge(context, (name, args) => {
    if (name === "plugin:path|resolve_directory") return { ok: workspace };
    if (name === "plugin:path|join") return { ok: path.join(...args.paths) };
    return hostCommand(name, args) ?? { error: `unknown command ${name}` };
  });
  await context.addInitScript((mode) => {
    localStorage.setItem("lmr.onboarding", JSON.stringify({ mode, completedAt: "2026-12-16T09:48:00Z" }));
    localStorage.setItem("lmr.modelsDeferred", "true");
  }, mode);
  const page = await context.newPage();
  page.setDefaultTimeout(30000);
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  const served = [];
  await serveFolderFiles(page, path.join(workspace, "generations"), (file) => served.push(file));
  await page.route("**/api/v1/models", (route) => route.fulfill({ json: { complete: true } }));
  return { page, errors, served };
}

export function assert(condition, message) {
  if (!condition) throw new Error(message);
}

// A 1280×800 page with onboarding done and the model download put off, so
// the shell opens at once; `errors` collects what the page raises.
export async function shellPage(browser) {
  const page = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
  page.setDefaultTimeout(30000);
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.addInitScript(() => {
    localStorage.setItem(
      "lmr.onboarding",
      JSON.stringify({ mode: "human", targetCountry: "Bangladesh", seasonName: "Eid 2027", showroomDate: "2027-01-10",
        mix: { men: 40, women: 30, kids: 30 }, completedAt: "2026-12-16T09:48:00Z" }),
    );
    localStorage.setItem("lmr.modelsDeferred", "true");
  });
  return { page, errors };
}

// The development server on a fresh workspace and a browser beside it, with
// no page yet. `root` holds the workspace and room for a flow's own files;
// `close` ends the browser and the server and removes `root`. `prepare(workspace)`
// runs before the server starts (a flow that seeds the workspace itself).
export async function openWorkspace(name, args = readArgs(), prepare = () => {}) {
  const root = mkdtempSync(path.join(tmpdir(), `loomaris-${name}-`));
  const workspace = path.join(root, "ws");
  prepare(workspace);
  const { child: server, base } = await startDevserver(args.devserver, workspace);
  const shots = path.resolve(args.screenshots);
  mkdirSync(shots, { recursive: true });
  const browser = await launchChromium(args.ui);
  const close = async () => {
    await browser.close().catch(() => {});
    server.kill("SIGTERM");
    rmSync(root, { recursive: true, force: true });
  };
  return { root, workspace, base, shots, browser, close };
}

// The opening of a flow: the workspace and browser above and the shell's
// page, which also counts a dialog as an error and refuses it.
export async function openFlow(name, args = readArgs()) {
  const { workspace, base, shots, browser, close } = await openWorkspace(name, args);
  const { page, errors: pageErrors } = await shellPage(browser);
  page.on("dialog", (dialog) => {
    pageErrors.push(`a dialog opened: ${dialog.message()}`);
    void dialog.dismiss();
  });
  return { workspace, base, shots, page, pageErrors, close };
}

// Statements through the sqlite3 shell on a workspace's database (the texts
// are the test's own), and a job's outcome written there as the engine's
// worker would, since the development server runs none.
export function workspaceJobs(database) {
  const sql = (statement) => execFileSync("sqlite3", [database, statement], { encoding: "utf8" }).trim();
  const quoted = (value) => `'${JSON.stringify(value).replaceAll("'", "''")}'`;
  const recordOutcome = (id, status, result) =>
    sql(`UPDATE jobs SET status = '${status}', result_json = ${result === null ? "NULL" : quoted(result)} WHERE id = ${id}`);
  return { sql, recordOutcome };
}

// Another program holding the workspace's write lock: the sqlite3 shell in a
// `BEGIN IMMEDIATE` transaction on the database, as long as the flow wants.
// While it holds, the core waits its 5 s and answers a write 503 "busy";
// reads go on. `hold` and `release` resolve once the shell has done so.
export function workspaceWriteLock(database) {
  const shell = spawn("sqlite3", [database], { stdio: ["pipe", "pipe", "inherit"] });
  let said = "";
  shell.stdout.on("data", (chunk) => (said += chunk));
  const until = (word) =>
    new Promise((resolve, reject) => {
      const started = Date.now();
      const timer = setInterval(() => {
        if (said.includes(word)) {
          clearInterval(timer);
          said = "";
          resolve();
        } else if (Date.now() - started > 30000) {
          clearInterval(timer);
          reject(new Error(`the sqlite3 shell did not say ${word}`));
        }
      }, 20);
    });
  return {
    hold: () => (shell.stdin.write("BEGIN IMMEDIATE;\nSELECT 'held';\n"), until("held")),
    release: () => (shell.stdin.write("ROLLBACK;\nSELECT 'free';\n"), until("free")),
    close: () => shell.stdin.end(),
  };
}

// The small helpers a screen's flow uses on its page: requests from the page,
// text and buttons found on it, the sidebar, the workspace's database through
// the sqlite3 shell, and a reply's body once its status says it succeeded.
export function flowTools(page, workspace) {
  const ok = (reply, what) => {
    assert(reply.status < 300, `${what}: ${reply.status} ${JSON.stringify(reply.body)}`);
    return reply.body;
  };
  const api = pageApi(page);
  // The body of a request that must succeed.
  const made = async (method, route, body, what = route) => ok(await api(method, route, body), what);
  return {
    api,
    ok,
    made,
    // The workspace's CEO and a season of the flow's, by id.
    ceo: async () => (await made("POST", "/users", { username: "nadia", role: "CEO", password: "ceo-password-1", must_change: false })).id,
    season: async (name = "Eid 2027", showroom_date = "2027-01-20") =>
      (await made("POST", "/seasons", { name, kind: "festive", showroom_date })).id,
    text: (content) => page.getByText(content, { exact: false }).first(),
    visible: (locator) => locator.waitFor({ state: "visible" }),
    button: (name) => page.getByRole("button", { name, exact: true }).first(),
    sidebar: (name) => page.locator(".sidebar .nav-item", { hasText: name }).first(),
    sqlite: (sql) => execFileSync("sqlite3", [path.join(workspace, "loomaris.db"), sql], { encoding: "utf8" }).trim(),
  };
}

// The workspace most screens act on, made through the core: the CEO, a
// season with a style whose pack is frozen, and a factory; then sign-in on
// with the CEO signed in and the page read again.
export async function signedInCeoWithFrozenPack(page, made) {
  const ceoId = (await made("POST", "/users", { username: "nadia", role: "CEO", password: "ceo-password-1", must_change: false })).id;
  const seasonId = (await made("POST", "/seasons", { name: "Eid 2027", kind: "festive", showroom_date: "2027-01-20" })).id;
  const styleId = (await made("POST", "/styles", { season_id: seasonId, code: "EP-01", name: "Eid Panjabi", target_price: 2500 })).id;
  const packId = (await made("POST", `/styles/${styleId}/tech-pack`, { source: "human", size_set: ["S", "M", "L"] })).id;
  const pack = await made("GET", `/tech-packs/${packId}`);
  // The starter callout without a reference would block the freeze.
  const callouts = pack.callouts
    .filter((c) => c.construction_op_id || c.bom_line_ids.length)
    .map(({ id: _id, ...callout }) => callout);
  await made("PUT", `/tech-packs/${packId}/callouts`, { callouts, actor_id: ceoId });
  await made("POST", `/tech-packs/${packId}/versions`, { change_summary: "First issue", actor_id: ceoId });
  const frozen = (await made("GET", `/tech-packs/${packId}/versions`)).versions.filter((v) => v.is_frozen);
  const vendorId = (await made("POST", "/vendors", { name: "Rupa Knit", kind: "Factory" })).id;
  const signIn = async () => {
    await made("POST", "/session/enable", { actor_id: ceoId });
    await made("POST", "/session/login", { username: "nadia", password: "ceo-password-1" });
    await page.reload();
    await page.locator(".user-chip", { hasText: "nadia · CEO" }).waitFor({ state: "visible" });
  };
  return { ceoId, seasonId, styleId, versionId: frozen[frozen.length - 1].id, vendorId, signIn };
}

// A script body that draws an icon character in the page's own font on a
// canvas and counts its pixels: `ink` with any colour, `coloured` clearly not
// grey. A missing glyph draws an empty box in the fill colour (black here), so
// only a colour emoji font gives coloured pixels.
export const ICON_INK_SCRIPT = `
  const canvas = document.createElement("canvas");
  canvas.width = 64;
  canvas.height = 64;
  const g = canvas.getContext("2d");
  g.font = "48px " + getComputedStyle(document.body).fontFamily;
  g.fillStyle = "#000";
  g.textBaseline = "top";
  g.fillText("\u{1F4E6}", 4, 4);
  const data = g.getImageData(0, 0, 64, 64).data;
  let ink = 0;
  let coloured = 0;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i + 3] === 0) continue;
    ink++;
    const spread = Math.max(data[i], data[i + 1], data[i + 2]) - Math.min(data[i], data[i + 1], data[i + 2]);
    if (data[i + 3] > 128 && spread > 60) coloured++;
  }
  return { ink, coloured };
`;

