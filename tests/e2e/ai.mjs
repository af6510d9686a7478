// The model manager and the AI Studio in a real browser: Debian's Chromium
// driven by Playwright against loomaris-devserver on a temporary workspace.
//
// The development server runs no job worker and no engine, and its model
// library has no models folder: the pack reads "missing" from the built-in
// manifest and a download cannot start. So the boot step is checked against
// that real state, and its other states (running, failed, complete) against
// replies of GET /models that this test serves in place of the core's. Job
// outcomes are written straight into the workspace database with the sqlite3
// shell, in the form the job worker records them.
//
//   node ai.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import {
  assert,
  fullShot,
  openWorkspace,
  pageApi,
  readArgs,
  serveFolderFiles,
  standInDesktopBridge,
  stepRunner,
  workspaceJobs,
  workspaceWriteLock,
} from "./harness.mjs";

const args = readArgs();
const uiDir = path.resolve(args.ui);
const { root, workspace, base, shots, browser, close } = await openWorkspace("ai", args);
const database = path.join(workspace, "loomaris.db");
const generations = path.join(workspace, "generations");
const { sql, recordOutcome } = workspaceJobs(database);
const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
const page = await context.newPage();
page.setDefaultTimeout(30000);
const pageErrors = [];
page.on("pageerror", (error) => pageErrors.push(String(error)));
// Onboarding is done; the model download is not put off, so the boot step shows.
await page.addInitScript(() => {
  if (localStorage.getItem("lmr.onboarding")) return;
  localStorage.setItem(
    "lmr.onboarding",
    JSON.stringify({ mode: "ai", targetCountry: "Bangladesh", seasonName: "Eid 2027", showroomDate: "2027-02-20",
      mix: { men: 60, women: 30, kids: 10 }, completedAt: "2026-12-16T09:48:00Z" }),
  );
});

const { step, finish } = stepRunner(() => page.screenshot({ path: path.join(shots, "ai-failed.png"), fullPage: true }));
const shot = (name) => fullShot(page, path.join(shots, `${name}.png`));
const api = pageApi(page);
const text = (content) => page.getByText(content, { exact: false }).first();
const visible = (locator) => locator.first().waitFor({ state: "visible" });
const gone = (locator) => locator.first().waitFor({ state: "detached" });
const button = (name) => page.getByRole("button", { name, exact: true });
const nav = (name) => page.locator(".sidebar .nav-item", { hasText: name }).first();
const row = (id) => page.locator(`.gen-row[data-job="${id}"]`);
const lock = workspaceWriteLock(database);
const BUSY = "the workspace is busy — another program is writing to it; try again";
// Another program holds the workspace while `press` runs and `said` shows
// with Try again; then the workspace is free again.
async function whileBusy(press, said) {
  await lock.hold();
  try {
    await press();
    await visible(text(said));
    assert((await button("Try again").count()) === 1, `no Try again beside “${said}”`);
  } finally {
    await lock.release();
  }
}

// The status GET /models answers, in place of the core's, for the states the
// development server cannot reach.
const realStatus = async () => (await api("GET", "/models")).body;
async function serveModels(status) {
  await page.unroute("**/api/v1/models");
  if (status) await page.route("**/api/v1/models", (route) => route.fulfill({ json: status }));
}
const mb = (bytes) => (bytes / 1e6).toFixed(1);

const tshirtPng = readFileSync(path.join(uiDir, "src/assets/garments/tshirt.png"));
let total = 0;
let files = [];
let queuedId = null;

