/*
 * Splits whole units over weighted items and builds the season plan and the mix normalisation on
 * that split. The plan reads the season, the categories and the season's styles, shares the unit
 * target over the active top categories, and adds style counts and a timeline counted from the
 * showroom date; it writes nothing. Normalising runs the same split with a total of 100 and stores
 * the results as the new shares.
 */
#include "seasons/range_plan.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "base/dates.hpp"
#include "base/request_readers.hpp"
#include "seasons/seasons.hpp"
#include "seasons/styles.hpp"

namespace loomaris::seasons {

// Each item first gets its exact share rounded down, then the units still missing go one each to
// the largest remainders. A total of 7 over weights 50, 30 and 20 gives 3.5, 2.1 and 1.4, so the
// floors 3, 2 and 1 leave one unit, which goes to the first item: 4, 2, 1. Negative weights count
// as 0.
std::vector<Allocation> allocate_exactly(int64_t total, const std::vector<WeightedItem>& items) {
  std::vector<Allocation> out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back(Allocation{item.key, 0});
  if (total <= 0) return out;
  double sum = 0;
  for (const auto& item : items) sum += std::max(item.weight, 0.0);
  // Written as a negation so that a NaN sum also ends here with zeros, before anything is divided
  // by it.
  if (!(sum > 0)) return out;

  std::vector<double> remainders(items.size(), 0.0);
  int64_t floors = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    double exact = std::max(items[i].weight, 0.0) * static_cast<double>(total) / sum;
    if (!std::isfinite(exact)) exact = 0;
    double whole = std::floor(exact);
    // Rounding can lift a share a hair above the total; never past it.
    int64_t units = whole >= static_cast<double>(total) ? total : static_cast<int64_t>(whole);
    out[i].units = units;
    remainders[i] = exact - whole;
    // Pinning the sum at the maximum makes the leftover zero or less, so the loop below hands out
    // nothing more.
    if (__builtin_add_overflow(floors, units, &floors)) floors = INT64_MAX;
  }
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Indexes are sorted, not the items, so the result keeps the input order that callers pair up by
  // position. The sort must be stable for equal remainders to favour the earlier item.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return remainders[a] > remainders[b]; });
  int64_t leftover = total - floors;  // both non-negative: no overflow
  for (size_t i : order) {
    if (leftover <= 0) break;
    out[i].units += 1;
    --leftover;
  }
  return out;
}

const std::vector<TimelineStep>& launch_timeline_steps() {
  static const std::vector<TimelineStep> steps = {
      {"order_placed", "Order placed", std::nullopt},
      {"fabric_in", "Fabric in", -21},
      {"cutting", "Cutting", -14},
      {"sewing", "Sewing", -10},
      {"finishing", "Finishing", -5},
      {"qc", "QC", -3},
      {"packing", "Packing", -2},
      {"delivery", "Delivery", std::nullopt},
  };
  return steps;
}

Json launch_timeline(std::string_view showroom_date) {
  Json rows = Json::array();
  for (const auto& step : launch_timeline_steps()) {
    Json date = nullptr;
    // "order_placed" and "delivery" both lack an offset, so delivery is told apart by its key. The
    // key is a char pointer, and the string_view makes this compare the text and not the address.
    if (std::string_view(step.key) == "delivery") {
      date = std::string(showroom_date);
    } else if (step.offset_days) {
      if (auto moved = parse_iso_date(showroom_date, *step.offset_days)) date = *moved;
    }
    rows.push_back(Json{{"key", step.key}, {"label", step.label}, {"date", std::move(date)}});
  }
  return rows;
}

std::optional<std::string> social_start_date(std::string_view showroom_date) {
  return parse_iso_date(showroom_date, -14);
}

namespace {

int64_t count_of(const std::map<int64_t, int64_t>& counts, int64_t id) {
  auto it = counts.find(id);
  return it == counts.end() ? 0 : it->second;
}

std::vector<WeightedItem> shares_of(
    const std::vector<std::reference_wrapper<const Category>>& categories) {
  std::vector<WeightedItem> items;
  for (const Category& c : categories) items.push_back(WeightedItem{c.id, c.share_pct});
  return items;
}

}  // namespace

