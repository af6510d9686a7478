// The Lab's side of the Varodi Vezi in a real browser: a design sent from the
// AI Studio waits in the Lab, is imported as a new style with its pack, and AI
// edits of that pack become its cover one after the other; a cover link the
// core could not take because another program was writing says so and is made
// by its Try again.
//
// The development server runs no job worker and no engine: each job's outcome
// is written straight into the workspace database with the sqlite3 shell, in
// the form the job worker records it, and the picture is written where the
// job's payload told the engine to write it. The page runs as in the desktop
// window: a stand-in for the host's bridge answers api_call through the
// development server and serves pictures of the generations folder only.
//
//   node labai.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import {
  assert,
  desktopPage,
  fullShot,
  openWorkspace,
  pageApi,
  readArgs,
  stepRunner,
  workspaceJobs,
  workspaceWriteLock,
} from "./harness.mjs";

const args = readArgs();
const uiDir = path.resolve(args.ui);
const { workspace, base, shots, browser, close } = await openWorkspace("labai", args);
const generations = path.join(workspace, "generations");
const { sql, recordOutcome } = workspaceJobs(path.join(workspace, "loomaris.db"));
// The desktop's file scope: only files directly inside the generations folder.
const { page, errors: pageErrors, served } = await desktopPage(browser, workspace, { mode: "ai" });

const { step, finish } = stepRunner(() => page.screenshot({ path: path.join(shots, "labai-failed.png"), fullPage: true }));
const shot = (name) => fullShot(page, path.join(shots, `${name}.png`));
const api = pageApi(page);
const text = (content) => page.getByText(content, { exact: false }).first();
const visible = (locator) => locator.first().waitFor({ state: "visible" });
const button = (name) => page.getByRole("button", { name, exact: true });
const nav = (name) => page.locator(".sidebar .nav-item", { hasText: name }).first();
const garment = (name) => readFileSync(path.join(uiDir, `src/assets/garments/${name}.png`));
// The engine's work: the picture at the payload's output path, the job done.
function deliver(job, picture) {
  const output = job.payload.output_path;
  writeFileSync(output, garment(picture));
  recordOutcome(job.id, "done", { status: "done", output, width: 768, height: 512, seed: 27, steps: 15, seconds: 38 });
  return output;
}
const jobOf = async (id) => (await api("GET", `/jobs/${id}`)).body;
const packView = async (id) => (await api("GET", `/tech-packs/${id}`)).body;
const covers = (view) => view.assets.filter((asset) => asset.role === "cover_render");
// The cover the pack card shows has loaded the picture of that file.
const coverShows = (file) =>
  page.waitForFunction(
    (file) => {
      const img = document.querySelector("#tpEditor .cover-image");
      return img && img.complete && img.naturalWidth === 768 && decodeURI(img.src).endsWith(file);
    },
    file,
  );
const edits = () => page.getByTestId("ai-edit");

let designJob = null;
let packId = null;
const editJobs = [];

