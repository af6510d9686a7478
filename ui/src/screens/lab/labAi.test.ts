import { describe, expect, it } from "vitest";
import type { Category, Job, PackView, SizeChart } from "../../api/replies";
import {
  aiEditJobs,
  aiEditStatusWord,
  coverLinkBody,
  defaultCategoryId,
  defaultSeasonId,
  designLine,
  editToLink,
  importBody,
  payloadOf,
  settleChart,
} from "./labAi";

const job = (
  id: number,
  status: string,
  payload: unknown = { source: "AI edit", pack_id: 4, instruction: "x" },
): Job =>
  ({
    id,
    kind: "design",
    core: "LMR·D1",
    payload,
    status,
    result: null,
    created_at: "2027-01-02 10:00:00",
  }) as Job;
const pack = (assets: PackView["assets"]): PackView => ({ id: 4, assets }) as PackView;

describe("the AI edits of a pack", () => {
  it("keeps this pack's AI edits by job id, payloads given as objects or JSON text", () => {
    const reply = {
      jobs: [
        job(9, "done"),
        job(3, "queued", JSON.stringify({ source: "AI edit", pack_id: 4 })),
        job(5, "done", { source: "AI edit", pack_id: 5 }),
        job(6, "done", { source: "Web Studio", pack_id: 4 }),
        job(7, "done", "{not json"),
        job(8, "done", null),
      ],
    };
    expect(aiEditJobs(reply, 4).map((j) => j.id)).toEqual([3, 9]);
    expect(aiEditJobs([job(2, "done")], 4).map((j) => j.id)).toEqual([2]);
    expect(aiEditJobs({}, 4)).toEqual([]);
    expect(payloadOf(job(1, "done", "[1]"))).toEqual({});
  });

  // The cover follows the newest delivery: a second edit replaces the first,
  // an older one never takes the cover back, and each job is linked once.
  it("links the newest delivered edit that the pack does not show as its cover yet", () => {
    const first = job(3, "done");
    const second = job(5, "done");
    const none = new Set<number>();
    expect(editToLink([first, job(4, "failed")], pack([]), none)?.id).toBe(3);
    const coveredByFirst = pack([{ asset_id: 1, job_id: 3, role: "cover_render", sort_order: 0 }]);
    expect(editToLink([first, second, job(6, "running")], coveredByFirst, none)?.id).toBe(5);
    expect(editToLink([first, second], coveredByFirst, new Set([5]))).toBeNull();
    const coveredBySecond = pack([
      { asset_id: 2, job_id: 5, role: "cover_render", sort_order: -1 },
      ...(coveredByFirst.assets ?? []),
    ]);
    expect(editToLink([first, second], coveredBySecond, none)).toBeNull();
    // A link of the job under another role is no cover.
    expect(
      editToLink([second], pack([{ asset_id: 2, job_id: 5, role: "reference" }]), none)?.id,
    ).toBe(5);
    expect(editToLink([job(7, "queued")], pack([]), none)).toBeNull();
  });

  it("sorts the new cover before every cover the pack has", () => {
    expect(coverLinkBody(job(5, "done"), pack([]), null)).toEqual({
      job_id: 5,
      role: "cover_render",
      sort_order: 0,
    });
    const covers = pack([
      { asset_id: 1, role: "cover_render", sort_order: 0 },
      { asset_id: 2, role: "cover_render", sort_order: -1 },
      { asset_id: 3, role: "detail", sort_order: -9 },
    ]);
    expect(coverLinkBody(job(6, "done"), covers, 2)).toEqual({
      job_id: 6,
      role: "cover_render",
      sort_order: -2,
      actor_id: 2,
    });
  });

  it("words each status", () => {
    expect(
      ["done", "cancelled", "failed", "running", "queued", "odd"].map(aiEditStatusWord),
    ).toEqual(["Delivered ✓", "Stopped", "Failed", "Generating on this PC…", "Queued", "Queued"]);
  });
});

describe("the import form", () => {
  const seasons = [
    { id: 1, name: "Winter", status: "archived" },
    { id: 2, name: "Eid", status: "active" },
  ];
  it("starts on the layout's season, else the first active one, else the first", () => {
    expect(defaultSeasonId(seasons, 1)).toBe(1);
    expect(defaultSeasonId(seasons, null)).toBe(2);
    expect(defaultSeasonId([seasons[0]], undefined)).toBe(1);
    expect(defaultSeasonId([], null)).toBeNull();
    expect(
      defaultSeasonId([{ id: "demo-eid-2027", name: "Eid", status: "active" }], "demo-eid-2027"),
    ).toBeNull();
  });

  it("picks the category named like the garment and keeps a listed chart", () => {
    const categories = [
      { id: 1, name: "Women" },
      { id: 2, name: "Men's Polo Shirts" },
    ] as Category[];
    expect(defaultCategoryId(categories, "Polo")).toBe(2);
    expect(defaultCategoryId(categories, null)).toBeNull();
    expect(defaultCategoryId(categories, "Skirt")).toBeNull();
    const charts = [{ id: 4 }, { id: 7 }] as SizeChart[];
    expect(settleChart(charts, 7)).toBe(7);
    expect(settleChart(charts, 9)).toBe(4);
    expect(settleChart([], 7)).toBeNull();
  });

  it("sends the trimmed names, leaving out what is empty or not chosen", () => {
    expect(
      importBody(
        12,
        { seasonId: 2, categoryId: null, chartId: null, styleName: "  ", styleCode: " DSN-12 " },
        null,
      ),
    ).toEqual({
      job_id: 12,
      season_id: 2,
      style_code: "DSN-12",
    });
    expect(
      importBody(
        12,
        { seasonId: 2, categoryId: 3, chartId: 4, styleName: " Tee ", styleCode: "" },
        5,
      ),
    ).toEqual({
      job_id: 12,
      season_id: 2,
      style_name: "Tee",
      category_id: 3,
      chart_id: 4,
      actor_id: 5,
    });
  });

  it("describes a design by its garment, fabric and size", () => {
    const design = {
      jobId: 1,
      path: "/g/a.png",
      title: "Tee",
      fabric: "Rib",
      garmentName: "Polo",
      width: 768,
      height: 512,
      createdAt: "",
      sentAt: "",
    };
    expect(designLine(design)).toBe("Polo · Rib · 768×512");
    expect(designLine({ ...design, fabric: null, width: null })).toBe("Polo");
  });
});
