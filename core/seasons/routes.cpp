#include "seasons/routes.hpp"

#include "seasons/categories.hpp"
#include "seasons/range_plan.hpp"
#include "seasons/season_close.hpp"
#include "seasons/seasons.hpp"
#include "seasons/size_charts.hpp"
#include "seasons/studio_board.hpp"
#include "seasons/styles.hpp"

namespace loomaris::seasons {

std::optional<api::ApiReply> route_seasons(api::CoreState& core, api::Route& r) {
  if (r.segments.empty()) return std::nullopt;
  const std::string_view area = r.seg(0);

  if (area == "seasons") {
    if (r.is("GET", {"seasons"})) return handle_get_seasons(core);
    if (r.is("POST", {"seasons"})) return handle_post_seasons(core, r.take_body());
    if (r.is("PUT", {"seasons", "{}"})) return handle_put_seasons(core, r.seg(1), r.take_body());
    if (r.is("POST", {"seasons", "{}", "close"})) return handle_post_seasons_close(core, r.seg(1));
  } else if (area == "styles") {
    if (r.is("GET", {"styles"})) return handle_get_styles(core, r.raw_query);
    if (r.is("POST", {"styles"})) return handle_post_styles(core, r.take_body());
    if (r.is("GET", {"styles", "{}"})) return handle_get_styles_item(core, r.seg(1));
  } else if (area == "categories") {
    if (r.is("GET", {"categories"})) return handle_get_categories(core);
    if (r.is("POST", {"categories"})) return handle_post_categories(core, r.take_body());
    if (r.is("GET", {"categories", "{}"})) return handle_get_categories_item(core, r.seg(1));
    if (r.is("PUT", {"categories", "{}"})) {
      return handle_put_categories(core, r.seg(1), r.take_body());
    }
    if (r.is("POST", {"categories", "{}", "archive"})) {
      return handle_post_categories_archive(core, r.seg(1));
    }
  } else if (area == "planner") {
    if (r.is("POST", {"planner", "normalize"})) return handle_post_planner_normalize(core);
    if (r.is("GET", {"planner", "plan"})) return handle_get_planner_plan(core, r.raw_query);
  } else if (area == "size-charts") {
    if (r.is("GET", {"size-charts"})) return handle_get_size_charts(core, r.raw_query);
    if (r.is("POST", {"size-charts"})) return handle_post_size_charts(core, r.take_body());
    if (r.is("GET", {"size-charts", "{}"})) return handle_get_size_charts_item(core, r.seg(1));
    if (r.is("PUT", {"size-charts", "{}"})) {
      return handle_put_size_charts(core, r.seg(1), r.take_body());
    }
  } else if (area == "studio") {
    if (r.is("GET", {"studio", "board"})) return handle_get_studio_board(core, r.raw_query);
    if (r.is("POST", {"studio", "board"})) return handle_post_studio_board(core, r.take_body());
    if (r.is("DELETE", {"studio", "board", "{}"})) {
      return handle_delete_studio_board(core, r.seg(2));
    }
  }
  return std::nullopt;
}

}  // namespace loomaris::seasons
