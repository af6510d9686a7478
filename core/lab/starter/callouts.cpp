#include "lab/starter/callouts.hpp"

#include <algorithm>
#include <string>

#include "flats/flat_sketch.hpp"
#include "lab/starter/class_lookup.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab::starter {

namespace {

bool holds(std::string_view text, std::string_view keyword) {
  return contains(text::ascii_lower(text), keyword);
}

// The first row of `rows` that `first_text` holds the keyword in, else the
// first that `second_text` holds it in; none for an empty keyword.
template <typename Row, typename F, typename G>
std::optional<int64_t> linked_id(const std::vector<Row>& rows, std::string_view keyword,
                                 F first_text, G second_text) {
  if (keyword.empty()) return std::nullopt;
  auto by = [&](auto text_of) {
    return std::find_if(rows.begin(), rows.end(),
                        [&](const Row& row) { return holds(text_of(row), keyword); });
  };
  auto it = by(first_text);
  if (it == rows.end()) it = by(second_text);
  if (it == rows.end()) return std::nullopt;
  return it->id;
}

}  // namespace

std::vector<CalloutInput> link_starter_callouts(std::vector<flats::NumberedCallout> callouts,
                                                const std::vector<ConstructionOp>& ops,
                                                const std::vector<BomLine>& bom_lines) {
  std::vector<CalloutInput> out;
  if (ops.empty() && bom_lines.empty()) return out;
  for (auto& numbered : callouts) {
    std::string keyword = text::ascii_lower(numbered.ref);
    CalloutInput c;
    c.callout_code = std::move(numbered.callout_code);
    c.view = std::move(numbered.view);
    c.feature = std::move(numbered.feature);
    c.x = numbered.x;
    c.y = numbered.y;
    c.sort_order = static_cast<int64_t>(out.size());
    c.construction_op_id = linked_id(
        ops, keyword, [](const ConstructionOp& op) -> std::string_view { return op.operation; },
        [](const ConstructionOp& op) -> std::string_view {
          return op.detail ? std::string_view(*op.detail) : std::string_view();
        });
    auto line = linked_id(
        bom_lines, keyword, [](const BomLine& l) -> std::string_view { return l.component; },
        [](const BomLine& l) { return l.detail + " " + l.placement + " " + l.group_name; });
    if (line) c.bom_line_ids.push_back(*line);
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<CalloutInput> build_default_callouts(std::string_view garment_class,
                                                 const std::vector<ConstructionOp>& ops,
                                                 const std::vector<BomLine>& bom_lines) {
  return link_starter_callouts(flats::number_flat_callouts(garment_class), ops, bom_lines);
}

}  // namespace loomaris::lab::starter
