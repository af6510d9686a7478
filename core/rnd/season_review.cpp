/*
 * Builds one JSON report about a season, in which every style of the sell-through rows gets its
 * figures and the same figures are summed per category and for the season. build_season_review
 * first loads what it needs into maps keyed by style id: net value parts, days to 70 per cent,
 * planned sell-through, decisions and style records. One loop over the rows then joins those maps,
 * writes each style and adds it to the running sums. The days come from walk_season, which feeds
 * time-ordered stock movements through a SeventyPercentWalk per style. The handler checks the
 * query and wraps the finished text.
 */
#include "rnd/season_review.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "base/dates.hpp"
#include "base/request_readers.hpp"
#include "costing/cost_records.hpp"
#include "json/stream_writer.hpp"
#include "rnd/decisions.hpp"
#include "sales/sale_price.hpp"
#include "sales/sell_through.hpp"
#include "seasons/categories.hpp"
#include "seasons/seasons.hpp"
#include "seasons/styles.hpp"
#include "text/checked_arithmetic.hpp"

namespace loomaris::rnd {

namespace {

// Shown both for styles without a category and for those whose category id finds no record, so the
// name alone does not tell the two apart; the id does.
constexpr const char* kUncategorised = "Uncategorised";

// The line totals of each style in the season's orders that reached delivery.
const std::string kSalesValue =
    "SELECT sol.style_id, COALESCE(held_sum(sol.line_total_minor), 0) FROM sales_order_lines sol "
    "JOIN sales_orders so ON so.id = sol.sales_order_id WHERE so.season_id = ?1 AND so.status "
    "IN ('delivered', 'partially_returned', 'returned') GROUP BY sol.style_id";
// Every returned piece at its line's unit price, whatever the order's status
// and the return's condition.
const std::string kReturnsValue =
    "SELECT sol.style_id, COALESCE(held_sum(srl.qty * sol.unit_price_minor), 0) FROM "
    "sales_return_lines srl JOIN sales_order_lines sol ON sol.id = srl.line_id JOIN sales_orders "
    "so ON so.id = sol.sales_order_id WHERE so.season_id = ?1 GROUP BY sol.style_id";
// Each style's movements in time order, the styles one after another. CROSS
// JOIN keeps the movements the outer loop, each finding its item by its key:
// led by the items of the season (the unique index starts with season_id),
// SQLite would read every movement once per item.
const std::string kWalkMovements =
    "SELECT si.style_id, sm.kind, sm.qty_delta, sm.created_at FROM stock_movements sm CROSS JOIN "
    "stock_items si ON si.id = sm.stock_item_id WHERE si.season_id = ?1 AND sm.kind IN "
    "('receipt', 'grn', 'sale', 'sale_reversal') ORDER BY si.style_id, sm.created_at, sm.id";
// Read in id order, so the last one kept per style is its latest approved sheet.
const std::string kApprovedSheets =
    "SELECT style_id, sell_through_bps FROM cost_sheets WHERE status = 'approved' ORDER BY id";

// Style id -> one integer, from a grouped query on the season.
std::unordered_map<int64_t, int64_t> per_style(db::Connection& db, const std::string& sql,
                                               int64_t season_id) {
  // A style without rows in the grouped query gets no entry here; value_of later reads that
  // absence as zero.
  std::unordered_map<int64_t, int64_t> out;
  db::Statement st = db.cached(sql);
  st.bind(1, season_id);
  while (st.step()) out[st.get_int64(0)] = st.get_int64(1);
  return out;
}

int64_t value_of(const std::unordered_map<int64_t, int64_t>& values, int64_t style_id) {
  auto it = values.find(style_id);
  return it == values.end() ? 0 : it->second;
}

// Floor division by a positive divisor.
int64_t floor_div(int64_t a, int64_t b) {
  // C++ division truncates toward zero, so a negative quotient with a remainder needs one taken
  // off: -1 / 86400 gives 0 with remainder -1, and the result is -1. Exact multiples and positive
  // values are left as they are.
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// sold x 10 >= received x 7, exactly, whatever their size.
bool reached_seventy_percent(int64_t sold, int64_t received) {
  // Multiplying a 64-bit count by ten could overflow, which is undefined for signed integers; 128
  // bits hold either product. With 10 received, 7 sold passes (70 >= 70) and 6 does not; with 7
  // received, 5 sold passes (50 >= 49).
  __extension__ using Wide = __int128;
  return static_cast<Wide>(sold) * 10 >= static_cast<Wide>(received) * 7;
}

// The walk of every reviewed style, from one pass over the season's movements.
std::unordered_map<int64_t, std::optional<int64_t>> walk_season(
    db::Connection& db, int64_t season_id,
    const std::unordered_map<int64_t, int64_t>& received_by_style) {
  std::unordered_map<int64_t, std::optional<int64_t>> days;
  db::Statement st = db.cached(kWalkMovements);
  st.bind(1, season_id);
  // Starts empty, which differs from every id, so the first row opens a group just as a change of
  // style does.
  std::optional<int64_t> current;
  std::optional<SeventyPercentWalk> walk;
  bool walking = false;
  // Stores the result of the style just left. It does nothing before the first row or for a style
  // that had no walk, and a walk that never reached the mark is stored as an empty value.
  auto finish = [&] {
    if (current && walk) days[*current] = walk->days();
  };
  while (st.step()) {
    int64_t style_id = st.get_int64(0);
    // Relies on the query keeping a style's movements together: were they interleaved, each return
    // to a style would restart its walk from zero and overwrite its earlier result.
    if (style_id != current) {
      finish();
      current = style_id;
      auto received = received_by_style.find(style_id);
      walk.reset();
      // A style absent from the sell-through rows, or with nothing received, is not walked. With
      // zero received, the test 0 >= 0 would pass at the first sale.
      walking = received != received_by_style.end() && received->second >= 1;
      if (walking) walk.emplace(received->second);
    }
    // Rows left over for a style whose walk has ended, or never began, are passed over before
    // their text columns are read.
    if (!walking) continue;
    std::string kind = st.get_text(1);
    std::string created_at = st.get_opt_text(3).value_or("");
    walking = walk->step(kind, st.get_int64(2), created_at);
  }
  // The loop stores a style only when the next one begins, so the last style needs this call.
  finish();
  return days;
}

// The category entry of a style, appended when it is the first of its key.
CategoryStock& category_entry(std::vector<CategoryStock>& entries,
                              std::optional<int64_t> category_id, const std::string& name) {
  // Two empty ids compare equal, so all styles without a category meet in one entry. The returned
  // reference is good only until the next append, which may move the vector's elements; the caller
  // uses it at once.
  for (CategoryStock& entry : entries) {
    if (entry.category_id == category_id) return entry;
  }
  CategoryStock entry;
  entry.category_id = category_id;
  entry.category_name = name;
  entries.push_back(std::move(entry));
  return entries.back();
}

}  // namespace

// Figures of the bounded inputs always fit; one stored beyond them is held at
// the limit rather than failing the review.
void add_review_totals(ReviewTotals& to, const ReviewTotals& from) {
  // A StyleReview derives from ReviewTotals, so this one function adds a style both to its
  // category and to the season.
  to.received = text::saturating_add(to.received, from.received);
  to.sold = text::saturating_add(to.sold, from.sold);
  to.returned_resellable = text::saturating_add(to.returned_resellable, from.returned_resellable);
  to.returned_damaged = text::saturating_add(to.returned_damaged, from.returned_damaged);
  to.on_hand = text::saturating_add(to.on_hand, from.on_hand);
  to.revenue_minor = text::saturating_add(to.revenue_minor, from.revenue_minor);
}

void sort_category_stock(std::vector<CategoryStock>& categories) {
  std::stable_sort(categories.begin(), categories.end(),
                   [](const CategoryStock& a, const CategoryStock& b) {
                     // Having an id is settled before names are looked at, so an entry with an id
                     // that is named "Uncategorised" still sorts among the named categories, ahead
                     // of the one without an id.
                     if (a.category_id.has_value() != b.category_id.has_value()) {
                       return a.category_id.has_value();
                     }
                     return a.category_name < b.category_name;  // unsigned bytes
                   });
}

bool SeventyPercentWalk::step(std::string_view kind, int64_t qty_delta,
                              std::string_view created_at) {
  if (ended_) return false;
  if (kind == "receipt" || kind == "grn") {
    // Keeps the earliest receipt whose time parses; one with an unreadable time leaves the field
    // empty for the next receipt to fill.
    if (!first_receipt_) first_receipt_ = parse_iso_datetime_secs(created_at);
    return true;
  }
  if (kind != "sale" && kind != "sale_reversal") return true;
  // Subtracting the signed change counts pieces out of stock as sold: a delta of -3 raises the
  // count by 3, and a reversal of +1 lowers it by 1.
  sold_ = text::saturating_sub(sold_, qty_delta);
  if (!reached_seventy_percent(sold_, received_)) return true;
  // The first crossing is final, so reversals after it cannot move the day. The walk ends here
  // even if a time is unreadable, leaving the days empty.
  ended_ = true;
  std::optional<int64_t> at = parse_iso_datetime_secs(created_at);
  // Both times are in seconds: a gap of 882000 is 10 days and 5 hours and gives 10. Flooring makes
  // a sale one second before the first receipt's time count as -1, not 0.
  if (first_receipt_ && at) days_ = floor_div(text::saturating_sub(*at, *first_receipt_), 86400);
  return false;
}

std::string build_season_review(db::Connection& db, int64_t season_id) {
  std::optional<seasons::Season> season = seasons::get_season(db, season_id);
  if (!season) throw CoreError::not_found("season", season_id);
  std::vector<sales::SellThroughRow> rows = sales::build_sell_through(db, season_id);

  std::unordered_map<int64_t, int64_t> received;
  for (const sales::SellThroughRow& row : rows) received[row.style_id] = row.received;
  const auto sales_value = per_style(db, kSalesValue, season_id);
  const auto returns_value = per_style(db, kReturnsValue, season_id);
  const auto days = walk_season(db, season_id, received);
  // The query covers every season's sheets. Later rows overwrite earlier ones, so a latest
  // approved sheet without a planned figure clears the figure of an older one.
  std::unordered_map<int64_t, std::optional<int64_t>> planned;
  {
    db::Statement st = db.cached(kApprovedSheets);
    while (st.step()) planned[st.get_int64(0)] = st.get_opt_int64(1);
  }
  static const std::string decisions_sql =
      db::select_from<RndDecisionTable>() + " WHERE from_season_id = ?1";
  std::unordered_map<int64_t, RndDecision> decisions;
  for (RndDecision& d : db.query_rows(decisions_sql, db::read_row<RndDecisionTable>, season_id)) {
    decisions.emplace(d.style_id, std::move(d));
  }
  std::map<int64_t, std::optional<seasons::Category>> categories_read;
  // The rows' styles read at once, not one statement each.
  std::unordered_map<int64_t, seasons::Style> styles_read;
  {
    std::vector<int64_t> ids;
    ids.reserve(rows.size());
    for (const sales::SellThroughRow& row : rows) ids.push_back(row.style_id);
    for (seasons::Style& style : seasons::get_styles(db, std::move(ids))) {
      // Copied out first, so the key does not depend on a record that is being moved from.
      const int64_t id = style.id;
      styles_read.emplace(id, std::move(style));
    }
  }

  json::StreamWriter out;
  out.begin_object();
  std::vector<CategoryStock> categories;
  ReviewTotals totals;
  int64_t decided = 0;
  // The styles are written to a text of their own because the categories come earlier in the
  // output, yet their sums are complete only after the last style.
  std::string styles_text;
  {
    json::StreamWriter styles;
    styles.begin_array();
    for (const sales::SellThroughRow& row : rows) {
      auto found = styles_read.find(row.style_id);
      // A row whose style record cannot be found refuses the whole review; leaving it out would
      // make the totals disagree with the rows.
      if (found == styles_read.end()) throw CoreError::not_found("style", row.style_id);
      const seasons::Style* style = &found->second;
      StyleReview review;
      review.style_id = row.style_id;
      review.style_code = row.style_code;
      review.style_name = row.style_name;
      review.received = row.received;
      review.sold = row.sold;
      review.returned_resellable = row.returned_resellable;
      review.returned_damaged = row.returned_damaged;
      review.on_hand = row.on_hand;
      review.sell_through_pct = row.sell_through_pct;
      // A style with 5000 in sales and two pieces returned at 500 shows 4000. Returns count for
      // orders in any status but sales do not, so the result can be negative.
      review.revenue_minor = text::saturating_sub(value_of(sales_value, row.style_id),
                                                  value_of(returns_value, row.style_id));
      // Without a target price the price stays null and the pricing call is not made.
      if (style->target_price) review.price_minor = sales::style_sale_price(*style);
      if (auto d = days.find(row.style_id); d != days.end()) review.days_to_70pct = d->second;
      if (auto p = planned.find(row.style_id); p != planned.end()) {
        review.planned_sell_through_bps = p->second;
      }
      review.decision = nullptr;
      if (auto d = decisions.find(row.style_id); d != decisions.end()) {
        // A record still marked undecided is shown with its style but does not count as progress.
        if (d->second.decision != kUndecided) ++decided;
        review.decision = rnd_decision_to_json(db, d->second);
      }
      review.category_id = style->category_id;
      review.category_name = kUncategorised;
      if (style->category_id) {
        // Each category id is looked up once; a lookup that found nothing is remembered too, and
        // leaves the default name in place.
        auto [at, fresh] = categories_read.try_emplace(*style->category_id);
        if (fresh) at->second = seasons::get_category(db, *style->category_id);
        if (at->second) review.category_name = at->second->name;
      }
      add_review_totals(category_entry(categories, review.category_id, review.category_name),
                        review);
      add_review_totals(totals, review);
      db::write_json<StyleReviewTable>(styles, review);
    }
    styles.end_array();
    styles_text = styles.take();
  }
  sort_category_stock(categories);

  out.key("categories").begin_array();
  for (const CategoryStock& entry : categories) db::write_json<CategoryStockTable>(out, entry);
  out.end_array();
  out.key("decision_progress").begin_object();
  out.key("decided").value(decided);
  out.key("styles_in_scope").value(static_cast<int64_t>(rows.size()));
  out.end_object();
  out.key("season").begin_object();
  out.key("id").value(season->id);
  out.key("kind").value(season->kind);
  out.key("name").value(season->name);
  out.key("showroom_date").value(season->showroom_date);
  out.key("status").value(season->status);
  out.end_object();
  out.key("styles").raw(styles_text);
  out.key("totals");
  db::write_json<ReviewTotalsTable>(out, totals);
  out.end_object();
  return out.take();
}

ApiReply handle_get_rnd_review(CoreState& core, std::string_view raw_query) {
  // Tested before parsing so that a missing parameter gets a message of its own.
  if (!query_param(raw_query, "season_id")) {
    throw validation_refusal("query parameter 'season_id' is required — a review is of one season");
  }
  std::optional<int64_t> season_id = parse_query_id(raw_query, "season_id");
  std::string review = build_season_review(core.db, *season_id);
  // The review is already serialised JSON, so it is joined in as text and not parsed again.
  return ok_text_reply("{\"review\":" + review + "}");
}

}  // namespace loomaris::rnd
