/*
 * Turns the JSON of the three header records into C++ structs by means of tables rather than
 * hand-written parsing. Each descriptor() holds one table that ties a key to a member and to the
 * value used when the key is missing; the deserialize functions at the end fetch that table and
 * let its read() do the work. The tables are function-local statics: built on the first call, then
 * shared by later reads and never changed. No call order is needed, since fetching a table builds
 * it.
 */
#include "lab/views/header_views.hpp"

#include "lab/json_depth.hpp"

namespace loomaris::lab {

using json::custom;
using json::defaulted;
using json::optional_field;
using json::Presence;

// The order of the entries is part of the format, because the array form is matched by position:
// in ["A1", "Tee", 4.5] the third element is target_price. Inserting or moving an entry shifts the
// meaning of every later element, while the object form would not notice.
const json::RecordDescriptor<StyleView>& StyleView::descriptor() {
  using R = StyleView;
  // Initialisation of a local static is thread-safe in C++, so first reads on two threads build a
  // single table. The text given here is the name that decode errors show.
  static const json::RecordDescriptor<R> d{"struct StyleView",
                                           json::UnknownMembers::Ignore,
                                           {
                                               defaulted("code", &R::code, ""),
                                               defaulted("name", &R::name, ""),
                                               optional_field("target_price", &R::target_price),
                                               optional_field("moq_per_colour", &R::moq_per_colour),
                                               optional_field("lead_days", &R::lead_days),
                                               optional_field("status", &R::status),
                                           }};
  return d;
}

// Both fields are optional, so an empty object reads as a chart without name or version and is not
// refused. A caller must test each field before using it.
const json::RecordDescriptor<ChartView>& ChartView::descriptor() {
  using R = ChartView;
  static const json::RecordDescriptor<R> d{"struct ChartView",
                                           json::UnknownMembers::Ignore,
                                           {
                                               optional_field("name", &R::name),
                                               optional_field("version", &R::version),
                                           }};
  return d;
}

const json::RecordDescriptor<DetailsView>& DetailsView::descriptor() {
  using R = DetailsView;
  using Texts = std::vector<std::string>;
  // Ignore is needed here: a details object carries keys this table does not name, and a stricter
  // mode would refuse it. production_ratio goes through custom because its shape is free;
  // make_optional<Json>() is an optional that does hold a value, a default-constructed Json, and
  // not an empty optional. Texts{} gives the two lists an empty fallback of the member's exact
  // type.
  static const json::RecordDescriptor<R> d{
      "struct DetailsView",
      json::UnknownMembers::Ignore,
      {
          optional_field("design_intent", &R::design_intent),
          optional_field("fit_intent", &R::fit_intent),
          defaulted("key_features", &R::key_features, Texts{}),
          optional_field("care_text_en", &R::care_text_en),
          defaulted("care_symbols", &R::care_symbols, Texts{}),
          optional_field("shrinkage_max_pct", &R::shrinkage_max_pct),
          optional_field("measurements_basis", &R::measurements_basis),
          optional_field("fold_method", &R::fold_method),
          optional_field("folded_dimensions", &R::folded_dimensions),
          optional_field("polybag_spec", &R::polybag_spec),
          optional_field("hangtag_position", &R::hangtag_position),
          optional_field("pcs_per_carton", &R::pcs_per_carton),
          optional_field("carton_spec", &R::carton_spec),
          optional_field("net_weight_value", &R::net_weight_value),
          optional_field("gross_weight_value", &R::gross_weight_value),
          optional_field("weight_unit", &R::weight_unit),
          custom("production_ratio", &R::production_ratio, Presence::Defaulted, read_free_value,
                 std::make_optional<Json>()),
          optional_field("aql_level", &R::aql_level),
          optional_field("aql_critical", &R::aql_critical),
          optional_field("aql_major", &R::aql_major),
          optional_field("aql_minor", &R::aql_minor),
          defaulted("artwork_none_confirmed", &R::artwork_none_confirmed, false),
          optional_field("season_label", &R::season_label),
          optional_field("department", &R::department),
          optional_field("origin_country", &R::origin_country),
          optional_field("fibre_content", &R::fibre_content),
          optional_field("main_label_spec", &R::main_label_spec),
          optional_field("care_label_spec", &R::care_label_spec),
          optional_field("hangtag_spec", &R::hangtag_spec),
          optional_field("carton_marks", &R::carton_marks),
          optional_field("barcode_spec", &R::barcode_spec),
          optional_field("sampling_standard", &R::sampling_standard),
          optional_field("inspection_level", &R::inspection_level),
          optional_field("sampling_type", &R::sampling_type),
          optional_field("notes_to_factory", &R::notes_to_factory),
          optional_field("care_text_bn", &R::care_text_bn),
          optional_field("deviation_rule", &R::deviation_rule),
          optional_field("measurement_audit_min_pcs", &R::measurement_audit_min_pcs),
      }};
  return d;
}

StyleView deserialize_style_view(const Json& value) {
  return StyleView::descriptor().read(value);
}

ChartView deserialize_chart_view(const Json& value) {
  return ChartView::descriptor().read(value);
}

// A missing artwork_none_confirmed comes back as false, so it cannot be told apart from a stored
// false; the optional fields do keep that difference.
DetailsView deserialize_details_view(const Json& value) {
  return DetailsView::descriptor().read(value);
}

}  // namespace loomaris::lab
