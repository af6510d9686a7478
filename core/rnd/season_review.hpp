// The season review: for every style with stock or sales in a season, what was
// received, sold, returned and is left, the sales value net of returns, the
// style's price, the days from its first receipt until 70 per cent of what was
// received had sold, the planned sell-through of its latest approved cost
// sheet and its decision; the same figures summed per category and for the
// season, and how many of the styles are decided. Computed afresh on every
// read; nothing is stored.
//
// The figures of every style come from a few queries over the whole season,
// each grouped by style, rather than a handful per style: with no index on
// the sales and stock tables a query per style reads the season's rows once
// per style.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/record_table.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::rnd {

// The six figures summed per category and for the season.
struct ReviewTotals {
  int64_t received = 0;
  int64_t sold = 0;
  int64_t returned_resellable = 0;
  int64_t returned_damaged = 0;
  int64_t on_hand = 0;
  int64_t revenue_minor = 0;
};

// One category's running sum: styles without a category share the entry
// without an id, named "Uncategorised"; a category id that names no category
// keeps its own entry under that name.
struct CategoryStock : ReviewTotals {
  std::optional<int64_t> category_id;
  std::string category_name;
};

struct StyleReview : ReviewTotals {
  int64_t style_id = 0;
  std::string style_code;
  std::string style_name;
  std::optional<int64_t> category_id;
  std::string category_name;
  std::optional<double> sell_through_pct;
  std::optional<int64_t> price_minor;
  std::optional<int64_t> days_to_70pct;
  std::optional<int64_t> planned_sell_through_bps;
  Json decision;  // the decision's view, or null
};

template <typename R>
constexpr auto review_total_fields() {
  return std::tuple{
      db::field<R, int64_t>("received", &R::received),
      db::field<R, int64_t>("sold", &R::sold),
      db::field<R, int64_t>("returned_resellable", &R::returned_resellable),
      db::field<R, int64_t>("returned_damaged", &R::returned_damaged),
      db::field<R, int64_t>("on_hand", &R::on_hand),
      db::field<R, int64_t>("revenue_minor", &R::revenue_minor),
  };
}

struct ReviewTotalsTable {
  using Record = ReviewTotals;
  static constexpr auto fields = review_total_fields<ReviewTotals>();
};

struct CategoryStockTable {
  using Record = CategoryStock;
  static constexpr auto fields =
      std::tuple_cat(std::tuple{db::field("category_id", &CategoryStock::category_id),
                                db::field("category_name", &CategoryStock::category_name)},
                     review_total_fields<CategoryStock>());
};

struct StyleReviewTable {
  using Record = StyleReview;
  static constexpr auto fields = std::tuple_cat(
      std::tuple{db::field("style_id", &StyleReview::style_id),
                 db::field("style_code", &StyleReview::style_code),
                 db::field("style_name", &StyleReview::style_name),
                 db::field("category_id", &StyleReview::category_id),
                 db::field("category_name", &StyleReview::category_name),
                 db::field("sell_through_pct", &StyleReview::sell_through_pct),
                 db::field("price_minor", &StyleReview::price_minor),
                 db::field("days_to_70pct", &StyleReview::days_to_70pct),
                 db::field("planned_sell_through_bps", &StyleReview::planned_sell_through_bps),
                 db::field("decision", &StyleReview::decision)},
      review_total_fields<StyleReview>());
};

// Adds the six figures of `from` to `to`; a sum past the 64-bit range is an
// internal fault rather than a wrapped figure.
void add_review_totals(ReviewTotals& to, const ReviewTotals& from);

// Entries with an id first, by name byte by byte, equal names in the order
// they first appeared; the entry without an id last.
void sort_category_stock(std::vector<CategoryStock>& categories);

// The walk to 70 per cent of the received pieces, fed a style's receipts,
// goods receipts, sales and reversals in time order: whole days (toward minus
// infinity) from the first receipt whose time reads to the sale at which the
// pieces sold reach 70 per cent. None when fewer than one piece was received,
// when that point is never reached, or when a time it needs does not read.
class SeventyPercentWalk {
 public:
  explicit SeventyPercentWalk(int64_t received) : received_(received) {}
  // False once the walk has ended; later steps change nothing.
  bool step(std::string_view kind, int64_t qty_delta, std::string_view created_at);
  std::optional<int64_t> days() const { return days_; }

 private:
  int64_t received_;
  int64_t sold_ = 0;
  std::optional<int64_t> first_receipt_;
  bool ended_ = false;
  std::optional<int64_t> days_;
};

// Not found "season" when there is no such season; the errors of the
// sell-through rows, the style price and the decision views.
std::string build_season_review(db::Connection& db, int64_t season_id);

// GET /rnd/review?season_id= — no guard — 400 season_id missing or not an id; 404 season, style.
ApiReply handle_get_rnd_review(CoreState& core, std::string_view raw_query);

}  // namespace loomaris::rnd
