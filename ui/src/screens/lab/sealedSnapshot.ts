import type {
  BomLine,
  Callout,
  Colourway,
  ConstructionOp,
  PackAsset,
  Pom,
} from "../../api/replies";

// The snapshot document: the pack's sections as sealed.
export interface Snapshot {
  style?: { name?: string; code?: string } | null;
  base_size?: string | null;
  measurement_unit?: string | null;
  size_set?: string[];
  colourways?: Colourway[];
  callouts?: Callout[];
  poms?: Pom[];
  bom?: BomLine[];
  construction?: ConstructionOp[];
  details?: Record<string, unknown> | null;
  assets?: PackAsset[];
}
