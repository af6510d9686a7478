import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PackView } from "../../api/replies";
import { rowOffsets, rowsInView, rowsToDraw } from "./listWindow";
import { RowStore, rowLine } from "./usePackRows";
import { UnsavedEdits } from "../../shell/unsavedEdits";

describe("the list's window", () => {
  // Rows 1..5: 100 px each but row 3, measured at 250; row 5 not measured yet.
  const ids = [1, 2, 3, 4, 5];
  const heights = new Map([
    [1, 100],
    [2, 100],
    [3, 250],
    [4, 100],
  ]);

  it("places every row under the ones above it, a row not measured at the estimate", () => {
    expect(rowOffsets(ids, heights, 120)).toEqual([0, 100, 200, 450, 550, 670]);
    expect(rowOffsets([], heights, 120)).toEqual([0]);
  });

  it.each([
    // top, bottom → the rows that reach into the view
    [0, 50, 0, 0],
    [99, 101, 0, 1],
    [100, 200, 1, 1],
    [300, 460, 2, 3],
    [-500, 10000, 0, 4],
    [660, 700, 4, 4],
    [670, 900, 5, 4],
  ])("a view from %d to %d draws rows %d to %d", (top, bottom, first, last) => {
    expect(rowsInView(rowOffsets(ids, heights, 120), top, bottom)).toEqual({ first, last });
  });

  it.each([
    // top, bottom, least → the rows drawn
    [300, 460, 1, 2, 3],
    [300, 460, 4, 1, 4],
    [0, 50, 3, 0, 2],
    [5000, 6000, 2, 3, 4],
    [-900, -100, 2, 0, 1],
    [0, 900, 40, 0, 4],
  ])(
    "a view from %d to %d drawing at least %d rows draws rows %d to %d",
    (top, bottom, least, first, last) => {
      expect(rowsToDraw(rowOffsets(ids, heights, 120), top, bottom, least)).toEqual({
        first,
        last,
      });
    },
  );

  it("draws the same few rows of a list of 5,000 as of one of 50", () => {
    const many = Array.from({ length: 5000 }, (_, i) => i + 1);
    const offsets = rowOffsets(many, new Map(), 110);
    const { first, last } = rowsInView(offsets, 2_000_000 / 4 - 600, 2_000_000 / 4 + 1400);
    expect(last - first + 1).toBeLessThanOrEqual(20);
    expect(rowsInView(rowOffsets([], new Map(), 110), 0, 800)).toEqual({ first: 0, last: -1 });
  });
});

describe("the rows' reads", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const line = { label: "v2", summary: "Cotton, 180 GSM", ratio: "", cover: null, packets: [] };

  it("tells a row of its own read alone, and every row's listener a few times a second", () => {
    const store = new RowStore();
    const heard: string[] = [];
    const stopOne = store.onRow(1, () => heard.push("row 1"));
    store.onRow(2, () => heard.push("row 2"));
    store.onAll(() => heard.push("all"));
    store.set(1, { state: "reading" });
    store.set(1, { state: "ready", value: line });
    store.set(3, { state: "failed", message: "refused" });
    expect(heard).toEqual(["row 1", "row 1"]);
    vi.advanceTimersByTime(150);
    expect(heard).toEqual(["row 1", "row 1", "all"]);
    expect(store.all()).toEqual({ lines: { 1: line }, ready: 1, failed: 1 });
    stopOne();
    store.set(1, { state: "queued", value: line });
    store.keep([1]);
    vi.advanceTimersByTime(150);
    expect(heard).toEqual(["row 1", "row 1", "all", "all"]);
    expect(store.all()).toEqual({ lines: { 1: line }, ready: 0, failed: 0 });
    expect(store.read(3)).toBeUndefined();
  });

  it("keeps of a pack view only what its row and the panels under the list show", () => {
    const doc: PackView = {
      id: 7,
      size_set: ["S", "M"],
      version: { id: 3, version_label: "v3" },
      bom: [{ group_name: "Main fabric", component: "Single jersey", gsm: 180 }],
      details: { production_ratio: { S: 1, M: 2 }, design_intent: "x".repeat(30000) },
      assets: [{ asset_id: 1, role: "cover_render", path: "generations/a.png" }],
    } as PackView;
    const packets = [
      {
        id: 4,
        packet_type: "sample",
        version_label: "v2",
        quantity_total: null,
        notes: "y".repeat(2000),
        recipients: [
          {
            status: "sent",
            vendor_name_snapshot: "Dhaka Knit",
            sent_at: "2027-01-02",
            fee_minor: 150000,
            body: "z",
          },
        ],
      },
    ];
    const kept = rowLine(doc, packets);
    expect(kept).toEqual({
      label: "v3",
      summary: "Single jersey, 180 GSM · 1 file(s) on record · Ratio 1:2 · Sent for sample × 1",
      ratio: "1:2",
      cover: "generations/a.png",
      packets: [
        {
          id: 4,
          packet_type: "sample",
          version_label: "v2",
          quantity_total: null,
          recipients: [
            {
              status: "sent",
              vendor_name_snapshot: "Dhaka Knit",
              sent_at: "2027-01-02",
              fee_minor: 150000,
            },
          ],
        },
      ],
    });
    expect(JSON.stringify(kept).length).toBeLessThan(400);
  });
});

describe("unsaved edits", () => {
  it("names the sections holding edits, in the order they appeared, each once", () => {
    const edits = new UnsavedEdits();
    edits.mark("2 · Style Overview", "a", false);
    edits.mark("7 · Artwork, Care & Packaging", "b", true);
    edits.mark("7 · Artwork, Care & Packaging", "c", true);
    edits.mark("2 · Style Overview", "d", true);
    expect(edits.sections()).toEqual(["2 · Style Overview", "7 · Artwork, Care & Packaging"]);
    edits.mark("7 · Artwork, Care & Packaging", "b", false);
    expect(edits.sections()).toEqual(["2 · Style Overview", "7 · Artwork, Care & Packaging"]);
    edits.mark("7 · Artwork, Care & Packaging", "c", false);
    edits.mark("2 · Style Overview", "d", false);
    expect(edits.sections()).toEqual([]);
  });
});
