// The season plan: the season's unit target split exactly over the active
// top-level categories by their shares, style counts per category, and the
// launch timeline counted back from the showroom date; and normalising the mix
// to whole percentages that add up to 100.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "seasons/categories.hpp"

namespace loomaris::seasons {

struct WeightedItem {
  int64_t key = 0;
  double weight = 0;
};

struct Allocation {
  int64_t key = 0;
  int64_t units = 0;
  bool operator==(const Allocation&) const = default;
};

// Largest-remainder apportionment: whole units per item, in input order, that
// add up to the total exactly; equal remainders go to the earlier item. A total
// of 0 or less, or no positive weight, gives zeros.
std::vector<Allocation> allocate_exactly(int64_t total, const std::vector<WeightedItem>& items);

struct TimelineStep {
  const char* key;
  const char* label;
  std::optional<int64_t> offset_days;  // from the showroom date
};

// The eight steps of a launch, in order.
const std::vector<TimelineStep>& launch_timeline_steps();

// The timeline rows {key, label, date} for a stored showroom date: "delivery"
// repeats the stored text, "order_placed" has no date, the others are the
// showroom date moved by their offset (null when it does not read as a date).
Json launch_timeline(std::string_view showroom_date);
// The showroom date minus 14 days, or none.
std::optional<std::string> social_start_date(std::string_view showroom_date);

// The sub-category rows of one top-level category: its direct, active children.
Json category_mix_row(const std::vector<Category>& categories, int64_t parent_id,
                      const std::map<int64_t, int64_t>& styles_per_category);

Json compute_season_plan(db::Connection& db, int64_t season_id);

// GET /planner/plan?season= — no guard — 400 season missing or not an id; 404 season.
ApiReply handle_get_planner_plan(CoreState& core, std::string_view raw_query);
// POST /planner/normalize — no guard — 400 no active top-level category, or none with a share.
ApiReply handle_post_planner_normalize(CoreState& core);

}  // namespace loomaris::seasons
