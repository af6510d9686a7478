// The Lab's flats and the pack made by hand in WebKitGTK, as steps of
// webkit.mjs: a style made in the Season Planner gets its pack from "New tech
// pack for a style", is frozen and exported; a front flat image linked to it
// shows in place of the drawing, takes a callout where it is clicked (saved
// with the image's asset id) and carries the measurement diagram's markers.
//
// The development server runs no engine: the image is a finished job's
// output written into the generations folder with its outcome recorded by the
// sqlite3 shell. The desktop's file source is stood in for on the page for
// this one file, as a data address, so WebKit shows it as the window would.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { requestsFrom } from "./webkit-approvals.mjs";

// The interface's own garment picture stands for the flat.
const HOODIE = new URL("../../ui/src/assets/garments/hoodie.png", import.meta.url);

// The tools are webkit.mjs's own (`call` and `session` reach the driver);
// `workspace` is the development server's workspace folder.
export async function labFlatsSteps({ step, call, session, find, click, type, pressButton, setValue, script, waitForText, shot, sleep, workspace }) {
  const database = path.join(workspace, "loomaris.db");
  const sqlite = (sql) => execFileSync("sqlite3", [database, sql], { encoding: "utf8" }).trim();
  const made = requestsFrom(script);
  const until = async (source, what, values = []) => {
    const deadline = Date.now() + 30000;
    while (Date.now() < deadline) {
      if (await script(source, values)) return;
      await sleep(150);
    }
    throw new Error(`never came: ${what}`);
  };
  let packId = null;

  await step("a Planner style's pack made by hand in the Lab, frozen and exported in WebKitGTK", async () => {
    await click('.nav-item[data-screen="season-planner"]');
    await type("#planner-style-code", "HP-01");
    await type("#planner-style-name", "Hand Panjabi");
    await pressButton("Create style");
    await waitForText("HP-01 — Hand Panjabi");
    await click('.nav-item[data-screen="tech-pack-lab"]');
    await waitForText("My Tech Packs — all created packs");
    await pressButton("New tech pack for a style");
    const styleSelect = '[data-testid="new-pack-form"] .row2 label:nth-child(2) select';
    await until(
      `return [...(document.querySelector(arguments[0])?.options ?? [])].some((o) => o.textContent === "HP-01 · Hand Panjabi");`,
      "the style offered",
      [styleSelect],
    );
    const style = await script(
      `return [...document.querySelector(arguments[0]).options].find((o) => o.textContent === "HP-01 · Hand Panjabi").value;`,
      [styleSelect],
    );
    await setValue(styleSelect, style);
    await pressButton("Create tech pack", '[data-testid="new-pack-form"]');
    await waitForText("Tech pack created ✓");
    await waitForText("Pack — Hand Panjabi");
    packId = (await made("GET", "/tech-packs")).tech_packs.find((pack) => pack.style_code === "HP-01").id;
    const view = await made("GET", `/tech-packs/${packId}`);
    if (view.source !== "human" || view.poms.length < 2 || view.callouts.length === 0) {
      throw new Error(`the pack made by hand: ${JSON.stringify({ source: view.source, poms: view.poms.length })}`);
    }
    await script(`document.querySelector("#tpEditor").scrollIntoView({ block: "start" });`);
    await sleep(300);
    await shot("lab-hand-made-pack");
    await pressButton("Show");
    await pressButton("Freeze as v1");
    await waitForText("Version frozen — the sealed copy is immutable and a fresh working draft is open ✓");
    await pressButton("Export watermarked PDF");
    await waitForText("Watermarked PDF created ✓ — the watermark is printed on every page.");
    const exported = (await made("GET", `/tech-packs/${packId}/exports`)).exports;
    if (exported.length !== 1) throw new Error(`exports: ${JSON.stringify(exported)}`);
    const check = execFileSync("qpdf", ["--check", exported[0].path], { encoding: "utf8" });
    if (!/No syntax or stream encoding errors found/.test(check)) throw new Error(`qpdf: ${check}`);
  });

  await step("a linked front flat image replaces the drawing and takes a callout where clicked in WebKitGTK", async () => {
    const payload = { prompt: "hoodie | fabric: Fleece", garment: "hoodie", negative: "", seed: 5, steps: 15, guidance: 7.5, cn_scale: 1, width: 768, height: 512 };
    const job = await made("POST", "/jobs", { kind: "design", core: "LMR·D1", payload });
    const output = job.payload.output_path;
    const picture = readFileSync(HOODIE);
    writeFileSync(output, picture);
    const result = JSON.stringify({ status: "done", output, width: 768, height: 512 });
    sqlite(`UPDATE jobs SET status = 'done', result_json = '${result}' WHERE id = ${job.id}`);
    const linked = await made("POST", `/tech-packs/${packId}/assets`, { job_id: job.id, role: "flat_front" });
    const flatAsset = linked.assets.find((asset) => asset.role === "flat_front").asset_id;
    // The window's bridge for this page: requests as the host sends them, and
    // the one generations file as an address WebKit can show.
    await script(
      `window.__LOOMARIS__ = {
         invoke: async (name, args = {}) => {
           if (name !== "api_call") throw "not in this window: " + name;
           const response = await fetch(args.path, { method: args.method, headers: { "Content-Type": "application/json" },
             body: args.body === undefined ? undefined : JSON.stringify(args.body) });
           const body = await response.json();
           if (response.ok) return body;
           throw JSON.stringify(body.error);
         },
         convertFileSrc: (file) => (file === arguments[0] ? "data:image/png;base64," + arguments[1] : ""),
       };`,
      [output, picture.toString("base64")],
    );
    try {
      await pressButton("Open now ↓");
      await pressButton("Show sections");
      const image = '#lab-s3 .flat-surface[data-view="front"] img.flat-image';
      await until(`const img = document.querySelector(arguments[0]); return Boolean(img && img.complete && img.naturalWidth === 768);`, "the linked image in section 3", [image]);
      await waitForText(`${path.basename(output)} — your linked image replaces the auto-generated drawing for this view.`);
      await sleep(1000);
      await script(`document.querySelector('#lab-s3 .flat-surface[data-view="front"]').scrollIntoView({ block: "center" });`);
      await sleep(300);
      const surface = await find('#lab-s3 .flat-surface[data-view="front"]');
      const box = await script(
        `const r = document.querySelector('#lab-s3 .flat-surface[data-view="front"]').getBoundingClientRect(); return { w: r.width, h: r.height };`,
      );
      const rowCount = `return document.querySelectorAll('#lab-s3 [data-testid="callout-row"]').length;`;
      const before = await script(rowCount);
      // Offsets are from the image's centre: the click lands at (90 %, 8 %).
      await call("POST", `${session}/actions`, {
        actions: [
          {
            type: "pointer",
            id: "mouse",
            parameters: { pointerType: "mouse" },
            actions: [
              { type: "pointerMove", origin: { "element-6066-11e4-a52e-4f735466cecf": surface }, x: Math.round(box.w * 0.4), y: Math.round(-box.h * 0.42) },
              { type: "pointerDown", button: 0 },
              { type: "pointerUp", button: 0 },
            ],
          },
        ],
      });
      await until(`return document.querySelectorAll('#lab-s3 [data-testid="callout-row"]').length === arguments[0];`, "the new callout row", [before + 1]);
      const placed = await script(
        `const rows = document.querySelectorAll('#lab-s3 [data-testid="callout-row"]');
         const inputs = rows[rows.length - 1].querySelectorAll('input[type="number"]');
         return { x: Number(inputs[0].value), y: Number(inputs[1].value) };`,
      );
      if (Math.abs(placed.x - 90) > 1 || Math.abs(placed.y - 8) > 1) throw new Error(`the callout sits at ${JSON.stringify(placed)}`);
      await type('#lab-s3 .callout-row.selected input[id^="callout-feature-"]', "Hood drawcord");
      await pressButton("Save section", "#lab-s3");
      await waitForText("Saved ✓");
      const code = await script(`return document.querySelector("#lab-s3 .callout-badge.selected")?.textContent ?? "";`);
      const stored = sqlite(
        `SELECT c.asset_id FROM tech_pack_callouts c JOIN tech_packs p ON p.current_version_id = c.version_id WHERE p.id = ${packId} AND c.callout_code = '${code}'`,
      );
      if (stored !== String(flatAsset)) throw new Error(`callout ${code} holds asset ${stored}, not ${flatAsset}`);
      await sleep(800);
      await script(`document.querySelector('#lab-s3 .flat-surface[data-view="front"]').scrollIntoView({ block: "center" });`);
      await sleep(300);
      await shot("lab-linked-flat");

      const view = await made("GET", `/tech-packs/${packId}`);
      const front = view.poms.filter((pom) => (pom.diagram_view || "front") === "front" && pom.diagram_x !== null && pom.diagram_y !== null);
      await until(`const img = document.querySelector('[data-testid="diagram-front"] img'); return Boolean(img && img.complete && img.naturalWidth === 768);`, "the diagram's image");
      const markers = await script(`return document.querySelectorAll('[data-testid="diagram-front"] .diagram-marker').length;`);
      if (markers !== front.length) throw new Error(`${markers} markers for ${front.length} placed front POMs`);
      await script(`document.querySelector('[data-testid="diagram-front"]').scrollIntoView({ block: "center" });`);
      await sleep(300);
      await shot("lab-measurement-diagram");
    } finally {
      // The later steps run in the browser as before.
      await script(`delete window.__LOOMARIS__;`);
    }
  });
}
