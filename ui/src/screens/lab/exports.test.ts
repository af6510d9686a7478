import { describe, expect, it } from "vitest";
import type { PackExport, PackVersion, PackView, Revision } from "../../api/replies";
import { exportFacts } from "./ExportPanel";
import { aqlLine, labTestResult } from "./SealedDetailsCard";
import { blockerRefusal, downloadName, latestFrozen, unchangedSince } from "./packDownload";
import {
  careFields,
  careForm,
  qcBody,
  ratioText,
  ratioWarning,
  readRatio,
  scheduleBody,
  scheduleRows,
} from "./sectionBodies";
import { sectionTitle } from "./sectionTitles";
import type { Snapshot } from "./sealedSnapshot";

describe("the production ratio of the care form", () => {
  it.each([
    ["S:2, M:3, L:3, XL:2, XXL:1", { S: 2, M: 3, L: 3, XL: 2, XXL: 1 }],
    ["S:2, XL:, :4, M:three, L:1", { S: 2, L: 1 }],
    ["S:1, M:2, S:5", { S: 5, M: 2 }],
    [" M : 2 : 9 ", { M: 2 }],
    ["", {}],
  ])("%j reads as %j", (typed, ratio) => {
    expect(readRatio(typed)).toEqual(ratio);
  });

  // As a save reads it, every piece typed is kept or refused by name: a
  // comma inside a number leaves a piece of its own.
  it.each<[string, Record<string, number> | string]>([
    ["S:1, M:12, L:1", { S: 1, M: 12, L: 1 }],
    ["S:1, , M:2,", { S: 1, M: 2 }],
    ["S:1, M:", { S: 1 }],
    ["S:1, M:12,5, L:1", "Production ratio piece is not a size and a whole number: 5"],
    ["S:1, M", "Production ratio piece is not a size and a whole number: M"],
    [" :4, S:1", "Production ratio piece is not a size and a whole number: :4"],
    ["M : 2 : 9", "Production ratio piece is not a size and a whole number: M : 2 : 9"],
    ["S:1, M:three", "Ratio of M is not a number: three"],
    ["S:1, M:1.5", "Ratio of M is not a whole number: 1.5"],
    ["S:-1, M:2", "Ratio of S cannot be negative: -1"],
  ])("%j as saved", (typed, read) => {
    if (typeof read === "string") expect(() => readRatio(typed, true)).toThrow(read);
    else expect(readRatio(typed, true)).toEqual(read);
  });

  it.each([
    ["11", null],
    ["22", null],
    ["", null],
    ["0", null],
    ["12", "Ratio sums to 11 but pcs/carton is 12 — check the ratio basis."],
  ])("pieces per carton %j against a ratio of 11", (pcs, warning) => {
    expect(ratioWarning("S:2, M:3, L:3, XL:2, XXL:1", pcs)).toBe(warning);
  });

  it("is written back in size-set order, then stored order, and only from an object", () => {
    expect(ratioText({ L: 3, M: 3, S: 2, XXS: 1 }, ["S", "M", "L"])).toBe("S:2, M:3, L:3, XXS:1");
    expect(ratioText({ M: 3, S: 2 })).toBe("M:3, S:2");
    expect(ratioText([1, 2])).toBe("");
    expect(ratioText("S:1")).toBe("");
  });
});

describe("the care and packaging details", () => {
  it("sends the typed symbols, the unticked confirmation and an empty ratio as they mean", () => {
    const form = {
      ...careForm({ artwork_none_confirmed: true, pcs_per_carton: 12 }),
      care_symbols: "wash_30, , do_not_bleach ",
      production_ratio: "XL:",
      artwork_none_confirmed: false,
    };
    const fields = careFields(form);
    expect(fields.care_symbols).toEqual(["wash_30", "do_not_bleach"]);
    expect(fields.artwork_none_confirmed).toBe(false);
    expect(fields.production_ratio).toEqual({});
    expect(fields.pcs_per_carton).toBe(12);
    expect(fields.care_text_en).toBeNull();
  });

  it("reads a stored form with its numbers as text and kg by default", () => {
    const form = careForm({
      shrinkage_max_pct: 0,
      care_symbols: ["wash_30", "tumble_low"],
      production_ratio: { S: 1, M: 2 },
    });
    expect([
      form.shrinkage_max_pct,
      form.net_weight_value,
      form.weight_unit,
      form.care_symbols,
      form.production_ratio,
    ]).toEqual(["0", "", "kg", "wash_30, tumble_low", "S:1, M:2"]);
  });
});

describe("quality and schedule bodies", () => {
  it("sends an empty checkpoint as it is, for the core to refuse, and defaults a test's result", () => {
    const body = qcBody(
      [{ stage: "final", checkpoint: "", critical: false }],
      [{ test_name: "Pilling", requirement: null, result_status: "" }],
    );
    expect(body.checkpoints).toEqual([
      { stage: "final", checkpoint: "", critical: false, sort_order: 0 },
    ]);
    expect(body.lab_tests[0]).toMatchObject({
      requirement: "",
      result_status: "not_tested",
      method_standard: null,
      sort_order: 0,
    });
  });

  it("keeps a stored date's date part and sends it back so", () => {
    const rows = scheduleRows([
      {
        milestone: "Proto sample",
        planned_date: "2027-01-10 09:30:00",
        actual_date: null,
        status: "",
      },
    ]);
    expect(rows[0].planned_date).toBe("2027-01-10");
    expect(scheduleBody(rows).schedule[0]).toMatchObject({
      planned_date: "2027-01-10",
      actual_date: null,
      status: "planned",
      owner: null,
    });
  });
});

