/*
 * Works out a cost sheet's figures from its lines and stores them. Line amounts add up to the
 * direct cost, overhead is added for the total, and an optional price factor turns the total into
 * a suggested price and its margin. Each money figure must pass the bound before the next step
 * uses it. The calculation itself touches no database; recalculate_cost_sheet loads its input and
 * writes the result.
 */
#include "costing/calculation.hpp"

#include "lab/version_rows.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::costing {

namespace {

const std::string& bound_text() {
  static const std::string text = text::int_to_text(kMoneyBoundMinor);
  return text;
}

bool within_bound(int64_t value) {
  return value >= -kMoneyBoundMinor && value <= kMoneyBoundMinor;
}

[[noreturn]] void fail_figure(const CostSheet& sheet, const std::string& figure) {
  throw CoreError::validation("cost sheet " + text::int_to_text(sheet.sheet_no) + ": " + figure +
                              " comes out beyond ±" + bound_text() +
                              " minor units — check the quantities, prices, volumes and price "
                              "factor behind it");
}

// The figure when it lies within the bound (a failed checked sum has none).
int64_t bounded(const CostSheet& sheet, std::optional<int64_t> value, const char* figure) {
  if (!value || !within_bound(*value)) fail_figure(sheet, figure);
  return *value;
}

// Without a base, the overhead stored on the sheet stands. With a base and both volumes, the cost
// is spread again: 50 per piece at a base volume of 1000 becomes 25 at a user volume of 2000. A
// missing or non-positive user volume leaves the base as it is, which also avoids dividing by
// zero.
int64_t compute_overhead(const CostSheet& s) {
  if (!s.overhead_base_per_pc_minor) return s.overhead_per_pc_minor;
  if (s.overhead_base_volume && s.user_volume && *s.user_volume > 0) {
    double spread = static_cast<double>(*s.overhead_base_volume) *
                    static_cast<double>(*s.overhead_base_per_pc_minor);
    return text::round_to_i64(spread / static_cast<double>(*s.user_volume));
  }
  return *s.overhead_base_per_pc_minor;
}

}  // namespace

std::optional<int64_t> priced_line_amount(const CostLine& line) {
  return lab::bom_line_total_minor(line.consumption, line.wastage_pct, line.unit_cost_minor);
}

CostFigures calculate_cost_figures(const CostSheet& sheet, std::span<const CostLine> lines) {
  CostFigures f;
  f.line_amounts.reserve(lines.size());
  std::optional<int64_t> direct = 0;
  for (const auto& line : lines) {
    // A line that yields no computed amount keeps its stored one.
    int64_t amount = priced_line_amount(line).value_or(line.amount_minor);
    if (!within_bound(amount)) {
      fail_figure(sheet, "the amount of line " + text::quote_value(line.description));
    }
    f.line_amounts.push_back(amount);
    // Once a sum overflows, direct stays empty and is refused after the loop; the remaining lines
    // are still checked, so a line out of bounds is named first.
    if (direct) direct = text::checked_add(*direct, amount);
  }
  f.direct_cost_minor = bounded(sheet, direct, "the direct cost");
  f.overhead_per_pc_minor = bounded(sheet, compute_overhead(sheet), "the overhead per piece");
  f.total_cost_per_pc_minor =
      bounded(sheet, text::checked_add(f.direct_cost_minor, f.overhead_per_pc_minor),
              "the total cost per piece");
  if (!sheet.price_factor_bps) return f;
  // The factor is in ten-thousandths: 12500 on a total of 800 suggests 1000, and the margin is 200
  // of 1000, or 2000 basis points. The product is taken in double, as it could pass 64 bits.
  double factored =
      static_cast<double>(*sheet.price_factor_bps) * static_cast<double>(f.total_cost_per_pc_minor);
  int64_t suggested = bounded(sheet, text::round_to_i64(factored / 10000.0), "the suggested price");
  f.suggested_price_minor = suggested;
  // The margin is a share of the suggested price, so a price of zero or less gets none.
  if (suggested >= 1) {
    // Both lie within the bound, so their difference fits.
    int64_t difference = suggested - f.total_cost_per_pc_minor;
    f.margin_bps = text::round_to_i64(static_cast<double>(difference) * 10000.0 /
                                      static_cast<double>(suggested));
  }
  return f;
}

void recalculate_cost_sheet(db::Connection& db, int64_t sheet_id) {
  CostSheet sheet = require_cost_sheet(db, sheet_id);
  auto lines = list_cost_lines(db, sheet_id);
  // Throws on a figure out of bounds before any row is written.
  CostFigures f = calculate_cost_figures(sheet, lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Relies on line_amounts having one entry per line in the same order; unchanged lines are not
    // written.
    if (f.line_amounts[i] == lines[i].amount_minor) continue;
    db.execute("UPDATE cost_lines SET amount_minor = ?1 WHERE id = ?2", f.line_amounts[i],
               lines[i].id);
  }
  // The overhead column is both input and result: without a base, the value read is written back
  // unchanged.
  db.execute(
      "UPDATE cost_sheets SET direct_cost_minor = ?1, overhead_per_pc_minor = ?2, "
      "total_cost_per_pc_minor = ?3, suggested_price_minor = ?4, margin_bps = ?5, updated_at = "
      "datetime('now') WHERE id = ?6",
      f.direct_cost_minor, f.overhead_per_pc_minor, f.total_cost_per_pc_minor,
      f.suggested_price_minor, f.margin_bps, sheet_id);
}

}  // namespace loomaris::costing
