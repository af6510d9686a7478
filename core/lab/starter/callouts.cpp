#include "lab/starter/callouts.hpp"

#include <algorithm>
#include <string>

#include "flats/flat_sketch.hpp"
#include "lab/starter/class_lookup.hpp"
#include "text/number_text.hpp"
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

// What a sketch callout describes when its keyword names no starter row of
// its class: the starter operation (by its text) or BOM line (by its
// component) that the feature is about. A callout that names nothing and is
// not listed here has nothing of the class to describe and is left out: a
// starter callout pointing nowhere would block a pack the user never touched.
struct DescribedBy {
  std::string_view garment_class;
  std::string_view keyword;
  const char* operation;  // null: none
  const char* component;  // null: none
};
constexpr DescribedBy kDescribedBy[] = {
    {"blazer", "lapel", nullptr, "Interlining"},              // "Notch lapel, fused interlining…"
    {"hoodie", "hood", "Attach neck rib / collar", nullptr},  // the hood takes the collar's place
    {"panjabi", "yoke", "Join shoulder seams", nullptr},      // the yoke joins at the shoulders
    {"shirt", "yoke", "Join shoulder seams", nullptr},
    {"skirt", "slit", "Bar-tack stress points", nullptr},         // "…bartack top"
    {"trousers", "crease", "Final press + QC measure", nullptr},  // "Front crease line pressed"
};

template <typename Row, typename F>
std::optional<int64_t> id_by_text(const std::vector<Row>& rows, const char* wanted, F text_of) {
  if (wanted == nullptr) return std::nullopt;
  for (const Row& row : rows) {
    if (text_of(row) == wanted) return row.id;
  }
  return std::nullopt;
}

}  // namespace

std::vector<CalloutInput> link_starter_callouts(std::vector<flats::NumberedCallout> callouts,
                                                const std::vector<ConstructionOp>& ops,
                                                const std::vector<BomLine>& bom_lines,
                                                std::string_view garment_class) {
  std::vector<CalloutInput> out;
  if (ops.empty() && bom_lines.empty()) return out;
  for (auto& numbered : callouts) {
    std::string keyword = text::ascii_lower(numbered.ref);
    CalloutInput c;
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
    if (!c.construction_op_id && !line) {
      for (const DescribedBy& d : kDescribedBy) {
        if (d.garment_class != garment_class || d.keyword != keyword) continue;
        c.construction_op_id =
            id_by_text(ops, d.operation, [](const ConstructionOp& op) { return op.operation; });
        line = id_by_text(bom_lines, d.component, [](const BomLine& l) { return l.component; });
      }
      if (!c.construction_op_id && !line) continue;
    }
    if (line) c.bom_line_ids.push_back(*line);
    // Numbered again over the callouts kept, front view first.
    c.callout_code = text::int_to_text(static_cast<int64_t>(out.size()) + 1);
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<CalloutInput> build_default_callouts(std::string_view garment_class,
                                                 const std::vector<ConstructionOp>& ops,
                                                 const std::vector<BomLine>& bom_lines) {
  return link_starter_callouts(flats::number_flat_callouts(garment_class), ops, bom_lines,
                               garment_class);
}

}  // namespace loomaris::lab::starter
