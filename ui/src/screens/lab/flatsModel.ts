// What a flat view shows and which image stands for it: the linked flat
// images of a pack, the measurement diagram's markers, and the asset id a
// callout carries for its view.
import type { PackAsset, PackView, Pom } from "../../api/replies";
import type { FileImageSource } from "../../shell/fileImage";
import { firstAsset, integerOrNull, readPosition, text } from "./labModel";

export type FlatSide = "front" | "back";
export const FLAT_SIDES: FlatSide[] = ["front", "back"];

// The roles a pack shows images under in its flats section, with their labels.
export const SLOT_LABELS = {
  flat_front: "Flat — front (T-pose)",
  flat_back: "Flat — back (T-pose)",
  detail: "Detail view",
  reference: "Reference image",
} as const;
export type SlotRole = keyof typeof SLOT_LABELS;

export function linksOf(doc: PackView | null | undefined, role: string): PackAsset[] {
  return (doc?.assets ?? []).filter((asset) => asset.role === role);
}

// The view's linked flat image: the pack's first link of its role.
export function linkedFlat(doc: PackView | null | undefined, view: string): PackAsset | null {
  if (view !== "front" && view !== "back") return null;
  return firstAsset(doc, `flat_${view}`);
}

export function assetName(asset: PackAsset): string {
  return text(asset.original_name) || text(asset.path);
}

export type FlatShown = "image" | "drawing" | "unavailable" | "loading" | "none";

// The linked image once its file can be shown, else the drawing, else why
// there is neither.
export function flatShown(
  linked: boolean,
  source: FileImageSource["state"],
  drawable: boolean,
): FlatShown {
  if (linked && source === "ready") return "image";
  if (drawable) return "drawing";
  if (!linked) return "none";
  return source === "loading" ? "loading" : "unavailable";
}

// The asset id a callout of that view points at: the view's linked flat
// image; a detail callout points at none. A new callout and a view change
// both take it.
export function viewAssetId(doc: PackView, view: string): number | null {
  return linkedFlat(doc, view)?.asset_id ?? null;
}

// What a callout row saves as its asset id: a front or back row follows its
// view's linked image when there is one, any other keeps its own.
export function savedAssetId(doc: PackView, view: string, own: unknown): number | null {
  return linkedFlat(doc, view)?.asset_id ?? integerOrNull(own);
}

// The measurement diagram's images: front is the front flat, else the cover.
export function diagramImages(doc: PackView): Record<FlatSide, PackAsset | null> {
  return {
    front: firstAsset(doc, "flat_front") ?? firstAsset(doc, "cover_render"),
    back: firstAsset(doc, "flat_back"),
  };
}

export interface DiagramMarker {
  key: string;
  code: string;
  name: string;
  // Percentages of the image's width and height.
  left: number;
  top: number;
}

// The POMs of that view (front when none is named) that have both diagram
// coordinates; a coordinate up to 1 is a fraction, a larger one a percentage.
export function diagramMarkers(poms: Pom[], view: FlatSide): DiagramMarker[] {
  return poms.flatMap((pom, index) => {
    const x = readPosition(pom.diagram_x);
    const y = readPosition(pom.diagram_y);
    if ((text(pom.diagram_view) || "front") !== view || x === null || y === null) return [];
    return [
      {
        key: String(pom.id ?? `p${index}`),
        code: text(pom.code),
        name: text(pom.name),
        left: x * 100,
        top: y * 100,
      },
    ];
  });
}
