// A pack's cover wherever the Lab shows the pack, in Debian's Chromium against
// loomaris-devserver: the pack list's row thumbnail (54 × 54, "▦" for a pack
// without a cover), the open pack card's cover render (170 px high) and the
// sealed version's cover as sealed (200 px high). And the lists read as
// loading while their reads are under way: the header's seasons and the
// pack list are held back, and neither says there is nothing before they come.
//
// The development server runs no engine: the design's outcome is written into
// the workspace database with the sqlite3 shell and its picture where the
// job's payload told the engine to write it. The page runs as in the desktop
// window, a stand-in for the host's bridge serving the generations folder.
//
//   node labcovers.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import {
  assert,
  desktopPage,
  flowTools,
  fullShot,
  openWorkspace,
  readArgs,
  stepRunner,
  workspaceJobs,
} from "./harness.mjs";

const args = readArgs();
const uiDir = path.resolve(args.ui);
const { workspace, base, shots, browser, close } = await openWorkspace("labcovers", args);
const generations = path.join(workspace, "generations");
const { recordOutcome } = workspaceJobs(path.join(workspace, "loomaris.db"));
const { page, errors: pageErrors } = await desktopPage(browser, workspace);
const { made, season, text, visible, button, sidebar } = flowTools(page, workspace);
const { step, finish } = stepRunner(() => fullShot(page, path.join(shots, "labcovers-failed.png")));

let design = null;
let coverPack = 0;
let plainPack = 0;
const row = (id) => page.locator(`[data-testid=pack-row][data-pack-id="${id}"]`);
// The size an image is drawn at once it has loaded the picture of `file`.
const shownSize = (selector, file) =>
  page
    .waitForFunction(
      ([selector, file]) => {
        const img = document.querySelector(selector);
        if (!img || !img.complete || img.naturalWidth !== 768 || !decodeURI(img.src).endsWith(file)) return null;
        const box = img.getBoundingClientRect();
        return { width: Math.round(box.width), height: Math.round(box.height) };
      },
      [selector, file],
    )
    .then((handle) => handle.jsonValue());

// Requests of the request API matching `route`, held until `release()`.
async function holdBack(pattern) {
  let release;
  const released = new Promise((resolve) => (release = resolve));
  let seen = 0;
  await page.route(pattern, async (route) => {
    seen += 1;
    await released;
    await route.continue();
  });
  return { release: () => release(), seen: () => seen };
}