try {
  await step("boot step: the built-in pack reads missing, with every file listed", async () => {
    await page.goto(base);
    await visible(text("Downloading your AI models"));
    const status = await realStatus();
    total = status.total_bytes;
    files = status.files;
    assert(status.complete === false && files.length > 0, "the built-in manifest lists no files");
    await visible(page.locator(".pack-progress", { hasText: `0% — 0.0 MB of ${mb(total)} MB` }));
    await visible(text("The pack isn't downloaded yet."));
    await visible(button("Download the model pack"));
    await visible(button("Download later — generation stays off until the pack is complete"));
    assert((await button("Continue").count()) === 0, "Continue is offered for an incomplete pack");
    await page.locator(".pack-files summary", { hasText: `Pack files (${files.length})` }).click();
    await visible(text(`${files[0].path} — ${mb(files[0].bytes)} MB · missing`));
    await shot("ai-01-boot-missing");
  });

  await step("boot step: the core's refusal to start shows as the start error", async () => {
    await button("Download the model pack").click();
    await visible(text("The download could not start: the model library is not configured in this build"));
    await visible(button("Download the model pack"));
  });

  await step("boot step: a running download shows its file, bytes and a ticking clock", async () => {
    const partial = { ...files[1], state: "partial", downloaded: 52_400_000 };
    await serveModels({
      complete: false,
      total_bytes: total,
      downloaded_bytes: 52_400_000,
      files: [files[0], partial, ...files.slice(2)],
      download: { state: "running", current_file: partial.path, started_unix: Math.floor(Date.now() / 1000) - 65, error: null },
    });
    const progress = page.locator(".pack-progress");
    await visible(progress.filter({ hasText: `${Math.floor((52_400_000 * 100) / total)}% — 52.4 MB of ${mb(total)} MB · downloading ${partial.path} · elapsed 1:0` }));
    await visible(text("Downloading… you can keep this open"));
    await visible(text("Downloading in the background…"));
    await visible(text(`${partial.path} — ${mb(partial.bytes)} MB · 52.4 MB downloaded`));
    assert((await page.locator(".pack-status .btn.olive").count()) === 0, "a start button shows while downloading");
    const before = await progress.textContent();
    await page.waitForFunction((old) => document.querySelector(".pack-progress")?.textContent !== old, before, { timeout: 4000 });
    await shot("ai-02-boot-running");
  });

  await step("boot step: a failed download offers to resume and shows the core's error", async () => {
    await serveModels({
      complete: false,
      total_bytes: total,
      downloaded_bytes: 0,
      files,
      download: { state: "failed", current_file: null, started_unix: 1, error: { code: "model_hash_mismatch", message: "lmr-d1/unet.bin does not match its digest" } },
    });
    await visible(text("The download stopped. Resume continues from what's already on disk."));
    await visible(text("lmr-d1/unet.bin does not match its digest (model_hash_mismatch)"));
    await visible(button("Resume download"));
  });

  await step("boot step: a complete pack offers Continue, which opens the shell", async () => {
    const verified = files.map((file) => ({ ...file, state: "verified", downloaded: file.bytes }));
    await serveModels({ complete: true, total_bytes: total, downloaded_bytes: total, files: verified, download: { state: "complete", error: null } });
    await visible(text("✓ Pack complete — every file verified."));
    await visible(page.locator(".pack-progress", { hasText: `100% — ${mb(total)} MB of ${mb(total)} MB` }));
    assert((await button("Download later — generation stays off until the pack is complete").count()) === 0, "the way out is still offered");
    await shot("ai-03-boot-complete");
    await button("Continue").click();
    await visible(page.locator(".sidebar"));
    assert((await text("AI models aren't downloaded yet").count()) === 0, "the banner shows for a complete pack");
  });

  await step("download later: the step goes for good, the banner stays", async () => {
    await serveModels(null);
    await page.reload();
    await button("Download later — generation stays off until the pack is complete").click();
    await visible(text("AI models aren't downloaded yet"));
    assert((await page.evaluate(() => localStorage.getItem("lmr.modelsDeferred"))) === "true", "the deferral was not kept");
    await page.reload();
    await visible(text("AI models aren't downloaded yet"));
    assert((await text("Downloading your AI models").count()) === 0, "the boot step came back");
    await nav("Model Manager").click();
    await visible(text("verified file by file against the pack manifest"));
    assert((await text("AI models aren't downloaded yet").count()) === 0, "the banner shows on the model manager");
    await shot("ai-04-model-manager");
  });

  await step("studio: generation is off while the pack is incomplete", async () => {
    await nav("AI Studio").click();
    await visible(text("Generation is off — the AI model pack isn't complete and verified yet."));
    await page.getByLabel("Prompt").fill("plain white panjabi");
    assert(await button("✦ Generate Product Image").isDisabled(), "Generate is enabled while generation is off");
    await visible(text("No designs yet. Pick a garment, write a prompt and generate your first design."));
    await shot("ai-05-studio-off");
  });

  await step("studio: eleven silhouettes, drawn, grouped and searchable", async () => {
    await serveModels({ complete: true });
    await gone(text("Generation is off — the AI model pack"));
    const images = page.locator(".silhouette img");
    assert((await images.count()) === 11, `${await images.count()} silhouettes shown`);
    await page.waitForFunction(() => [...document.querySelectorAll(".silhouette img")].every((img) => img.complete && img.naturalWidth === 768));
    const categories = await page.locator(".silhouette-category").allTextContents();
    assert(categories.join("|") === "TOPS|ETHNIC|OUTERWEAR|DRESSES & SKIRTS|BOTTOMS", `groups ${categories}`);
    await visible(button("✓ T-Shirt"));
    const search = page.getByLabel("Search silhouettes");
    await search.fill(" EID ");
    assert((await page.locator(".silhouette").allTextContents()).join() === "Panjabi / Kurta", "eid finds more than the panjabi");
    await search.fill("zzz");
    await visible(text("No silhouette matches “zzz” — clear the search to see all 11 preloaded silhouettes."));
    await search.fill("");
    await button("Polo").click();
    await visible(button("✓ Polo"));
    assert((await page.evaluate(() => localStorage.getItem("lmr.studio.garment"))) === "polo", "the garment was not remembered");
  });

  await step("studio: the settings checks stop before anything is sent", async () => {
    await page.getByLabel("Prompt").fill("polo");
    await button("Olive Rib Knit • 220 GSM").click();
    await button("Generation settings ▾").click();
    const cases = [
      ["Steps (5–50)", "", "Steps must be a whole number in [5, 50]."],
      ["Seed", "2147483648", "Seed must be a whole number in [0, 2^31)."],
      ["Guidance (1–15)", "15.5", "Guidance must be a number in [1, 15]."],
      ["Control strength (0–2)", "abc", "Control strength must be a number in [0, 2]."],
    ];
    for (const [label, value, message] of cases) {
      const field = page.getByLabel(label, { exact: true });
      const kept = await field.inputValue();
      await field.fill(value);
      await button("✦ Generate Product Image").click();
      await visible(page.locator(".studio-card .error", { hasText: message }));
      await field.fill(kept);
    }
    await page.getByLabel("Seed", { exact: true }).fill("2147483647");
    await page.getByLabel("Steps (5–50)", { exact: true }).fill("20");
    await visible(text("⚠ These settings will take longer than the default recipe."));
    assert((await api("GET", "/jobs")).body.jobs.length === 0, "a refused design reached the core");
    await shot("ai-06-studio-settings");
  });

  await step("studio: a design job is queued with the brief, swatch and settings", async () => {
    await button("✦ Generate Product Image").click();
    await visible(page.locator(".gen-row"));
    const jobs = (await api("GET", "/jobs")).body.jobs;
    assert(jobs.length === 1, `${jobs.length} jobs queued`);
    const [job] = jobs;
    queuedId = job.id;
    const p = job.payload;
    assert(job.kind === "design" && job.core === "LMR·D1" && job.status === "queued", JSON.stringify(job));
    assert(p.prompt === "polo | fabric: Rib Knit, 220 GSM, 95% Cotton · 5% Elastane", `prompt ${p.prompt}`);
    assert(p.garment === "polo" && p.control_image === undefined, "the garment is not in the payload");
    assert(p.seed === 2147483647 && p.steps === 20 && p.guidance === 7.5 && p.cn_scale === 1, JSON.stringify(p));
    assert(p.width === 768 && p.height === 512 && p.negative === "checks, labels", JSON.stringify(p));
    assert(path.dirname(p.output_path) === generations, `output ${p.output_path} is not in the generations folder`);
    const shown = row(queuedId);
    await visible(shown.getByText("In the queue — the Varodi Vezi takes jobs one at a time."));
    await visible(shown.locator(".pill", { hasText: "Queued" }));
    await visible(shown.getByText("🧵 Rib Knit, 220 GSM, 95% Cotton · 5% Elastane"));
    await visible(shown.locator(".chip", { hasText: "Polo" }));
    await visible(shown.locator(".gen-title", { hasText: "polo" }));
    await shot("ai-07-studio-queued");
  });

  await step("studio: stopping the job cancels it in the core, a busy workspace offering Try again", async () => {
    await whileBusy(
      () => row(queuedId).getByRole("button", { name: "■ Stop generating" }).click(),
      `⚠ Job #${queuedId} was not stopped — ${BUSY}`,
    );
    assert(sql(`SELECT status FROM jobs WHERE id = ${queuedId}`) === "queued", "the job changed while the workspace was busy");
    await button("Try again").click();
    await visible(row(queuedId).getByText("Stopped — no image was delivered"));
    await gone(button("Try again"));
    await visible(row(queuedId).locator(".pill", { hasText: "Stopped" }));
    assert(sql(`SELECT status FROM jobs WHERE id = ${queuedId}`) === "cancelled", "the job is not cancelled in the database");
    assert((await row(queuedId).getByRole("button", { name: "■ Stop generating" }).count()) === 0, "a stopped job offers Stop");
  });

  await step("studio: each outcome of the worker reads as it should, engine texts as text", async () => {
    const create = async (payload) => (await api("POST", "/jobs", { kind: "design", core: "LMR·D1", payload })).body.id;
    const base = { negative: "", seed: 27, steps: 15, guidance: 7.5, cn_scale: 1, width: 768, height: 512 };
    const done = await create({ ...base, prompt: "white tee | fabric: Woven Cotton", garment: "tshirt" });
    const running = await create({ ...base, prompt: "striped polo", garment: "polo" });
    const web = await create({ ...base, prompt: "eid panjabi", garment: "panjabi", source: "Web Studio" });
    const retrying = await create({ ...base, prompt: "hoodie", garment: "hoodie" });
    const gaveUp = await create({ ...base, prompt: "blazer", garment: "blazer" });
    const silent = await create({ ...base, prompt: "skirt", garment: "skirt" });
    const output = path.join(generations, "design-20261226-101500.png");
    writeFileSync(output, tshirtPng);
    recordOutcome(done, "done", { status: "done", output, width: 768, height: 512, seed: 27, steps: 15, seconds: 41.5 });
    recordOutcome(running, "running", null);
    recordOutcome(web, "running", null);
    const markup = '<img src="x" onerror="window.__ranMarkup = true"><b>busy</b>';
    recordOutcome(retrying, "queued", { status: "requeue", error: { code: "engine_busy", message: markup } });
    recordOutcome(gaveUp, "failed", { attempts: 3, error: { code: "sidecar_call_failed", message: `timed out ${markup}` } });
    recordOutcome(silent, "failed", null);

    await visible(row(done).getByText("768×512 · seed 27 · 15 steps · 41.5s"));
    await visible(row(done).getByText(`Saved to: ${output}`));
    await visible(row(done).getByText("Preview can't be shown here — the PNG is saved at the path below."));
    await visible(row(done).locator(".pill.active", { hasText: "Done" }));
    await visible(row(done).locator(".chip", { hasText: "🧵 Woven Cotton" }));
    await visible(row(done).locator(".gen-title", { hasText: "white tee" }));
    await visible(row(done).getByRole("button", { name: "Send to Tech Pack Lab" }));
    await visible(row(running).getByText("The Varodi Vezi is generating on this computer."));
    await visible(row(running).locator(".pill", { hasText: "Generating…" }));
    await visible(row(web).getByText("Web job — the Varodi Vezi is generating this Web Studio design on this computer."));
    await visible(row(web).locator(".chip", { hasText: "Web Studio" }));
    await visible(row(retrying).getByText(`Waiting to retry: ${markup} (engine_busy)`));
    await visible(row(gaveUp).getByText(`timed out ${markup} (sidecar_call_failed)`));
    await visible(row(gaveUp).getByText("Stopped retrying after 3 attempts."));
    await visible(row(gaveUp).locator(".pill", { hasText: "Failed" }));
    assert((await row(gaveUp).getByRole("button", { name: "■ Stop generating" }).count()) === 0, "a failed job offers Stop");
    await visible(row(silent).getByText("The job failed without a recorded reason."));
    assert((await page.locator(".gen-main img, .gen-main b:text-is('busy')").count()) === 0, "an engine text became markup");
    assert((await page.evaluate(() => window.__ranMarkup)) === undefined, "an engine text ran as script");
    const order = await page.locator(".gen-row").evaluateAll((rows) => rows.map((r) => Number(r.dataset.job)));
    assert(order.join() === [silent, gaveUp, retrying, web, running, done, queuedId].join(), `rows in order ${order}`);
    await shot("ai-08-studio-outcomes");

    // The bridge's status route is not served yet: its answer comes from here.
    const bridge = { active: true, status: "running", source: "Web Studio", prompt: "eid panjabi | fabric: Rib Knit", local_job_id: web };
    await page.route("**/api/v1/bridge/status", (route) => route.fulfill({ json: bridge }));
    const banner = page.locator(".web-job");
    await visible(banner.getByText("Web job generating…"));
    await visible(banner.getByText("A Web Studio design is generating on this computer — “eid panjabi”. It will appear in Recent Generations below, labelled Web Studio."));
    await banner.getByRole("button", { name: "■ Stop generating" }).click();
    await visible(row(web).getByText("Stopped — no image was delivered"));
    await page.unroute("**/api/v1/bridge/status");
    await gone(banner);

    await row(done).getByRole("button", { name: "⛶ View full size" }).click();
    const view = page.getByRole("dialog", { name: "Full-size design" });
    await visible(view.getByText("The full image can't be shown here — the PNG is saved at the path below."));
    await visible(view.getByText("768×512 · seed 27 · 15 steps"));
    await view.getByText(output).click();
    await visible(view);
    await page.keyboard.press("Escape");
    await gone(view);
    await row(done).getByRole("button", { name: "⛶ View full size" }).click();
    await page.locator(".backdrop").click({ position: { x: 5, y: 5 } });
    await gone(view);
  });

  await step("studio board: upload, refusals and removal", async () => {
    const reference = page.locator('[data-board="reference"]');
    const picker = page.getByLabel("Choose reference files");
    await picker.setInputFiles([
      { name: "sketch.png", mimeType: "image/png", buffer: tshirtPng },
      { name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("not a picture") },
      { name: "huge.png", mimeType: "image/png", buffer: Buffer.alloc(20 * 1024 * 1024 + 1) },
    ]);
    await visible(reference.getByText(`· ${Math.round(tshirtPng.length / 1024)} KB · saved on this PC`));
    await visible(reference.locator(".board-file img"));
    // The last failure of the batch is the one shown; the good file still went.
    await visible(text("⚠ huge.png is over 20 MB"));
    await page.getByLabel("Choose moodboard files").setInputFiles([{ name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("x") }]);
    await visible(text("⚠ only PNG, JPEG, WebP images or PDF files can be saved to the board"));
    const stored = (await api("GET", "/studio/board")).body.files;
    assert(stored.length === 1 && stored[0].name === "sketch.png" && stored[0].kind === "reference", JSON.stringify(stored));
    await visible(page.locator('[data-board="moodboard"]').getByText("No moodboard files yet."));
    await shot("ai-09-studio-board");
    await whileBusy(() => reference.getByRole("button", { name: "✕" }).click(), `⚠ sketch.png was not removed — ${BUSY}`);
    assert((await api("GET", "/studio/board")).body.files.length === 1, "the file went while the workspace was busy");
    await visible(reference.getByText("sketch.png"));
    await button("Try again").click();
    await visible(reference.getByText("No reference images yet."));
    assert((await api("GET", "/studio/board")).body.files.length === 0, "the file is still stored after Try again");
    await gone(button("Try again"));
  });

  await step("studio: the jobs error shows while the list is empty, and clears", async () => {
    await page.route("**/api/v1/jobs", (route) => route.fulfill({ status: 500, json: { error: { code: "internal", message: "database is locked" } } }));
    sql("DELETE FROM jobs");
    await page.reload();
    await nav("AI Studio").click();
    await visible(text("database is locked"));
    await page.unroute("**/api/v1/jobs");
    await visible(text("No designs yet. Pick a garment, write a prompt and generate your first design."));
  });

  // The same screen as the desktop window runs it: a stand-in for the host's
  // bridge answers api_call through the development server, the path and
  // dialog commands from this test, and copy_export_file by copying the file
  // here; pictures of the generations folder are served to the page.
  const copies = path.join(root, "chosen");
  const copied = [];
  const desktop = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await standInDesktopBridge(desktop, (name, args) => {
    if (name === "plugin:path|resolve_directory") return { ok: workspace };
    if (name === "plugin:path|join") return { ok: path.join(...args.paths) };
    if (name === "plugin:dialog|open") return { ok: args.options?.directory ? copies : path.join(root, "shape.png") };
    if (name === "copy_export_file") {
      if (path.dirname(args.sourcePath) !== generations) return { error: "only files created by Orvanta in its workspace can be saved this way" };
      mkdirSync(path.dirname(args.destPath), { recursive: true });
      writeFileSync(args.destPath, readFileSync(args.sourcePath));
      copied.push(args);
      return { ok: args.destPath };
    }
    return { error: `unknown command ${name}` };
  });
  await desktop.addInitScript(() => {
    localStorage.setItem("lmr.onboarding", JSON.stringify({ mode: "ai", completedAt: "2026-12-16T09:48:00Z" }));
    localStorage.setItem("lmr.modelsDeferred", "true");
  });
  const shell = await desktop.newPage();
  shell.setDefaultTimeout(30000);
  shell.on("pageerror", (error) => pageErrors.push(String(error)));
  await serveFolderFiles(shell, generations);
  await shell.route("**/api/v1/models", (route) => route.fulfill({ json: { complete: true } }));
  const inShell = (content) => shell.getByText(content, { exact: false }).first();
  const shellButton = (name) => shell.getByRole("button", { name, exact: true });

  let desktopJob = null;
  await step("desktop: the design is named in the generations folder, a copy goes to the chosen folder", async () => {
    await shell.goto(base);
    await shell.locator(".sidebar .nav-item", { hasText: "AI Studio" }).first().click();
    await visible(shellButton(`📁 ${path.join(workspace, "generations")}`));
    await shellButton(`📁 ${path.join(workspace, "generations")}`).click();
    await visible(shellButton(`📁 ${copies}`));
    await shell.getByLabel("Prompt").fill("eid panjabi, mandarin collar");
    await shellButton("Generation settings ▾").click();
    await shellButton("Choose…").click();
    await visible(shellButton("Clear"));
    assert((await shell.getByLabel("Silhouette override (optional, PNG path)").inputValue()) === path.join(root, "shape.png"), "the override was not taken");
    await visible(inShell("A silhouette override is set in Generation settings"));
    await shellButton("✦ Generate Product Image").click();
    await visible(shell.locator(".gen-row"));
    const jobs = (await api("GET", "/jobs")).body.jobs;
    desktopJob = jobs[jobs.length - 1];
    const p = desktopJob.payload;
    assert(/^design-\d{8}-\d{6}\.png$/.test(path.basename(p.output_path)), `output named ${p.output_path}`);
    assert(path.dirname(p.output_path) === generations, `output ${p.output_path} is not in the generations folder`);
    assert(p.control_image === path.join(root, "shape.png") && p.garment === undefined, "the override did not replace the garment");
    await visible(shell.locator(`.gen-row[data-job="${desktopJob.id}"]`).getByText("In the queue"));
    writeFileSync(p.output_path, tshirtPng);
    recordOutcome(desktopJob.id, "done", { status: "done", output: p.output_path, width: 768, height: 512, seed: 27, steps: 15 });
    const shown = shell.locator(`.gen-row[data-job="${desktopJob.id}"]`);
    const copy = path.join(copies, path.basename(p.output_path));
    await visible(shown.getByText(`Copy saved to: ${copy}`));
    assert(readFileSync(copy).equals(tshirtPng), "the copy differs from the design");
    await shell.waitForFunction((id) => {
      const img = document.querySelector(`.gen-row[data-job="${id}"] .gen-preview img`);
      return img && img.complete && img.naturalWidth === 768;
    }, desktopJob.id);
    // Coming back to the screen copies nothing twice.
    await shell.locator(".sidebar .nav-item", { hasText: "Seasons" }).first().click();
    await shell.locator(".sidebar .nav-item", { hasText: "AI Studio" }).first().click();
    await visible(shown.getByText(`Copy saved to: ${copy}`));
    await shell.waitForTimeout(2500);
    assert(copied.length === 1, `${copied.length} copies made`);
    await fullShot(shell, path.join(shots, "ai-10-desktop-studio.png"));
    await shown.getByRole("button", { name: "⛶ View full size" }).click();
    await shell.waitForFunction(() => document.querySelector(".full-image")?.naturalWidth === 768);
    await shell.screenshot({ path: path.join(shots, "ai-11-full-size.png") });
    await shell.keyboard.press("Escape");
  });

  await step("desktop: a refused job shows the core's message and code", async () => {
    await shell.getByLabel("Prompt").fill("linen shirt");
    await shellButton("Generation settings ▾").click();
    await shell.getByLabel("Canvas size").selectOption("512x512");
    await shell.route("**/api/v1/jobs", (route) =>
      route.request().method() === "POST"
        ? route.fulfill({ status: 400, json: { error: { code: "invalid_settings", message: "canvas must be one of 512x512, 640x512" } } })
        : route.fallback(),
    );
    await shellButton("✦ Generate Product Image").click();
    await visible(inShell("canvas must be one of 512x512, 640x512 (invalid_settings)"));
    await shell.unroute("**/api/v1/jobs");
  });

  await step("no script errors on the page", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  lock.close();
  await close();
}

process.exit(finish());
