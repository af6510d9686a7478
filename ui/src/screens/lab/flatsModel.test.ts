import { describe, expect, it } from "vitest";
import type { PackAsset, PackView, Pom } from "../../api/replies";
import {
  diagramImages,
  diagramMarkers,
  flatShown,
  linkedFlat,
  savedAssetId,
  viewAssetId,
} from "./flatsModel";

const link = (asset_id: number, role: string): PackAsset => ({
  asset_id,
  role,
  path: `/ws/generations/${asset_id}.png`,
});
const pack = (assets: PackAsset[], poms: Pom[] = []): PackView => ({ id: 1, assets, poms });

describe("the measurement diagram", () => {
  it.each([
    ["a fraction", 0.25, 25],
    ["a percentage", 25, 25],
    ["a percentage past the edge, clamped", 140, 100],
    ["one, the far edge as a fraction", 1, 100],
    ["a negative, clamped", -3, 0],
    ["a number as text", "0.5", 50],
  ])("places %s (%j) at %j %%", (_, x, left) => {
    const [marker] = diagramMarkers(
      [{ code: "A", name: "Chest", diagram_x: x, diagram_y: 0.1 }],
      "front",
    );
    expect(marker.left).toBeCloseTo(left, 9);
    expect(marker.top).toBeCloseTo(10, 9);
  });

  const poms: Pom[] = [
    { id: 1, code: "A", name: "Chest", diagram_view: "front", diagram_x: 0.5, diagram_y: 0.3 },
    { id: 2, code: "B", name: "Length", diagram_view: null, diagram_x: 40, diagram_y: 60 },
    { id: 3, code: "C", name: "Back neck", diagram_view: "back", diagram_x: 0.5, diagram_y: 0.1 },
    { id: 4, code: "D", name: "Hem", diagram_view: "front", diagram_x: 0.2, diagram_y: null },
    { id: 5, code: "E", name: "Sleeve", diagram_view: "", diagram_x: "", diagram_y: 0.4 },
  ];
  it.each([
    ["front", ["A", "B"]],
    ["back", ["C"]],
  ] as const)("puts on the %s view the POMs of that view with both coordinates", (view, codes) => {
    expect(diagramMarkers(poms, view).map((marker) => marker.code)).toEqual(codes);
  });

  it("names each marker by code and name, keyed by the POM", () => {
    expect(diagramMarkers(poms, "back")).toEqual([
      { key: "3", code: "C", name: "Back neck", left: 50, top: 10 },
    ]);
  });

  it.each([
    ["the front flat first", [link(1, "cover_render"), link(2, "flat_front")], 2, null],
    ["the cover without a front flat", [link(1, "cover_render"), link(3, "flat_back")], 1, 3],
    ["nothing for the back without a back flat", [link(2, "flat_front")], 2, null],
    ["the first of two links of a role", [link(4, "flat_back"), link(5, "flat_back")], null, 4],
    ["none at all", [link(6, "detail")], null, null],
  ])("takes %s", (_, assets, front, back) => {
    const images = diagramImages(pack(assets));
    expect(images.front?.asset_id ?? null).toBe(front);
    expect(images.back?.asset_id ?? null).toBe(back);
  });
});

describe("what a flat view shows", () => {
  it.each([
    [true, "ready", true, "image"],
    [true, "ready", false, "image"],
    [true, "loading", true, "drawing"],
    [true, "unavailable", true, "drawing"],
    [true, "loading", false, "loading"],
    [true, "unavailable", false, "unavailable"],
    [false, "unavailable", true, "drawing"],
    [false, "unavailable", false, "none"],
  ] as const)("linked %j, file %s, drawable %j: %s", (linked, source, drawable, shown) => {
    expect(flatShown(linked, source, drawable)).toBe(shown);
  });
});

describe("the asset id of a callout", () => {
  const doc = pack([link(1, "cover_render"), link(7, "flat_front"), link(8, "flat_front")]);

  it.each([
    ["front", 7],
    ["back", null],
    ["detail", null],
    ["", null],
  ])("a new or changed %j callout takes %j", (view, id) => {
    expect(viewAssetId(doc, view)).toBe(id);
  });

  it("takes the back image for a back callout once one is linked", () => {
    expect(viewAssetId(pack([link(9, "flat_back")]), "back")).toBe(9);
    expect(linkedFlat(pack([link(9, "flat_back")]), "front")).toBeNull();
  });

  it.each([
    ["front follows the linked image", "front", 3, 7],
    ["back without a linked image keeps its own", "back", 3, 3],
    ["detail keeps its own", "detail", "5", 5],
    ["detail without one saves none", "detail", null, null],
    ["a fraction of an id is cut", "back", 4.8, 4],
  ] as const)("saved: %s", (_, view, own, saved) => {
    expect(savedAssetId(doc, view, own)).toBe(saved);
  });
});
