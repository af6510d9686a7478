import { describe, expect, it } from "vitest";
import type { PackView } from "../../api/replies";
import { freshCopy, holdsEdits, settleCopy } from "../../shell/copyRebase";
import { careFields, careForm } from "./sectionBodies";
import { overviewDetails, overviewForm } from "./styleOverviewForm";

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
