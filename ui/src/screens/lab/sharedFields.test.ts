import { describe, expect, it } from "vitest";
import type { PackView } from "../../api/replies";
import { freshCopy, holdsEdits, settleCopy } from "../../shell/copyRebase";
import {
  aqlFields,
  aqlForm,
  careFields,
  careForm,
  detailsChange,
  storedCareForm,
} from "./sectionBodies";
import { overviewDetails, overviewForm, overviewHeader } from "./styleOverviewForm";

// Origin country is shown by "2 · Style Overview" and "7 · Artwork, Care &
// Packaging"; either section's save leaves the one stored value in both.
describe("a field two sections show", () => {
  const pack = (details: Record<string, unknown>): PackView =>
    ({ id: 1, details }) as unknown as PackView;
  const stored = { department: "Men", origin_country: null };

  it("a Style Overview save after a Care save sends the origin Care saved", () => {
    let overview = freshCopy("1:1", overviewForm(pack(stored)));
    overview = { ...overview, copy: { ...overview.copy, department: "Boys" } };
    // Care saves the origin; the pack moves under the overview's copy.
    const afterCare = { ...stored, origin_country: "Bangladesh" };
    overview = settleCopy(overview, "1:1", overviewForm(pack(afterCare)));
    expect(overview.copy.origin_country).toBe("Bangladesh");
    expect(overviewDetails(overview.copy)).toMatchObject({
      department: "Boys",
      origin_country: "Bangladesh",
    });
  });

  it("a Care save after a Style Overview save sends the origin Style Overview saved", () => {
    let care = freshCopy("1:1", careForm(stored));
    care = { ...care, copy: { ...care.copy, fibre_content: "100% Cotton" } };
    const afterOverview = { ...stored, origin_country: "Bangladesh" };
    care = settleCopy(care, "1:1", careForm(afterOverview));
    expect(careFields(care.copy)).toMatchObject({
      fibre_content: "100% Cotton",
      origin_country: "Bangladesh",
    });
  });

  it("an origin typed in one section and not saved stays that section's edit", () => {
    let overview = freshCopy("1:1", overviewForm(pack(stored)));
    overview = { ...overview, copy: { ...overview.copy, origin_country: "India" } };
    const afterCare = overviewForm(pack({ ...stored, origin_country: "Bangladesh" }));
    overview = settleCopy(overview, "1:1", afterCare);
    expect(overview.copy.origin_country).toBe("India");
    expect(holdsEdits(overview, afterCare)).toBe(true);
  });
});

// Two details saves on the way at once: each is built from the pack as it was
// when it was sent, and the core writes only the members a body carries.
describe("two details saves on the way at once", () => {
  const pack = (details: Record<string, unknown>): PackView =>
    ({ id: 1, details }) as unknown as PackView;
  const stored: Record<string, unknown> = {
    department: "Men",
    origin_country: "Bangladesh",
    fibre_content: null,
    aql_level: null,
    design_intent: "Boxy fit",
    weight_unit: "kg",
  };
  // Each save as its section builds it from a form typed over the stored details.
  const saves = {
    overview: (typed: Record<string, string>) =>
      detailsChange(
        overviewDetails,
        { ...overviewForm(pack(stored)), ...typed },
        overviewForm(pack(stored)),
      ),
    care: (typed: Record<string, string>) =>
      detailsChange(careFields, { ...careForm(stored), ...typed }, storedCareForm(stored)),
    aql: (typed: Record<string, string>) =>
      detailsChange(aqlFields, { ...aqlForm(stored), ...typed }, aqlForm(stored)),
  };
  const land = (details: Record<string, unknown>, body: Record<string, unknown>) => ({
    ...details,
    ...body,
  });

  it.each([
    [
      "Care's origin, then Style Overview's department",
      saves.care({ origin_country: "India" }),
      saves.overview({ department: "Boys" }),
      { origin_country: "India", department: "Boys" },
    ],
    [
      "Style Overview's origin, then Care's fibre content",
      saves.overview({ origin_country: "India" }),
      saves.care({ fibre_content: "100% Cotton" }),
      { origin_country: "India", fibre_content: "100% Cotton" },
    ],
    [
      "Care's fibre content, then the AQL level",
      saves.care({ fibre_content: "100% Cotton" }),
      saves.aql({ aql_level: "II" }),
      { fibre_content: "100% Cotton", aql_level: "II" },
    ],
    [
      "a field emptied clears it, the other save keeps it cleared",
      saves.overview({ design_intent: "" }),
      saves.care({ fibre_content: "100% Cotton" }),
      { design_intent: null, fibre_content: "100% Cotton", department: "Men" },
    ],
  ])("%s: both stay, in either order", (_case, first, second, expected) => {
    expect(land(land(stored, first), second)).toMatchObject(expected);
    expect(land(land(stored, second), first)).toMatchObject(expected);
  });

  it("sends only what was typed, nothing when nothing was", () => {
    expect(saves.overview({ department: "Boys" })).toEqual({ department: "Boys" });
    expect(saves.care({})).toEqual({});
    expect(saves.aql({ aql_major: " 2.5 " })).toEqual({ aql_major: 2.5 });
  });
});

// The care form shows "kg" for a pack that stores no weight unit: its save
// stores the unit shown, whatever else it sends.
describe("a default the care form shows", () => {
  const stored = { net_weight_value: 0.25, gross_weight_value: 0.3, weight_unit: null };
  const save = (typed: Record<string, string>) =>
    detailsChange(careFields, { ...careForm(stored), ...typed }, storedCareForm(stored));
  it.each([
    [{}, { weight_unit: "kg" }],
    [{ fibre_content: "Cotton" }, { fibre_content: "Cotton", weight_unit: "kg" }],
    [{ weight_unit: "g" }, { weight_unit: "g" }],
  ])("typed %j saves %j", (typed, sent) => {
    expect(careForm(stored).weight_unit).toBe("kg");
    expect(save(typed)).toEqual(sent);
  });
});

// The compliance mode is kept twice: in the version's details, which the form
// edits, and on the pack, which its documents print. The form shows the one a
// save would send to both.
describe("the compliance mode the Style Overview shows", () => {
  const cases: { name: string; details: unknown; own: unknown; shown: string }[] = [
    { name: "the details' mode", details: "local", own: "export", shown: "local" },
    {
      name: "the pack's own when the details hold none",
      details: null,
      own: "export",
      shown: "export",
    },
    { name: "nothing when neither holds one", details: null, own: null, shown: "" },
  ];
  it.each(cases)("shows $name and saves it to both", ({ details, own, shown }) => {
    const form = overviewForm({
      id: 1,
      compliance_mode: own,
      details: { compliance_mode: details },
    } as unknown as PackView);
    expect(form.compliance_mode).toBe(shown);
    const sent = shown === "" ? null : shown;
    expect(overviewHeader(form).compliance_mode).toBe(sent);
    expect(overviewDetails(form).compliance_mode).toBe(sent);
  });
});