Json category_mix_row(const std::vector<Category>& categories, int64_t parent_id,
                      const std::map<int64_t, int64_t>& styles_per_category) {
  Json subs = Json::array();
  for (const auto& c : categories) {
    // An empty parent never equals an id, so top-level categories drop out here too.
    if (c.parent_id != parent_id || c.archived) continue;
    subs.push_back(Json{{"category", category_to_json(c)},
                        {"styles_count", count_of(styles_per_category, c.id)}});
  }
  return subs;
}

Json compute_season_plan(db::Connection& db, int64_t season_id) {
  auto season = get_season(db, season_id);
  if (!season) throw CoreError::not_found("season", season_id);
  auto categories = list_categories(db);
  auto tops = select_active_top_categories(categories);

  // The allocation has one entry per top category in the same order, and the loop below relies on
  // that when it reads allocation[i] beside tops[i]. A season without a target gives 0 pieces
  // everywhere, while the plan still shows its target as null.
  auto allocation = allocate_exactly(season->unit_target.value_or(0), shares_of(tops));
  double mix_total = 0;
  for (const Category& c : tops) mix_total += c.share_pct;

  auto styles = list_styles_by_season(db, season_id);
  std::map<int64_t, int64_t> per_category;
  for (const auto& s : styles) {
    // A style counts only for the category it names: one filed under a sub-category does not raise
    // its parent's count, and one without a category shows only in styles_total.
    if (s.category_id) ++per_category[*s.category_id];
  }

  Json mix = Json::array();
  int64_t allocated_total = 0;
  for (size_t i = 0; i < tops.size(); ++i) {
    const Category& c = tops[i];
    int64_t pieces = allocation[i].units;
    allocated_total += pieces;
    mix.push_back(Json{{"category", category_to_json(c)},
                       {"pieces", pieces},
                       {"styles_count", count_of(per_category, c.id)},
                       {"subs", category_mix_row(categories, c.id, per_category)}});
  }

  Json plan = Json::object();
  plan["season"] = season_to_json(*season);
  plan["unit_target"] = season->unit_target ? Json(*season->unit_target) : Json(nullptr);
  plan["mix_total_pct"] = mix_total;
  // Shares are doubles, so their sum may miss 100 by a tiny rounding error; the tolerance absorbs
  // that, while a mix of 99.9 still counts as incomplete.
  plan["mix_complete"] = std::fabs(mix_total - 100.0) < 0.001;
  plan["allocated_total"] = allocated_total;
  plan["mix"] = std::move(mix);
  plan["styles_total"] = static_cast<int64_t>(styles.size());
  if (season->showroom_date) {
    plan["timeline"] = launch_timeline(*season->showroom_date);
    auto social = social_start_date(*season->showroom_date);
    plan["social_start_date"] = social ? Json(*social) : Json(nullptr);
  } else {
    plan["timeline"] = Json::array();
    plan["social_start_date"] = nullptr;
  }
  return plan;
}

ApiReply handle_get_planner_plan(CoreState& core, std::string_view raw_query) {
  int64_t season_id = require_season_query(raw_query);
  return ok_reply(Json{{"plan", compute_season_plan(core.db, season_id)}});
}

ApiReply handle_post_planner_normalize(CoreState& core) {
  auto categories = list_categories(core.db);
  auto tops = select_active_top_categories(categories);
  if (tops.empty()) throw CoreError::validation("there are no categories to normalise yet");
  double positive = 0;
  for (const Category& c : tops) positive += std::max(c.share_pct, 0.0);
  // Without a positive share the split would return zeros, and storing those would wipe the mix,
  // so the request is refused before any write.
  if (!(positive > 0)) {
    throw CoreError::validation(
        "give at least one category a share before normalising — the mix is the owner's own "
        "split, built from zero");
  }
  // Three shares of 30 become 34, 33 and 33, the spare point going to the first. A very small
  // share can end at 0: 0.1 beside 99.9 gives 0 and 100. Sub-categories and archived ones keep
  // their shares.
  auto allocation = allocate_exactly(100, shares_of(tops));
  // One transaction, so the mix never stands half rescaled.
  db::Transaction tx(core.db);
  for (const auto& a : allocation) {
    core.db.execute("UPDATE categories SET share_pct = ?1 WHERE id = ?2",
                    static_cast<double>(a.units), a.key);
  }
  tx.commit();
  Json list = Json::array();
  for (const auto& c : list_categories(core.db)) list.push_back(category_to_json(c));
  return ok_reply(Json{{"categories", std::move(list)}});
}

}  // namespace loomaris::seasons
