// The rows a tech pack's section save sends, as the section editors build them.
// Each field is the typed text read as the core takes it: a blank optional
// field goes as null.

export interface BomLineBody {
  line_code: string;
  group_name: string;
  component: string;
  specification: string;
  composition: string | null;
  gsm: number | null;
  colour: string | null;
  colourway_id: number | null;
  supplier_name: string | null;
  supplier_ref: string | null;
  vendor_id: number | null;
  placement: string;
  consumption_per_pc: number | null;
  unit: string;
  colour_mode: string | null;
  fabric_construction: string | null;
  finish: string | null;
  gsm_tolerance: number | null;
  shrinkage_limit_pct: number | null;
  dimension_spec: string | null;
  swatch_ref: string | null;
  wastage_pct: number;
  unit_cost_minor: number | null;
  currency: string | null;
  approval_status: string;
  sort_order: number;
}

// A size's measure: the number, or the number with the text it was typed as.
export type PomValueBody = number | { value: number; display_value: string };

export interface PomBody {
  code: string;
  name: string;
  method: string;
  unit: string;
  base_size: string;
  tolerance_value: number | null;
  tolerance_unit: string | null;
  grade_value: number | null;
  grade_rule: string | null;
  graded: boolean;
  half_measure: boolean;
  pom_kind: string;
  measurement_condition: string | null;
  values: Record<string, PomValueBody>;
  diagram_view: string | null;
  diagram_x: number | null;
  diagram_y: number | null;
  diagram_x2: number | null;
  diagram_y2: number | null;
  diagram_label_side: string | null;
  sort_order: number;
}

export interface ConstructionOpBody {
  op_no: number;
  operation: string;
  stitch_type: string | null;
  iso_stitch_class: string | null;
  spi: number | null;
  spi_tolerance: number | null;
  finished_dimension: string | null;
  seam_allowance_value: number | null;
  seam_allowance_unit: string | null;
  thread_bom_line_id: number | null;
  machine: string | null;
  specification: string | null;
  critical: boolean;
  sort_order: number;
}

export interface ArtworkPlacementBody {
  technique: string;
  motif_name: string | null;
  motif_asset_id: number | null;
  width_value: number | null;
  height_value: number | null;
  size_unit: string;
  placement_text: string | null;
  anchor_landmark: string | null;
  distance_from_landmark: number | null;
  placement_tolerance: number | null;
  size_tolerance_pct: number | null;
  colour_count: number | null;
  colour_refs: string | null;
  same_all_sizes: boolean;
  durability: string | null;
  stitch_count_est: number | null;
  backing: string | null;
  sort_order: number;
}

export interface QcCheckpointBody {
  stage: string;
  checkpoint: string;
  critical: boolean;
  sort_order: number;
}

export interface LabTestBody {
  test_name: string;
  method_standard: string | null;
  requirement: string;
  applies_to: string | null;
  result_status: string;
  result_value: string | null;
  sort_order: number;
}

export interface MilestoneBody {
  milestone: string;
  planned_date: string | null;
  actual_date: string | null;
  status: string;
  note: string | null;
  deliverables: string | null;
  owner: string | null;
  sort_order: number;
}

export interface BomSaveBody {
  bom: BomLineBody[];
}
export interface PomSaveBody {
  poms: PomBody[];
}
export interface ConstructionSaveBody {
  construction: ConstructionOpBody[];
}
export interface ArtworkSaveBody {
  artwork: ArtworkPlacementBody[];
}
export interface QcSaveBody {
  checkpoints: QcCheckpointBody[];
  lab_tests: LabTestBody[];
}
export interface ScheduleSaveBody {
  schedule: MilestoneBody[];
}
