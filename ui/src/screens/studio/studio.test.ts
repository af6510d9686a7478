import { describe, expect, it } from "vitest";
import type { Job } from "../../api/replies";
import { garmentTemplates, matchTemplates, starterSwatches } from "../../shell/studioCatalogue";
import {
  checkDesign,
  designFileName,
  designJobs,
  designPayload,
  freeDesignName,
  joinPlain,
  labDesignOf,
  putLabDesign,
  renderLine,
  slowerThanRecipe,
  studioPrompt,
  titleAndFabric,
} from "../../shell/designJobs";
import { baseName, needsCopy } from "./folderCopies";
import { base64Of, boardKib } from "./StudioBoard";

const recipe = { seed: "27", steps: "15", guidance: "7.5", cnScale: "1" };
const job = (fields: Partial<Job>): Job => ({
  id: 1,
  kind: "design",
  core: "LMR·D1",
  payload: {},
  status: "queued",
  result: null,
  created_at: "2026-12-20 10:00:00",
  ...fields,
});

describe("design checks", () => {
  it.each([
    [{ seed: "" }, null],
    [{ cnScale: "" }, null],
    [{ seed: "2147483647" }, null],
    [{ seed: "2147483648" }, "Seed must be a whole number in [0, 2^31)."],
    [{ seed: "-1" }, "Seed must be a whole number in [0, 2^31)."],
    [{ seed: "2.5" }, "Seed must be a whole number in [0, 2^31)."],
    [{ steps: "" }, "Steps must be a whole number in [5, 50]."],
    [{ steps: "51" }, "Steps must be a whole number in [5, 50]."],
    [{ steps: "5" }, null],
    [{ guidance: "0.9" }, "Guidance must be a number in [1, 15]."],
    [{ guidance: "15" }, null],
    [{ cnScale: "2.01" }, "Control strength must be a number in [0, 2]."],
    [{ cnScale: "x" }, "Control strength must be a number in [0, 2]."],
    [{ seed: "0x10" }, "Seed must be a whole number in [0, 2^31)."],
    [{ seed: "1e3" }, "Seed must be a whole number in [0, 2^31)."],
    [{ steps: "0x10" }, "Steps must be a whole number in [5, 50]."],
    [{ guidance: "Infinity" }, "Guidance must be a number in [1, 15]."],
  ])("settings %j → %s", (change, message) => {
    const outcome = checkDesign("polo", { ...recipe, ...change });
    expect("error" in outcome ? outcome.error : null).toBe(message);
  });
  it("asks for a brief first, whatever else is wrong", () => {
    expect(checkDesign("  ", { ...recipe, steps: "" })).toEqual({
      error: "Describe the design first — the brief is the engine's prompt.",
    });
  });
  it("hands the checked numbers on", () => {
    expect(checkDesign("polo", { ...recipe, seed: "" })).toEqual({
      values: { seed: 0, steps: 15, guidance: 7.5, cnScale: 1 },
    });
  });
  it("warns past the locked recipe", () => {
    expect(slowerThanRecipe("15", 768, 512)).toBe(false);
    expect(slowerThanRecipe("16", 768, 512)).toBe(true);
    expect(slowerThanRecipe("15", 768, 640)).toBe(true);
  });
});

describe("prompt, payload and file name", () => {
  it("adds the swatch's fabric to the brief", () => {
    const olive = starterSwatches.find((swatch) => swatch.name === "Olive Rib Knit")!;
    expect(studioPrompt(" polo ", olive)).toBe(
      "polo | fabric: Rib Knit, 220 GSM, 95% Cotton · 5% Elastane",
    );
    expect(studioPrompt(" polo ", null)).toBe("polo");
  });
  it("carries the override instead of the garment", () => {
    const choice = {
      prompt: "p",
      negative: " checks ",
      outputPath: null,
      values: { seed: 1, steps: 15, guidance: 7.5, cnScale: 1 },
      width: 768,
      height: 512,
      garment: "polo",
    };
    const withOverride = designPayload({ ...choice, override: " /x/shape.png " });
    expect(withOverride.control_image).toBe("/x/shape.png");
    expect("garment" in withOverride).toBe(false);
    const plain = designPayload({ ...choice, override: "", outputPath: "/ws/generations/a.png" });
    expect(plain).toEqual({
      prompt: "p",
      negative: "checks",
      output_path: "/ws/generations/a.png",
      seed: 1,
      steps: 15,
      guidance: 7.5,
      cn_scale: 1,
      width: 768,
      height: 512,
      garment: "polo",
    });
    expect("output_path" in designPayload({ ...choice, override: "" })).toBe(false);
  });
  it("names the file after the local time, two digits a part", () => {
    expect(designFileName(new Date(2027, 0, 5, 7, 3, 9))).toBe("design-20270105-070309.png");
  });
  it("never gives a second design of the same second the first one's name", () => {
    const listed = [
      job({ payload: { output_path: "/ws/generations/design-20270105-070309.png" } }),
      job({ id: 2, payload: { output_path: "C:\\ws\\generations\\design-20270105-070309-2.png" } }),
    ];
    expect(freeDesignName("design-20270105-070309.png", listed)).toBe(
      "design-20270105-070309-3.png",
    );
    expect(freeDesignName("design-20270105-070310.png", listed)).toBe("design-20270105-070310.png");
  });
  it.each([
    ["/home/a/designs/", "x.png", "/home/a/designs/x.png"],
    ["C:\\Designs\\\\", "x.png", "C:\\Designs\\x.png"],
    ["folder", "x.png", "folder/x.png"],
  ])("joins %s and %s without the desktop", (folder, name, joined) => {
    expect(joinPlain(folder, name)).toBe(joined);
  });
});

