// The calculation of a cost sheet: each priced line's amount, the direct cost,
// the overhead per piece, the total cost per piece and, with a price factor,
// the suggested price and its margin. Every computed figure is rounded half
// away from zero and converted to a 64-bit integer with saturation (NaN gives
// 0), in the order of operations written below, so that the same inputs give
// the same figures everywhere (the BOM line totals use the same line rule).
//
// Money is bounded: an amount beyond ±kMoneyBoundMinor is refused where it is
// entered, and a figure that comes out beyond it (a saturated product, or a sum
// of many large lines) refuses the calculation instead of being stored, so no
// sum can overflow into a negative cost unnoticed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/value_bounds.hpp"
#include "costing/cost_records.hpp"
#include "db/sqlite.hpp"

namespace loomaris::costing {

// The money bound of every area (base/value_bounds.hpp): validation error
// "{name} must be between -{bound} and {bound}" when |value| > bound.
using loomaris::check_money_bound;
using loomaris::kMoneyBoundMinor;

// A line is priced when it has both a consumption and a unit cost; its amount
// is round(unit_cost × ((wastage_pct ÷ 100 + 1) × consumption)). None for a
// line with a fixed amount.
std::optional<int64_t> priced_line_amount(const CostLine& line);

struct CostFigures {
  // One per line, in the order given: the computed amount of a priced line,
  // the stored amount of a fixed one.
  std::vector<int64_t> line_amounts;
  int64_t direct_cost_minor = 0;
  int64_t overhead_per_pc_minor = 0;
  int64_t total_cost_per_pc_minor = 0;
  std::optional<int64_t> suggested_price_minor;
  std::optional<int64_t> margin_bps;
};

// The figures of the sheet's inputs and lines (in sort_order, id order):
//   direct    = sum of the line amounts
//   overhead  = round(base_volume × base_per_pc ÷ user_volume) when the base and
//               both volumes are set and user_volume > 0; the base alone when
//               set without them; else the overhead stored on the sheet
//   total     = direct + overhead
//   suggested = round(price_factor_bps × total ÷ 10000) when a factor is set
//   margin    = round((suggested − total) × 10000 ÷ suggested) when suggested ≥ 1
// Pure. Throws the validation error naming the first figure beyond the money bound.
CostFigures calculate_cost_figures(const CostSheet& sheet, std::span<const CostLine> lines);

// Calculates the sheet and stores the figures: each line amount that changed,
// and the sheet's totals with a fresh updated_at. Not found for "cost sheet".
// Runs inside the caller's transaction; the caller allows it on drafts only.
void recalculate_cost_sheet(db::Connection& db, int64_t sheet_id);

}  // namespace loomaris::costing
