// One cost line as the sheet editor sends it, declared once for the record
// decoder. Keys it does not name are skipped (a line sent back with its id
// and cost_sheet_id reads the same), so a line always gets a new row. The
// reader checks JSON kinds and presence only; the content rules (line types,
// blank descriptions, negative or unbounded amounts, BOM references) are the
// sheet editor's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "json/record_decoder.hpp"

namespace loomaris::costing {

struct CostLineInput {
  std::string line_type;
  std::string description;
  std::optional<int64_t> bom_line_id;
  std::optional<std::string> bom_line_code;
  std::optional<double> consumption;
  std::optional<std::string> unit;
  double wastage_pct = 0;
  std::optional<int64_t> unit_cost_minor;
  std::optional<int64_t> amount_minor;
  std::optional<std::string> supplier_name;
  std::optional<int64_t> vendor_id;
  int64_t sort_order = 0;

  static const json::RecordDescriptor<CostLineInput>& descriptor();
};

// The eight line types, in the order messages list them.
inline constexpr std::string_view kLineTypes[] = {
    "fabric", "trim", "embroidery/print", "CM", "finishing", "packaging", "transport", "other"};

// The lines of `lines`: an array of objects, each read by its members in
// ascending key order. Throws json::DecodeError with the first problem: a
// value that is no array ("expected a sequence"), an element that is no
// object ("expected struct CostLineInput"), a missing line_type or
// description, a value of the wrong kind or an integer beyond 64 bits.
std::vector<CostLineInput> read_cost_line_inputs(const Json& lines);

}  // namespace loomaris::costing
