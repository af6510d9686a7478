/*
 * Turns a JSON array of cost lines into CostLineInput values. The reader checks the shape of the
 * array and of each element, then hands the element's members to one shared descriptor, which maps
 * keys to fields. The list is returned only once every element has been read, so one bad line
 * refuses them all.
 */
#include "costing/cost_line_input.hpp"

namespace loomaris::costing {

const json::RecordDescriptor<CostLineInput>& CostLineInput::descriptor() {
  using R = CostLineInput;
  using json::defaulted;
  using json::optional_field;
  using json::required;
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const json::RecordDescriptor<R> d{
      "struct CostLineInput",
      json::UnknownMembers::Ignore,
      {
          required("line_type", &R::line_type),
          required("description", &R::description),
          optional_field("bom_line_id", &R::bom_line_id),
          optional_field("bom_line_code", &R::bom_line_code),
          optional_field("consumption", &R::consumption),
          optional_field("unit", &R::unit),
          defaulted("wastage_pct", &R::wastage_pct, 0.0),
          optional_field("unit_cost_minor", &R::unit_cost_minor),
          optional_field("amount_minor", &R::amount_minor),
          optional_field("supplier_name", &R::supplier_name),
          optional_field("vendor_id", &R::vendor_id),
          defaulted("sort_order", &R::sort_order, int64_t{0}),
      }};
  return d;
}

std::vector<CostLineInput> read_cost_line_inputs(const Json& lines) {
  const auto& d = CostLineInput::descriptor();
  if (!lines.is_array()) json::fail_invalid_type(lines, "a sequence");
  // An empty array gives an empty list, not an error; the sheet editor then leaves the sheet
  // without lines.
  std::vector<CostLineInput> out;
  out.reserve(lines.size());
  for (const Json& element : lines) {
    // Only the object form: a line has no positional form.
    if (!element.is_object()) json::fail_invalid_type(element, d.type_name);
    out.push_back(d.read_members(element.items()));
  }
  return out;
}

}  // namespace loomaris::costing