try {
  await step("a pack made from a finished design has it as its cover; another pack has none", async () => {
    await page.goto(base);
    const seasonId = await season("Eid 2027");
    const payload = { prompt: "striped polo | fabric: Pique", garment: "polo", negative: "", seed: 3, steps: 15, guidance: 7.5, cn_scale: 1, width: 768, height: 512 };
    const job = await made("POST", "/jobs", { kind: "design", core: "LMR·D1", payload });
    const output = job.payload.output_path;
    assert(path.dirname(output) === generations, `output ${output}`);
    writeFileSync(output, readFileSync(path.join(uiDir, "src/assets/garments/polo.png")));
    recordOutcome(job.id, "done", { status: "done", output, width: 768, height: 512, seed: 3, steps: 15, seconds: 30 });
    design = { id: job.id, file: path.basename(output) };
    const polo = await made("POST", "/styles", { season_id: seasonId, code: "PL-01", name: "Striped Polo" });
    coverPack = (await made("POST", `/styles/${polo.id}/tech-pack`, { source: "ai", size_set: ["S", "M", "L"], design_job_id: job.id })).id;
    await made("POST", `/tech-packs/${coverPack}/assets`, { job_id: job.id, role: "cover_render" });
    const covers = (await made("GET", `/tech-packs/${coverPack}`)).assets.filter((asset) => asset.role === "cover_render");
    assert(covers.length === 1 && covers[0].job_id === job.id, `covers: ${JSON.stringify(covers)}`);
    const panjabi = await made("POST", "/styles", { season_id: seasonId, code: "EP-01", name: "Eid Panjabi" });
    plainPack = (await made("POST", `/styles/${panjabi.id}/tech-pack`, { source: "human", size_set: ["S", "M", "L"] })).id;
  });

  await step("while the seasons and the packs are read, the header and the list say they are loading", async () => {
    const seasons = await holdBack("**/api/v1/seasons");
    const packs = await holdBack("**/api/v1/tech-packs");
    await page.reload();
    const header = page.getByLabel("Active season");
    await visible(header);
    assert((await header.locator("option").allTextContents()).join("|") === "Loading seasons…", "the header before its seasons came");
    seasons.release();
    await page.waitForFunction(() => document.querySelector("select[aria-label='Active season']")?.selectedOptions[0]?.textContent === "Eid 2027");
    await sidebar("Tech Pack Lab").click();
    const list = page.getByTestId("pack-list");
    await visible(list.getByText("Loading the tech packs…"));
    await visible(list.getByText("📦 My Tech Packs — all created packs (…)"));
    assert((await list.getByText("No tech packs yet", { exact: false }).count()) === 0, "an empty list shown before it came");
    assert(packs.seen() > 0, "the pack list was not asked for");
    await fullShot(page, path.join(shots, "labcovers-01-loading.png"));
    packs.release();
    await visible(list.getByText("📦 My Tech Packs — all created packs (2)"));
    assert((await list.getByText("Loading the tech packs…").count()) === 0, "still loading after the list came");
    await page.unroute("**/api/v1/seasons");
    await page.unroute("**/api/v1/tech-packs");
  });

  await step("each pack row shows its cover as a 54 × 54 thumbnail, ▦ without one", async () => {
    const size = await shownSize(`[data-pack-id="${coverPack}"] img.pack-thumb-image`, design.file);
    assert(size.width === 54 && size.height === 54, `thumbnail ${JSON.stringify(size)}`);
    const box = await row(coverPack).getByTestId("pack-thumb").boundingBox();
    assert(Math.round(box.width) === 54 && Math.round(box.height) === 54, `thumbnail box ${JSON.stringify(box)}`);
    // The row without a cover keeps the placeholder, and only that.
    await page.waitForFunction((id) => document.querySelector(`[data-pack-id="${id}"]`)?.dataset.state === "ready", plainPack);
    assert((await row(plainPack).getByTestId("pack-thumb").innerText()) === "▦", "the row without a cover");
    assert((await row(plainPack).locator("img").count()) === 0, "a picture on the row without a cover");
    assert((await row(coverPack).getByTestId("pack-thumb").innerText()) === "", "the placeholder beside the cover");
    await row(coverPack).screenshot({ path: path.join(shots, "labcovers-02-row-thumbnail.png") });
  });

  await step("the open pack card draws the cover render 170 px high", async () => {
    await row(coverPack).getByRole("button", { name: "Open in editor" }).click();
    await visible(page.locator("#tpEditor h3", { hasText: "📄 Pack — Striped Polo" }));
    const size = await shownSize("#tpEditor .cover-image", design.file);
    assert(size.height === 170, `card cover ${JSON.stringify(size)}`);
    await page.locator("#tpEditor").screenshot({ path: path.join(shots, "labcovers-03-card-cover.png") });
  });

  await step("the sealed version card draws the snapshot's cover render 200 px high", async () => {
    const frozen = await made("POST", `/tech-packs/${coverPack}/versions`, { change_summary: "Proto issue" });
    assert(frozen.tech_pack, `freeze: ${JSON.stringify(frozen)}`);
    await page.reload();
    await sidebar("Tech Pack Lab").click();
    await row(coverPack).getByRole("button", { name: "Open in editor" }).click();
    await visible(page.locator("#tpEditor h3", { hasText: "📄 Pack — Striped Polo" }));
    await button("Show").click();
    await button("View sealed copy").click();
    const sealed = page.getByTestId("sealed-version");
    await visible(sealed.getByText("Proto issue"));
    const size = await shownSize("[data-testid=sealed-version] .cover-image", design.file);
    assert(size.height === 200, `sealed cover ${JSON.stringify(size)}`);
    await visible(text("← Back to the working draft"));
    await sealed.locator(".card").first().screenshot({ path: path.join(shots, "labcovers-04-sealed-cover.png") });
  });

  await step("the page raised no error", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}
process.exit(finish());