try {
  await step("studio: a finished design is sent to the Lab and waits there with its picture", async () => {
    await page.goto(base);
    const season = (await api("POST", "/seasons", { name: "Eid 2027" })).body;
    assert(season.status === "active", JSON.stringify(season));
    await api("POST", "/categories", { name: "Women" });
    const polo = (await api("POST", "/categories", { name: "Men's Polo Shirts" })).body;
    const chart = await api("POST", "/size-charts", { name: "Polo fit", unit: "cm", sizes: ["S", "M", "L"], category_id: polo.id });
    assert(chart.status === 201, JSON.stringify(chart.body));
    const payload = { prompt: "striped polo | fabric: Pique, 220 GSM, 100% cotton", garment: "polo", negative: "", seed: 27, steps: 15, guidance: 7.5, cn_scale: 1, width: 768, height: 512 };
    designJob = (await api("POST", "/jobs", { kind: "design", core: "LMR·D1", payload })).body;
    assert(path.dirname(designJob.payload.output_path) === generations, `output ${designJob.payload.output_path}`);
    deliver(designJob, "polo");

    await page.reload();
    await nav("AI Studio").click();
    const row = page.locator(`.gen-row[data-job="${designJob.id}"]`);
    await row.getByRole("button", { name: "Send to Tech Pack Lab" }).click();
    const panel = page.getByTestId("designs-panel");
    await visible(panel.getByText("Designs from AI Studio"));
    const entry = panel.locator(`[data-design="${designJob.id}"]`);
    await visible(entry.getByText("striped polo"));
    await visible(entry.getByText("Polo · Pique, 220 GSM, 100% cotton · 768×512"));
    await page.waitForFunction((id) => document.querySelector(`[data-design="${id}"] img.design-thumb`)?.naturalWidth === 768, designJob.id);
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem("lmr.lab.designs")));
    assert(stored.length === 1 && stored[0].jobId === designJob.id && stored[0].path === designJob.payload.output_path, JSON.stringify(stored));
    await shot("labai-01-designs-waiting");
  });

  await step("import: the form starts from the design, and the new pack opens with the design as its cover", async () => {
    const entry = page.locator(`[data-design="${designJob.id}"]`);
    await entry.getByRole("button", { name: "Create tech pack" }).click();
    const form = page.getByTestId("design-import");
    await visible(form);
    assert((await form.getByLabel("Style name").inputValue()) === "striped polo", "the style name is not the design's title");
    assert((await form.getByLabel("Style code").inputValue()) === `DSN-${designJob.id}`, "the style code");
    await page.waitForFunction(() => document.querySelector('[data-testid="design-import"] select')?.selectedOptions[0]?.textContent === "Eid 2027 (active)");
    const category = form.getByLabel("Category");
    await page.waitForFunction(() => [...document.querySelectorAll('[data-testid="design-import"] select')][1]?.selectedOptions[0]?.textContent === "Men's Polo Shirts");
    assert((await category.locator("option").allTextContents()).join("|") === "No category|Women|Men's Polo Shirts", "categories offered");
    // The category's chart is chosen, and a category without charts leaves none.
    await visible(form.getByText("S · M · L"));
    await category.selectOption({ label: "Women" });
    await visible(form.getByText("Pick a chart to start from its sizes and POMs."));
    await category.selectOption({ label: "Men's Polo Shirts" });
    await visible(form.getByText("S · M · L"));
    await form.getByLabel("Style name").fill("Striped Polo");
    await shot("labai-02-import-form");
    await form.getByRole("button", { name: "Create tech pack" }).click();
    await visible(text("Design imported — the pack now lives in the Lab ✓"));
    assert((await page.getByTestId("designs-panel").count()) === 0, "the imported design still waits");
    assert((await page.evaluate(() => localStorage.getItem("lmr.lab.designs"))) === "[]", "the design stayed in the list");

    const packs = (await api("GET", "/tech-packs")).body.tech_packs;
    assert(packs.length === 1 && packs[0].style_code === `DSN-${designJob.id}` && packs[0].style_name === "Striped Polo", JSON.stringify(packs));
    packId = packs[0].id;
    const view = await packView(packId);
    assert(covers(view).length === 1 && covers(view)[0].job_id === designJob.id, JSON.stringify(view.assets));
    const main = view.bom.find((line) => line.line_code === "B1");
    assert(main.component === "Pique" && main.gsm === 220 && main.composition === "100% cotton", JSON.stringify(main));
    assert(view.style.category_id !== null, "the category was not sent");
    assert(view.chart_id !== null && view.size_set.join() === "S,M,L", `chart ${view.chart_id}, sizes ${view.size_set}`);
    await visible(page.locator("#tpEditor h3", { hasText: "📄 Pack — Striped Polo" }));
    await coverShows(path.basename(designJob.payload.output_path));
    await visible(page.getByTestId("pack-summary").getByText("Pique"));
    await shot("labai-03-imported-pack");
  });

  await step("AI edit: the delivered edit becomes the pack's cover", async () => {
    await visible(edits().getByText("No AI edits on this pack yet."));
    assert(await edits().getByRole("button", { name: "Regenerate" }).isDisabled(), "Regenerate is offered for a blank instruction");
    await page.getByLabel("AI edit instruction").fill("  make the collar ribbed  ");
    await edits().getByRole("button", { name: "Regenerate" }).click();
    await visible(edits().getByText("LMR·D1 regenerates the design with your instruction applied to the prompt. Measurements are not edited automatically."));
    await visible(edits().getByText("“make the collar ribbed”"));
    await visible(edits().getByText("· Queued"));
    assert((await page.getByLabel("AI edit instruction").inputValue()) === "", "the instruction stayed");
    const jobs = (await api("GET", "/jobs")).body.jobs;
    const edit = jobs[jobs.length - 1];
    editJobs.push(edit);
    const p = edit.payload;
    assert(p.source === "AI edit" && p.pack_id === packId && p.instruction === "make the collar ribbed", JSON.stringify(p));
    assert(p.prompt === "striped polo | fabric: Pique, 220 GSM, 100% cotton, make the collar ribbed", `prompt ${p.prompt}`);
    assert(p.output_path === path.join(generations, `design-aiedit-${packId}-${edit.id}.png`), `output ${p.output_path}`);
    await shot("labai-04-edit-queued");

    const output = deliver(edit, "hoodie");
    await visible(text("AI edit delivered — it is now this pack's cover ✓"));
    await visible(edits().getByText("· Delivered ✓"));
    const view = await packView(packId);
    assert(covers(view)[0].job_id === edit.id && covers(view)[0].path === output, JSON.stringify(covers(view)));
    await coverShows(path.basename(output));
    const revisions = (await api("GET", `/tech-packs/${packId}/revisions`)).body.revisions;
    assert(revisions.some((r) => r.event_type === "ai_edit_requested" && r.note === "AI edit requested: make the collar ribbed"), "no revision of the request");
    await shot("labai-05-first-edit-cover");
  });

  await step("AI edit: a second delivered edit replaces the first as the cover", async () => {
    await page.getByLabel("AI edit instruction").fill("shorter sleeves");
    await edits().getByRole("button", { name: "Regenerate" }).click();
    await visible(edits().getByText("“shorter sleeves”"));
    const jobs = (await api("GET", "/jobs")).body.jobs;
    const second = jobs[jobs.length - 1];
    editJobs.push(second);
    assert(second.payload.output_path !== editJobs[0].payload.output_path, "two edits share one file");
    const output = deliver(second, "shirt-short");
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="ai-edit"] li').length === 2);
    await coverShows(path.basename(output));
    const view = await packView(packId);
    const shown = covers(view);
    assert(shown[0].job_id === second.id && shown.length === 3, JSON.stringify(shown));
    // Linked once: later reads of the jobs link nothing more.
    await page.waitForTimeout(3500);
    assert(covers(await packView(packId)).length === 3, "the cover was linked again");
    await shot("labai-06-second-edit-cover");
  });

  await step("AI edit: a failure shows the engine's text as text, a running edit can be stopped", async () => {
    const markup = '<img src="x" onerror="window.__ranMarkup = true"><b>busy</b>';
    for (const instruction of ["add a chest pocket", "contrast placket"]) {
      await page.getByLabel("AI edit instruction").fill(instruction);
      await edits().getByRole("button", { name: "Regenerate" }).click();
      await visible(edits().getByText(`“${instruction}”`));
    }
    const jobs = (await api("GET", "/jobs")).body.jobs;
    const [failing, running] = jobs.slice(-2);
    recordOutcome(failing.id, "failed", { attempts: 3, error: { code: "sidecar_call_failed", message: `timed out ${markup}` } });
    recordOutcome(running.id, "running", null);
    const failedRow = edits().locator(`li[data-edit="${failing.id}"]`);
    await visible(failedRow.getByText("· Failed"));
    await visible(failedRow.getByText(`timed out ${markup} (sidecar_call_failed)`));
    await visible(failedRow.getByText("Stopped retrying after 3 attempts."));
    assert((await failedRow.getByRole("button", { name: "■ Stop" }).count()) === 0, "a failed edit offers Stop");
    const runningRow = edits().locator(`li[data-edit="${running.id}"]`);
    await visible(runningRow.getByText("· Generating on this PC…"));
    await shot("labai-07-edit-failed-running");
    await runningRow.getByRole("button", { name: "■ Stop" }).click();
    await visible(edits().getByText("Stopped — no image delivered"));
    await visible(runningRow.getByText("· Stopped"));
    assert((await jobOf(running.id)).status === "cancelled", "the edit is not cancelled in the core");
    assert((await edits().locator("li img, li b:text-is('busy')").count()) === 0, "an engine text became markup");
    assert((await page.evaluate(() => window.__ranMarkup)) === undefined, "an engine text ran as script");
    // The last five at most, oldest first.
    const shownIds = await edits().locator("li").evaluateAll((rows) => rows.map((r) => Number(r.dataset.edit)));
    assert(shownIds.length === 4 && shownIds[0] === editJobs[0].id, `edits shown ${shownIds}`);
  });

  await step("AI edit: a cover link refused while another program writes says so, and Try again links it", async () => {
    await page.getByLabel("AI edit instruction").fill("navy piping");
    await edits().getByRole("button", { name: "Regenerate" }).click();
    await visible(edits().getByText("“navy piping”"));
    const jobs = (await api("GET", "/jobs")).body.jobs;
    const edit = jobs[jobs.length - 1];
    // The panel's reads of the jobs wait while the delivery is written and
    // the workspace's write lock is taken, so the link meets the lock.
    let open = () => {};
    const gate = new Promise((resolve) => (open = resolve));
    await page.route("**/api/v1/jobs", async (route) => {
      await gate;
      await route.continue();
    });
    const output = deliver(edit, "shirt-short");
    const lock = workspaceWriteLock(path.join(workspace, "loomaris.db"));
    try {
      await lock.hold();
      open();
      await page.unroute("**/api/v1/jobs");
      const failure = edits().getByText(
        "⚠ The AI edit was delivered, but it could not be made this pack's cover: the workspace is busy — another program is writing to it; try again",
      );
      await visible(failure);
      assert(!covers(await packView(packId)).some((asset) => asset.job_id === edit.id), "the refused link was stored");
      await visible(edits().locator(`li[data-edit="${edit.id}"]`).getByText("· Delivered ✓"));
      await lock.release();
      await edits().getByRole("button", { name: "Try again" }).click();
      await visible(text("AI edit delivered — it is now this pack's cover ✓"));
    } finally {
      lock.close();
    }
    const shown = covers(await packView(packId));
    assert(shown[0].job_id === edit.id && shown.filter((a) => a.job_id === edit.id).length === 1, JSON.stringify(shown));
    await coverShows(path.basename(output));
    assert((await edits().getByRole("button", { name: "Try again" }).count()) === 0, "Try again is still offered");
  });

  await step("import again: the design already imported opens its pack", async () => {
    await nav("AI Studio").click();
    await page.locator(`.gen-row[data-job="${designJob.id}"]`).getByRole("button", { name: "Send to Tech Pack Lab" }).click();
    const entry = page.locator(`[data-design="${designJob.id}"]`);
    await entry.getByRole("button", { name: "Create tech pack" }).click();
    await page.getByTestId("design-import").getByRole("button", { name: "Create tech pack" }).click();
    await visible(text("That design was already imported — opened its existing pack."));
    assert((await api("GET", "/tech-packs")).body.tech_packs.length === 1, "a second pack was made");
    await visible(page.locator("#tpEditor h3", { hasText: "📄 Pack — Striped Polo" }));
    assert(served.every((file) => path.dirname(file) === generations), "a file outside the generations folder was read");
  });

  await step("no script errors on the page", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}

process.exit(finish());