describe("readiness section titles", () => {
  it.each([
    ["cover", "1 · Cover & Colourways"],
    ["colourways", "1 · Cover & Colourways"],
    ["poms", "4 · Points of Measure"],
    ["pom", "4 · Points of Measure"],
    ["callouts", "3 · Flats & Callouts"],
    ["details", "7 · Artwork, Care & Packaging"],
    ["general", "General"],
    ["assets", "assets"],
    ["toString", "toString"],
    [undefined, ""],
  ])("%s is shown as %j", (section, title) => {
    expect(sectionTitle(section)).toBe(title);
  });
});

describe("the row download's choice of version", () => {
  const frozen: PackVersion = {
    id: 7,
    version_label: "v2",
    is_frozen: true,
    issued_at: "2027-01-01 10:00:00",
  };
  const working: PackVersion = { id: 8, version_label: "v3", is_working: true };
  const snapshot = {
    base_size: "M",
    compliance_mode: null,
    lifecycle_status: "Draft",
    measurement_condition: null,
    measurement_unit: "in",
    size_set: ["S", "M", "L"],
    source: "human",
    style: { id: 3, name: "Eid Panjabi" },
    assets: [{ asset_id: 4, role: "cover_render", caption: null, path: "/w/generations/a.png" }],
  } as unknown as Snapshot;
  const doc = (fields: Partial<PackView> = {}): PackView => ({
    id: 1,
    base_size: "M",
    measurement_unit: "in",
    size_set: ["S", "M", "L"],
    source: "human",
    status: "Draft",
    style: { id: 3, name: "Eid Panjabi" },
    version: working,
    assets: [{ asset_id: 4, role: "cover_render", caption: null }],
    ...fields,
  });
  const freeze: Revision = {
    id: 20,
    event_type: "frozen",
    version_id: 7,
    field_summary: { new_working_version_id: 8 },
  };
  const later = (event_type: string): Revision => ({ id: 21, event_type, version_id: 8 });

  it.each([
    ["nothing after the freeze", doc(), [freeze], true],
    ["an export and a lock after it", doc(), [freeze, later("exported"), later("locked")], true],
    ["a section saved after it", doc(), [freeze, later("content_changed")], false],
    ["a status change after it", doc(), [freeze, later("status_changed")], false],
    ["no freeze logged", doc(), [], false],
    ["a draft the freeze did not open", doc({ version: { id: 9 } }), [freeze], false],
    ["the base size edited", doc({ base_size: "L" }), [freeze], false],
    ["the size set edited", doc({ size_set: ["S", "M"] }), [freeze], false],
    ["the style renamed", doc({ style: { id: 3, name: "Eid Kurta" } }), [freeze], false],
    ["a file linked", doc({ assets: [] }), [freeze], false],
  ])("%s: unchanged %s", (_, view, revisions, unchanged) => {
    expect(unchangedSince(view, frozen, snapshot, revisions)).toBe(unchanged);
  });

  it("takes the last frozen version", () => {
    expect(latestFrozen([{ id: 1, is_frozen: true }, frozen, working])?.id).toBe(7);
    expect(latestFrozen([working])).toBeNull();
  });

  it("words the refusal of a draft with blockers as the export does", () => {
    expect(
      blockerRefusal(
        { blockers: [{ message: "POM A (Chest) has no value for size L." }, {}], ready: false },
        "v3",
      ),
    ).toBe("2 blocker(s) stop v3 from exporting — first: POM A (Chest) has no value for size L.");
    expect(blockerRefusal({ blockers: [], warnings: [{}], ready: true }, "v3")).toBeNull();
  });

  it("names the file after the style and the exported version", () => {
    const entry: PackExport = { asset_id: 1, version_label: "v2" };
    expect(
      downloadName({ id: 1, style_id: 3, style_name: "Kids Eid / Panjabi" }, doc(), entry),
    ).toBe("TechPack-Kids-Eid-Panjabi-v2.pdf");
    expect(downloadName({ id: 1, style_id: 3, version_label: "v5" }, null, { asset_id: 1 })).toBe(
      "TechPack-style-v5.pdf",
    );
  });
});

describe("an export entry's facts", () => {
  it.each([
    [
      {
        asset_id: 1,
        commercial: false,
        bytes: 2560,
        created_at: "2027-01-02 03:04:05",
        superseded: true,
      },
      "Watermarked · 3 KB · 2027-01-02 · Superseded",
    ],
    [{ asset_id: 1, commercial: true, bytes: null }, "Commercial (clean)"],
  ])("%j", (entry, facts) => {
    expect(exportFacts(entry as PackExport)).toBe(facts);
  });
});

describe("the sealed copy's quality lines", () => {
  it.each([
    [{ aql_critical: 0, aql_major: 2.5, aql_minor: 4 }, "0 / 2.5 / 4"],
    [{ aql_major: 1.5, aql_minor: null }, "not set / 1.5 / not set"],
    [{ aql_critical: 0, aql_minor: 4 }, ""],
  ])("AQL of %j", (details, line) => {
    expect(aqlLine(details)).toBe(line);
  });

  it.each([
    [{ result_status: "not_required", result_value: null }, " · result: not required"],
    [{ result_value: "Grade 4" }, " · result: not tested (Grade 4)"],
  ])("lab test %j", (test, line) => {
    expect(labTestResult(test)).toBe(line);
  });
});