describe("title and fabric of a prompt", () => {
  it.each([
    ["polo", { title: "polo", fabric: null }],
    ["polo | fabric: Rib Knit, 220 GSM", { title: "polo", fabric: "Rib Knit, 220 GSM" }],
    ["polo |   FABRIC: Rib | fabric: again", { title: "polo", fabric: "Rib" }],
    ["| fabric: Rib", { title: "AI Design", fabric: "Rib" }],
    ["a | b", { title: "a | b", fabric: null }],
  ])("%j", (prompt, expected) => expect(titleAndFabric(prompt)).toEqual(expected));
});

describe("listed jobs", () => {
  it("keeps the Varodi Vezi's designs, newest first, from either reply form", () => {
    const list = [
      job({ id: 1 }),
      job({ id: 3 }),
      job({ id: 2, kind: "text" }),
      job({ id: 4, core: "LMR·L1" }),
    ];
    expect(designJobs({ jobs: list }).map((entry) => entry.id)).toEqual([3, 1]);
    expect(designJobs(list).map((entry) => entry.id)).toEqual([3, 1]);
    expect(designJobs(null)).toEqual([]);
  });
  it("reads the render line from the engine's report, else the request", () => {
    const payload = { width: 640, height: 512, seed: 3, steps: 20 };
    expect(
      renderLine(
        job({ payload, result: { width: 768, height: 512, seed: 27, steps: 15, seconds: 12.5 } }),
      ),
    ).toBe("768×512 · seed 27 · 15 steps · 12.5s");
    expect(renderLine(job({ payload, result: { output: "/x.png" } }))).toBe(
      "640×512 · seed 3 · 20 steps",
    );
    expect(renderLine(job({ payload, result: { seconds: 4 } }), false)).toBe(
      "640×512 · seed 3 · 20 steps",
    );
  });
  it("makes one Lab entry per job", () => {
    const done = job({
      id: 7,
      status: "done",
      payload: { prompt: "polo | fabric: Rib Knit", garment: "polo" },
      result: { output: "/ws/generations/a.png", width: 768, height: 512 },
    });
    const design = labDesignOf(done, new Date("2027-01-01T00:00:00Z"))!;
    expect(design).toEqual({
      jobId: 7,
      path: "/ws/generations/a.png",
      title: "polo",
      fabric: "Rib Knit",
      garmentName: "Polo",
      width: 768,
      height: 512,
      createdAt: "2026-12-20 10:00:00",
      sentAt: "2027-01-01T00:00:00.000Z",
    });
    expect(labDesignOf(job({ status: "done", result: {} }), new Date())).toBeNull();
    const older = { ...design, title: "old" };
    const list = putLabDesign([{ ...design, jobId: 3 }, older], design);
    expect(list.map((entry) => [entry.jobId, entry.title])).toEqual([
      [7, "polo"],
      [3, "polo"],
    ]);
  });
});

describe("catalogue and board", () => {
  it("offers eleven silhouettes, each with its picture", () => {
    expect(garmentTemplates.map((template) => template.slug)).toEqual([
      "tshirt",
      "polo",
      "shirt-long",
      "shirt-short",
      "hoodie",
      "panjabi",
      "blazer",
      "dress",
      "skirt",
      "trousers",
      "shorts",
    ]);
    for (const template of garmentTemplates)
      expect(template.image).toMatch(new RegExp(`${template.slug}\\.png$`));
  });
  it.each([
    ["", 5],
    ["  TEE ", 1],
    ["women", 1],
    ["bottoms", 1],
    ["sleeve", 1],
    ["nothing", 0],
  ])("search %j finds %i groups", (search, groups) =>
    expect(matchTemplates(search)).toHaveLength(groups),
  );
  it("groups in table order", () => {
    expect(matchTemplates("").map((group) => group.category)).toEqual([
      "Tops",
      "Ethnic",
      "Outerwear",
      "Dresses & Skirts",
      "Bottoms",
    ]);
  });
  it("sizes and encodes board files", () => {
    expect(boardKib(10)).toBe(1);
    expect(boardKib(1536)).toBe(2);
    expect(base64Of("data:image/png;base64,iVBOR,w0")).toBe("iVBOR,w0");
  });
  it("copies into a chosen folder only", () => {
    expect(needsCopy("", "/ws/generations")).toBe(false);
    expect(needsCopy("/ws/generations/", "/ws/generations")).toBe(false);
    expect(needsCopy("/home/a/Designs", "/ws/generations")).toBe(true);
    expect(needsCopy("/home/a/Designs", null)).toBe(true);
    expect(baseName("C:\\ws\\generations\\a.png")).toBe("a.png");
  });
});
