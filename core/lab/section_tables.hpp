// The section records of a tech pack version described once (db/record_table.hpp).
// Each section has two tables over one field list:
//
//   <Section>Table     the input record a section save sends: its decoder (the
//                      exact messages of the save), and the stored columns
//                      besides id and version_id, which the save binds and a
//                      version copy copies;
//   <Section>RowTable  the stored row: the row id, the same fields, and what is
//                      worked out on reading; its SELECT list and mapper, its
//                      row JSON (replies and the sealed snapshot) and, where a
//                      frozen document is read back, the reader of what that JSON
//                      wrote.
//
// The row record derives from the input record, so a field is named once.
#pragma once

#include <string_view>
#include <tuple>

#include "db/record_table.hpp"
#include "lab/section_records.hpp"
#include "lab/section_rows.hpp"

namespace loomaris::lab {

// A stored list row: the row id, then the fields of its input table.
template <typename Row, typename InputTable>
struct ListRowTable {
  using Record = Row;
  // Input and row name the same SQL table, so a rename in the input table carries over to the row.
  static constexpr std::string_view table = InputTable::table;
  // The id comes first and the input's fields follow in their own order, so a field added to the
  // input table shows up in the row as well. The input's member pointers work on Row only because
  // Row derives from the input record. For QcCheckpoint the result is id, stage, checkpoint,
  // critical, sort_order.
  static constexpr auto fields =
      std::tuple_cat(std::tuple{db::field("id", &Row::id)}, InputTable::fields);
};

// A row table whose JSON is sealed into frozen documents and read back from
// them: members it does not know are passed over (a later program may add
// some), and it expects what its writer wrote.
struct ReadBackFromFrozen {
  // Applies only to tables that derive from this struct. The input records of a save refuse a
  // member name they do not know, so the two directions differ on purpose.
  static constexpr json::UnknownMembers unknown = json::UnknownMembers::Ignore;
  static constexpr db::Presences presences = db::Presences::AsWritten;
};

// The fields a point of measure's input and its row share; the per-size
// values are rows of tech_pack_pom_values.
inline constexpr auto kPomFields = std::tuple{
    db::field("code", &PomFields::code),
    db::field("name", &PomFields::name),
    db::field("method", &PomFields::method).defaults_to(""),
    db::field("unit", &PomFields::unit).defaults_to("in"),
    db::field("base_size", &PomFields::base_size).defaults_to(""),
    db::field("tolerance_value", &PomFields::tolerance_value).optional(),
    db::field("tolerance_unit", &PomFields::tolerance_unit).optional(),
    db::field("grade_value", &PomFields::grade_value).optional(),
    db::field("grade_rule", &PomFields::grade_rule).optional(),
    db::field("graded", &PomFields::graded).defaults_to(true),
    db::field("measurement_condition", &PomFields::measurement_condition).optional(),
    db::field("diagram_view", &PomFields::diagram_view).optional(),
    db::field("diagram_x", &PomFields::diagram_x).optional(),
    db::field("diagram_y", &PomFields::diagram_y).optional(),
    db::field("diagram_x2", &PomFields::diagram_x2).optional(),
    db::field("diagram_y2", &PomFields::diagram_y2).optional(),
    db::field("diagram_label_side", &PomFields::diagram_label_side).optional(),
    db::field("sort_order", &PomFields::sort_order).defaults_to(0),
    db::field("half_measure", &PomFields::half_measure).defaults_to(false).added_later(),
    db::field("pom_kind", &PomFields::pom_kind).optional().added_later(),
};

// The input form of a point of measure. Its plain columns come from kPomFields and its per-size
// values from one extra field, which belongs to the input alone.
struct PomTable {
  using Record = PomInput;
  static constexpr std::string_view table = "tech_pack_poms";
  // This text names the record in decoding errors, so it is part of what a sender sees and does
  // not follow a rename of the C++ type by itself.
  static constexpr std::string_view decoded_as = "struct PomInput";
  // The values come after the 20 shared fields, so in the array form they are the 21st element; a
  // new shared field would move them. Being decoded only, they are no column of tech_pack_poms,
  // and code that works from the column list has to handle their rows separately. A save that
  // leaves them out gets an empty set of values.
  static constexpr auto fields =
      std::tuple_cat(kPomFields, std::tuple{db::field("values", &PomInput::values)
                                                .decoded_only()
                                                .read_by(deserialize_pom_values)
                                                .defaulted()});
};

// The stored point of measure. It cannot use ListRowTable: Pom derives from PomFields and not from
// PomInput, because its values have another type than the input's, and the input's pointer to
// values would not fit it.
struct PomRowTable : ReadBackFromFrozen {
  using Record = Pom;
  static constexpr std::string_view table = PomTable::table;
  static constexpr std::string_view decoded_as = "struct Pom";
  // Both maps exist in the JSON only, so reading the columns of a row does not fill them; whoever
  // loads a Pom has to add them from the per-size rows. Each map has its writer and its reader
  // side by side, and the two must agree, since a frozen document is read back with the one from
  // what the other wrote.
  static constexpr auto fields =
      std::tuple_cat(std::tuple{db::field("id", &Pom::id)}, kPomFields,
                     std::tuple{db::field("values", &Pom::values)
                                    .json_only()
                                    .written_by(db::write_text_keyed_map<double>)
                                    .read_by(deserialize_number_map),
                                db::field("display_values", &Pom::display_values)
                                    .json_only()
                                    .written_by(db::write_text_keyed_map<std::string>)
                                    .read_by(deserialize_text_map)});
};

// The approval status of a BOM line that does not give one.
inline constexpr std::string_view kDefaultBomApprovalStatus = "pending";

// A material line as a save sends it. Only line_code, group_name and component must be present;
// the other fields are optional or have a default.
struct BomLineTable {
  using R = BomLineInput;
  using Record = R;
  static constexpr std::string_view table = "tech_pack_bom_lines";
  static constexpr std::string_view decoded_as = "struct BomLineInput";
  // The order here is both the column order and the element order of the array form, so a field
  // put in the middle shifts the meaning of arrays already being sent; new ones belong at the end.
  // The member detail goes by the name specification in the column and in the JSON. Left out, it
  // becomes an empty text, and so do placement and unit, whereas an absent composition or colour
  // becomes none.
  static constexpr auto fields = std::tuple{
      db::field("line_code", &R::line_code),
      db::field("group_name", &R::group_name),
      db::field("component", &R::component),
      db::field("specification", &R::detail).defaults_to(""),
      db::field("composition", &R::composition).optional(),
      db::field("gsm", &R::gsm).optional(),
      db::field("colour", &R::colour).optional(),
      db::field("colourway_id", &R::colourway_id).optional(),
      db::field("supplier_name", &R::supplier_name).optional(),
      db::field("vendor_id", &R::vendor_id).optional(),
      db::field("placement", &R::placement).defaults_to(""),
      db::field("consumption_per_pc", &R::consumption_per_pc).optional(),
      db::field("unit", &R::unit).defaults_to(""),
      db::field("wastage_pct", &R::wastage_pct).defaults_to(0.0),
      db::field("unit_cost_minor", &R::unit_cost_minor).optional(),
      db::field("currency", &R::currency).optional(),
      db::field("swatch_ref", &R::swatch_ref).optional(),
      db::field("approval_status", &R::approval_status).defaults_to(kDefaultBomApprovalStatus),
      db::field("sort_order", &R::sort_order).defaults_to(0),
      db::field("colour_mode", &R::colour_mode).optional().added_later(),
      db::field("fabric_construction", &R::fabric_construction).optional().added_later(),
      db::field("finish", &R::finish).optional().added_later(),
      db::field("gsm_tolerance", &R::gsm_tolerance).optional().added_later(),
      db::field("shrinkage_limit_pct", &R::shrinkage_limit_pct).optional().added_later(),
      db::field("supplier_ref", &R::supplier_ref).optional().added_later(),
      db::field("dimension_spec", &R::dimension_spec).optional().added_later(),
  };
};

// The stored material line. It borrows the field list of ListRowTable without deriving from it,
// because one more field has to follow the shared ones.
struct BomLineRowTable : ReadBackFromFrozen {
  using Record = BomLine;
  static constexpr std::string_view table = BomLineTable::table;
  static constexpr std::string_view decoded_as = "struct BomLine";
  // line_total_minor is no column, so the SELECT does not bring it and a version copy does not
  // carry it. It has to be filled by finish once the cost columns are in the record; until then it
  // is none.
  static constexpr auto fields = std::tuple_cat(
      ListRowTable<BomLine, BomLineTable>::fields,
      std::tuple{db::field("line_total_minor", &BomLine::line_total_minor).json_only()});
  // line_total_minor, worked out from the cost columns (bom_line_total_minor).
  static void finish(BomLine& line);
};

// A colourway's row is read with its sort order first, the input sends it
// second to last: the fields around it are listed once and placed in each.
inline constexpr auto kColourwaySortOrder =
    db::field("sort_order", &ColourwayInput::sort_order).defaults_to(0);
// These 11 fields are the first 11 elements of the input's array form. With the sort order as the
// 12th and shade_tolerance as the 13th, the input has 13 fields; the row starts with id and
// sort_order, so there name is third of 14. Adding a field here moves sort_order in the input's
// array form.
inline constexpr auto kColourwayFieldsBeforeSortOrder = std::tuple{
    db::field("name", &ColourwayInput::name),
    db::field("standard_system", &ColourwayInput::standard_system).optional(),
    db::field("standard_code", &ColourwayInput::standard_code).optional(),
    db::field("hex", &ColourwayInput::hex).optional(),
    db::field("swatch_asset_id", &ColourwayInput::swatch_asset_id).optional(),
    db::field("swatch_ref", &ColourwayInput::swatch_ref).optional(),
    db::field("lab_dip_a_status", &ColourwayInput::lab_dip_a_status).defaults_to("not_submitted"),
    db::field("lab_dip_b_status", &ColourwayInput::lab_dip_b_status).defaults_to("not_submitted"),
    db::field("lab_dip_c_status", &ColourwayInput::lab_dip_c_status).defaults_to("not_submitted"),
    db::field("lab_dip_note", &ColourwayInput::lab_dip_note).optional(),
    db::field("is_primary", &ColourwayInput::is_primary).defaults_to(false),
};
// A tuple even with a single field, since tuple_cat joins tuples only. A field appended here
// becomes the last one in both the input and the row.
inline constexpr auto kColourwayFieldsAfterSortOrder = std::tuple{
    db::field("shade_tolerance", &ColourwayInput::shade_tolerance).optional(),
};

// The colourway as a save sends it. Only name must be given; the three lab dip statuses start as
// not_submitted when absent, and is_primary as false. Whether just one colourway is primary is not
// checked at this level.
struct ColourwayTable {
  using Record = ColourwayInput;
  static constexpr std::string_view table = "tech_pack_colourways";
  static constexpr std::string_view decoded_as = "struct ColourwayInput";
  static constexpr auto fields =
      std::tuple_cat(kColourwayFieldsBeforeSortOrder, std::tuple{kColourwaySortOrder},
                     kColourwayFieldsAfterSortOrder);
};

// The stored colourway, listed by hand instead of through ListRowTable because its field order
// differs from the input's. Changing the order here changes the row's SELECT list and JSON, but
// not what a save may send.
struct ColourwayRowTable {
  using Record = Colourway;
  static constexpr std::string_view table = ColourwayTable::table;
  static constexpr auto fields =
      std::tuple_cat(std::tuple{db::field("id", &Colourway::id), kColourwaySortOrder},
                     kColourwayFieldsBeforeSortOrder, kColourwayFieldsAfterSortOrder);
};

// A sewing step as a save sends it; op_no and operation are the two members that must be present.
struct ConstructionOpTable {
  using R = ConstructionOpInput;
  using Record = R;
  static constexpr std::string_view table = "tech_pack_construction_ops";
  static constexpr std::string_view decoded_as = "struct ConstructionOpInput";
  // As with the BOM line, detail is called specification outside the program, but here it is
  // optional: left out, it is none and not an empty text. thread_bom_line_id holds the row id of a
  // BOM line. Decoding checks only that it is a whole number, and saving the BOM gives its lines
  // new ids, so the value must not be taken for a lasting key.
  static constexpr auto fields = std::tuple{
      db::field("op_no", &R::op_no),
      db::field("operation", &R::operation),
      db::field("stitch_type", &R::stitch_type).optional(),
      db::field("spi", &R::spi).optional(),
      db::field("seam_allowance_value", &R::seam_allowance_value).optional(),
      db::field("seam_allowance_unit", &R::seam_allowance_unit).optional(),
      db::field("thread_bom_line_id", &R::thread_bom_line_id).optional(),
      db::field("machine", &R::machine).optional(),
      db::field("specification", &R::detail).optional(),
      db::field("critical", &R::critical).defaults_to(false),
      db::field("sort_order", &R::sort_order).defaults_to(0),
      db::field("iso_stitch_class", &R::iso_stitch_class).optional(),
      db::field("spi_tolerance", &R::spi_tolerance).optional(),
      db::field("finished_dimension", &R::finished_dimension).optional(),
  };
};

// Adds nothing to the shared row form. Without a decoded_as name or the frozen-document settings
// it serves reading from the database and writing JSON, not reading JSON back.
struct ConstructionOpRowTable : ListRowTable<ConstructionOp, ConstructionOpTable> {};

// The linked BOM lines are rows of tech_pack_callout_bom_lines, not a column.
struct CalloutTable {
  using R = CalloutInput;
  using Record = R;
  static constexpr std::string_view table = "tech_pack_callouts";
  static constexpr std::string_view decoded_as = "struct CalloutInput";
  // bom_line_ids sits before note, so in the array form it is the ninth element and note the
  // tenth. Unlike the values of a point of measure it is json_only, not decoded_only: input and
  // row hold the same list of ids, so one field serves the save and the row's JSON. It is still no
  // column, so its link rows need their own reading, saving and copying. An absent list is read as
  // empty.
  static constexpr auto fields = std::tuple{
      db::field("callout_code", &R::callout_code),
      db::field("asset_id", &R::asset_id).optional(),
      db::field("view", &R::view),
      db::field("feature", &R::feature),
      db::field("construction_op_id", &R::construction_op_id).optional(),
      db::field("x", &R::x).optional(),
      db::field("y", &R::y).optional(),
      db::field("sort_order", &R::sort_order).defaults_to(0),
      db::field("bom_line_ids", &R::bom_line_ids)
          .json_only()
          .written_by(db::write_int_list)
          .defaulted()
          .added_later(),
      db::field("note", &R::note).optional(),
  };
};

// Combines two bases that do not overlap: the first gives the record, table and fields, the second
// the rules for reading frozen documents. A member of the same name in both would make its use
// ambiguous.
struct CalloutRowTable : ListRowTable<Callout, CalloutTable>, ReadBackFromFrozen {
  // The row has a name of its own, so an error from a frozen document can be told from one in a
  // save, which names struct CalloutInput.
  static constexpr std::string_view decoded_as = "struct Callout";
};

// An artwork placement as a save sends it. technique is the only member that must be present, and
// same_all_sizes is true unless the save says otherwise.
struct ArtworkTable {
  using R = ArtworkInput;
  using Record = R;
  static constexpr std::string_view table = "tech_pack_artwork_placements";
  static constexpr std::string_view decoded_as = "struct ArtworkInput";
  // sort_order stays in the list although it is not stored: without it, a save that sends the
  // member would be refused for an unknown name. As the 18th and last field it leaves the
  // positions of the stored ones alone. Row order therefore rests on the ids, and the writer has
  // to insert the rows in the order they were sent.
  static constexpr auto fields = std::tuple{
      db::field("technique", &R::technique),
      db::field("motif_name", &R::motif_name).optional(),
      db::field("motif_asset_id", &R::motif_asset_id).optional(),
      db::field("width_value", &R::width_value).optional(),
      db::field("height_value", &R::height_value).optional(),
      db::field("size_unit", &R::size_unit).optional(),
      db::field("placement_text", &R::placement_text).optional(),
      db::field("anchor_landmark", &R::anchor_landmark).optional(),
      db::field("distance_from_landmark", &R::distance_from_landmark).optional(),
      db::field("placement_tolerance", &R::placement_tolerance).optional(),
      db::field("size_tolerance_pct", &R::size_tolerance_pct).optional(),
      db::field("same_all_sizes", &R::same_all_sizes).defaults_to(true),
      db::field("durability", &R::durability).optional(),
      db::field("stitch_count_est", &R::stitch_count_est).optional(),
      db::field("backing", &R::backing).optional(),
      db::field("colour_count", &R::colour_count).optional(),
      db::field("colour_refs", &R::colour_refs).optional(),
      // Artwork keeps its insertion order: a sent sort order is read and dropped.
      db::field("sort_order", &R::sort_order).defaults_to(0).decoded_only(),
  };
};

// The stored placement, also read back from frozen documents. All its stored fields come from the
// input table, so a change there also changes what a frozen document is expected to hold.
struct ArtworkRowTable : ListRowTable<ArtworkPlacement, ArtworkTable>, ReadBackFromFrozen {
  static constexpr std::string_view decoded_as = "struct ArtworkPlacement";
};

// A quality checkpoint as a save sends it. stage and checkpoint must be present; an absent
// critical counts as false. It is one of the two lists in QcSectionInput, each stored in its own
// table.
struct QcCheckpointTable {
  using R = QcCheckpointInput;
  using Record = R;
  static constexpr std::string_view table = "tech_pack_qc_checkpoints";
  static constexpr std::string_view decoded_as = "struct QcCheckpointInput";
  static constexpr auto fields = std::tuple{
      db::field("stage", &R::stage),
      db::field("checkpoint", &R::checkpoint),
      db::field("critical", &R::critical).defaults_to(false),
      db::field("sort_order", &R::sort_order).defaults_to(0),
  };
};

struct QcCheckpointRowTable : ListRowTable<QcCheckpoint, QcCheckpointTable> {};

// A lab test as a save sends it; test_name and requirement must be present.
struct LabTestTable {
  using R = LabTestInput;
  using Record = R;
  static constexpr std::string_view table = "tech_pack_lab_tests";
  static constexpr std::string_view decoded_as = "struct LabTestInput";
  // sort_order stands before the two result fields, so in the array form it is the fifth element
  // and not the last. A test sent without a status starts as not_tested, while its result_value
  // stays none. Any text passes as a status here; the closed list of values is the writer's to
  // check.
  static constexpr auto fields = std::tuple{
      db::field("test_name", &R::test_name),
      db::field("method_standard", &R::method_standard).optional(),
      db::field("requirement", &R::requirement),
      db::field("applies_to", &R::applies_to).optional(),
      db::field("sort_order", &R::sort_order).defaults_to(0),
      db::field("result_status", &R::result_status).defaults_to("not_tested"),
      db::field("result_value", &R::result_value).optional(),
  };
};

struct LabTestRowTable : ListRowTable<LabTest, LabTestTable> {};

// A sample schedule step as a save sends it. Only milestone must be present, and a step without a
// status is planned. Both dates are plain texts at this level, so their form is not checked on
// decoding.
struct ScheduleMilestoneTable {
  using R = ScheduleMilestoneInput;
  using Record = R;
  static constexpr std::string_view table = "tech_pack_sample_schedule";
  static constexpr std::string_view decoded_as = "struct ScheduleMilestoneInput";
  static constexpr auto fields = std::tuple{
      db::field("milestone", &R::milestone),
      db::field("planned_date", &R::planned_date).optional(),
      db::field("actual_date", &R::actual_date).optional(),
      db::field("status", &R::status).defaults_to("planned"),
      db::field("note", &R::note).optional(),
      db::field("sort_order", &R::sort_order).defaults_to(0),
      db::field("deliverables", &R::deliverables).optional(),
      db::field("owner", &R::owner).optional(),
  };
};

// The plain row form: id first, then the eight fields of the input.
struct ScheduleMilestoneRowTable : ListRowTable<ScheduleMilestone, ScheduleMilestoneTable> {};

// The details a save sends, stored in the 40 columns of the version's one
// details row: none is NULL, except the two lists ("[]"), the production ratio
// ("{}") and artwork_none_confirmed (0).
struct DetailsTable {
  using R = DetailsInput;
  using Record = R;
  static constexpr std::string_view table = "tech_pack_version_details";
  static constexpr std::string_view decoded_as = "struct DetailsInput";
  // The three binders are declared above the field list because the initializer of a static member
  // sees only the names declared before it. Each takes the whole optional, so it decides itself
  // what none is stored as; without a binder none would be stored as NULL.
  static void bind_text_list(db::Statement& st, int parameter,
                             const std::optional<std::vector<std::string>>& list);
  static void bind_production_ratio(db::Statement& st, int parameter,
                                    const std::optional<Json>& ratio);
  static void bind_flag_or_false(db::Statement& st, int parameter, const std::optional<bool>& flag);
  // Every field is optional, so a body with fold_method alone is accepted and the other 39 are
  // none. They are then stored as none too, not kept from an earlier save, so a sender has to send
  // the full set. For the three JSON columns as_key separates the two names: the column is
  // key_features_json, the member key_features. The stored row is read into VersionDetails, which
  // does not derive from DetailsInput, so a new field has to be added there as well.
  static constexpr auto fields = std::tuple{
      db::field("design_intent", &R::design_intent).optional(),
      db::field("fit_intent", &R::fit_intent).optional(),
      db::field("key_features_json", &R::key_features)
          .as_key("key_features")
          .optional()
          .bound_by(bind_text_list),
      db::field("care_library_id", &R::care_library_id).optional(),
      db::field("care_text_en", &R::care_text_en).optional(),
      db::field("care_text_bn", &R::care_text_bn).optional(),
      db::field("care_symbols_json", &R::care_symbols)
          .as_key("care_symbols")
          .optional()
          .bound_by(bind_text_list),
      db::field("shrinkage_max_pct", &R::shrinkage_max_pct).optional(),
      db::field("measurements_basis", &R::measurements_basis).optional(),
      db::field("fold_method", &R::fold_method).optional(),
      db::field("folded_dimensions", &R::folded_dimensions).optional(),
      db::field("polybag_spec", &R::polybag_spec).optional(),
      db::field("hangtag_position", &R::hangtag_position).optional(),
      db::field("pcs_per_carton", &R::pcs_per_carton).optional(),
      db::field("carton_spec", &R::carton_spec).optional(),
      db::field("net_weight_value", &R::net_weight_value).optional(),
      db::field("gross_weight_value", &R::gross_weight_value).optional(),
      db::field("weight_unit", &R::weight_unit).optional(),
      db::field("production_ratio_json", &R::production_ratio)
          .as_key("production_ratio")
          .optional()
          .read_by(deserialize_production_ratio)
          .bound_by(bind_production_ratio),
      db::field("aql_level", &R::aql_level).optional(),
      db::field("aql_critical", &R::aql_critical).optional(),
      db::field("aql_major", &R::aql_major).optional(),
      db::field("aql_minor", &R::aql_minor).optional(),
      db::field("measurement_audit_min_pcs", &R::measurement_audit_min_pcs).optional(),
      db::field("compliance_mode", &R::compliance_mode).optional(),
      db::field("deviation_rule", &R::deviation_rule).optional(),
      db::field("artwork_none_confirmed", &R::artwork_none_confirmed)
          .optional()
          .bound_by(bind_flag_or_false),
      db::field("season_label", &R::season_label).optional(),
      db::field("department", &R::department).optional(),
      db::field("origin_country", &R::origin_country).optional(),
      db::field("fibre_content", &R::fibre_content).optional(),
      db::field("main_label_spec", &R::main_label_spec).optional(),
      db::field("care_label_spec", &R::care_label_spec).optional(),
      db::field("hangtag_spec", &R::hangtag_spec).optional(),
      db::field("carton_marks", &R::carton_marks).optional(),
      db::field("barcode_spec", &R::barcode_spec).optional(),
      db::field("sampling_standard", &R::sampling_standard).optional(),
      db::field("inspection_level", &R::inspection_level).optional(),
      db::field("sampling_type", &R::sampling_type).optional(),
      db::field("notes_to_factory", &R::notes_to_factory).optional(),
  };
};

// A version's approvals: written by the approval requests, never by a save.
struct SignOffRowTable {
  using R = TechPackSignOff;
  using Record = R;
  static constexpr std::string_view table = "tech_pack_approvals";
  // With no input record to build on, the id is listed here directly. No field has a default or an
  // optional mark, as this table has no decoder; the three that may be NULL, actor_user_id,
  // actor_name_snapshot and note, show it by their member types.
  static constexpr auto fields = std::tuple{
      db::field("id", &R::id),
      db::field("stage", &R::stage),
      db::field("decision", &R::decision),
      db::field("actor_user_id", &R::actor_user_id),
      db::field("actor_role", &R::actor_role),
      db::field("actor_name_snapshot", &R::actor_name_snapshot),
      db::field("note", &R::note),
      db::field("created_at", &R::created_at),
  };
};

}  // namespace loomaris::lab
