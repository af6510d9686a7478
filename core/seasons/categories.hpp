// The category tree with each category's share of the season mix. Categories
// are archived, never deleted.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::seasons {

struct Category {
  int64_t id = 0;
  std::string name;
  std::optional<int64_t> parent_id;
  double share_pct = 0;
  bool archived = false;
};

inline constexpr const char* kCategoryColumns = "id, name, parent_id, share_pct, archived";

Category map_categories_row(const db::Statement& row);
std::optional<Category> get_category(db::Connection& db, int64_t id);
// All categories, archived ones included, ascending id.
std::vector<Category> list_categories(db::Connection& db);
// The members without a parent that are not archived, in list order.
std::vector<std::reference_wrapper<const Category>> select_active_top_categories(
    const std::vector<Category>& categories);
Json category_to_json(const Category& category);

// GET /categories — no guard — no refusals.
ApiReply handle_get_categories(CoreState& core);
// POST /categories — no guard — 400 body, name; 404 parent category.
ApiReply handle_post_categories(CoreState& core, const std::optional<Json>& body);
// GET /categories/{id} — no guard — 400 invalid id; 404 category.
ApiReply handle_get_categories_item(CoreState& core, std::string_view id_segment);
// PUT /categories/{id} — no guard — 400 invalid id, body, name, share_pct; 404 category.
ApiReply handle_put_categories(CoreState& core, std::string_view id_segment,
                               const std::optional<Json>& body);
// POST /categories/{id}/archive — no guard — 400 invalid id; 404 category.
ApiReply handle_post_categories_archive(CoreState& core, std::string_view id_segment);

}  // namespace loomaris::seasons
