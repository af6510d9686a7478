/*
 * Builds the JSON grid row of a competitor item. The stored prices are scanned once for the lowest
 * amount and the oldest date, our own price is resolved separately, and comp_verdict compares the
 * two. Nothing is written here, so a row always reflects what the connection reads at that moment.
 */
#include "rnd/comp_grid.hpp"

#include <algorithm>

#include "rnd/record_refs.hpp"
#include "sales/sale_price.hpp"
#include "seasons/styles.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"

namespace loomaris::rnd {

namespace {

// Without a price the source stays "none", which the grid row reports beside a null amount.
struct OurPrice {
  std::optional<int64_t> minor;
  const char* source = "none";
};

// The price entered on the item wins; else the linked style's price when it has one.
OurPrice our_price(db::Connection& db, const CompItem& item) {
  if (item.ours_override_minor) return {item.ours_override_minor, "override"};
  if (!item.style_id) return {};
  std::optional<seasons::Style> style = seasons::get_style(db, *item.style_id);
  if (!style || !style->target_price) return {};
  return {sales::style_sale_price(db, *item.style_id), "style"};
}

}  // namespace

// Takes amounts in minor units. With a lowest price of 120000, ours at 120000 is at_or_below,
// 130000 is within_band (gap 10000, the limit itself) and 130001 is above. The gap is returned
// only for the last two.
CompVerdict comp_verdict(std::optional<int64_t> ours_minor, std::optional<int64_t> lowest_minor) {
  if (!ours_minor) return {"not_in_range", "Not in your range — opportunity?", std::nullopt};
  if (!lowest_minor) return {"no_data", "—", std::nullopt};
  std::optional<int64_t> gap = text::checked_sub(*ours_minor, *lowest_minor);
  if (!gap) throw CoreError::internal("a price gap passes the largest amount it holds");
  if (*gap <= 0) return {"at_or_below", "At / below market ✓", std::nullopt};
  if (*gap <= kPriceBandMinor) return {"within_band", "Within ৳ 100 — OK", gap};
  return {"above", "৳ " + text::format_amount_minor(*gap) + " above cheapest — justify or reprice",
          gap};
}

Json build_comp_grid(db::Connection& db, const CompItem& item) {
  std::vector<CompPrice> prices = list_comp_prices(db, item.id);
  OurPrice ours = our_price(db, item);
  std::optional<int64_t> lowest;
  std::optional<std::string> stalest;
  Json price_list = Json::array();
  for (const CompPrice& price : prices) {
    lowest = lowest ? std::min(*lowest, price.price_minor) : price.price_minor;
    // Dates written as YYYY-MM-DD sort as text in calendar order, so a plain string comparison
    // finds the oldest.
    if (!stalest || price.observed_on < *stalest) stalest = price.observed_on;
    price_list.push_back(db::to_json<CompPriceTable>(price));
  }
  CompVerdict verdict = comp_verdict(ours.minor, lowest);

  Json row = db::to_json<CompItemTable>(item);
  row.erase("created_by_user_id");
  row["style"] = style_ref(db, item.style_id);
  row["ours_minor"] = or_null(ours.minor);
  row["ours_source"] = ours.source;
  row["prices"] = std::move(price_list);
  row["min_competitor_minor"] = or_null(lowest);
  row["verdict"] = verdict.verdict;
  row["verdict_label"] = verdict.label;
  row["gap_minor"] = or_null(verdict.gap_minor);
  row["stalest_observation"] = or_null(stalest);
  return row;
}

}  // namespace loomaris::rnd
