/*
 * Maps the HTTP methods and paths of this area to their handlers. Each row holds a method, a path
 * pattern and a small lambda that picks what its handler needs from the request: a path segment,
 * the raw query or the body. The rows are grouped into one table per first path segment, and the
 * area table joins each group with its sign-in rule, which asks for an actor throughout. The
 * router gets the whole set through a single function.
 */
#include "seasons/routes.hpp"

#include "seasons/categories.hpp"
#include "seasons/range_plan.hpp"
#include "seasons/season_close.hpp"
#include "seasons/seasons.hpp"
#include "seasons/size_charts.hpp"
#include "seasons/studio_board.hpp"
#include "seasons/styles.hpp"

namespace loomaris::seasons {

namespace {

using R = RouteRequest;

// Segments count from 0, so in "seasons/{}" the id is seg(1), and the literal "close" after it is
// seg(2). The lambdas capture nothing, which lets them stand in a constexpr table; whatever a
// handler needs has to come in through the two parameters.
constexpr RouteRow kSeasons[] = {
    {"GET", "seasons", [](CoreState& c, R&) { return handle_get_seasons(c); }},
    {"POST", "seasons", [](CoreState& c, R& r) { return handle_post_seasons(c, r.take_body()); }},
    {"PUT", "seasons/{}",
     [](CoreState& c, R& r) { return handle_put_seasons(c, r.seg(1), r.take_body()); }},
    {"POST", "seasons/{}/close",
     [](CoreState& c, R& r) { return handle_post_seasons_close(c, r.seg(1)); }},
};

constexpr RouteRow kStyles[] = {
    {"GET", "styles", [](CoreState& c, R& r) { return handle_get_styles(c, r.raw_query); }},
    {"POST", "styles", [](CoreState& c, R& r) { return handle_post_styles(c, r.take_body()); }},
    {"GET", "styles/{}", [](CoreState& c, R& r) { return handle_get_styles_item(c, r.seg(1)); }},
};

constexpr RouteRow kCategories[] = {
    {"GET", "categories", [](CoreState& c, R&) { return handle_get_categories(c); }},
    {"POST", "categories",
     [](CoreState& c, R& r) { return handle_post_categories(c, r.take_body()); }},
    {"GET", "categories/{}",
     [](CoreState& c, R& r) { return handle_get_categories_item(c, r.seg(1)); }},
    {"PUT", "categories/{}",
     [](CoreState& c, R& r) { return handle_put_categories(c, r.seg(1), r.take_body()); }},
    {"POST", "categories/{}/archive",
     [](CoreState& c, R& r) { return handle_post_categories_archive(c, r.seg(1)); }},
};

constexpr RouteRow kPlanner[] = {
    {"POST", "planner/normalize",
     [](CoreState& c, R&) { return handle_post_planner_normalize(c); }},
    {"GET", "planner/plan",
     [](CoreState& c, R& r) { return handle_get_planner_plan(c, r.raw_query); }},
};

constexpr RouteRow kSizeCharts[] = {
    {"GET", "size-charts",
     [](CoreState& c, R& r) { return handle_get_size_charts(c, r.raw_query); }},
    {"POST", "size-charts",
     [](CoreState& c, R& r) { return handle_post_size_charts(c, r.take_body()); }},
    {"GET", "size-charts/{}",
     [](CoreState& c, R& r) { return handle_get_size_charts_item(c, r.seg(1)); }},
    {"PUT", "size-charts/{}",
     [](CoreState& c, R& r) { return handle_put_size_charts(c, r.seg(1), r.take_body()); }},
};

// The id sits one segment deeper here, after "studio" and "board", hence seg(2). Row fields are
// given by position, so the two values ahead of RequestTransaction::Handler must be written out to
// reach it; the read row leaves them all to their defaults.
constexpr RouteRow kStudio[] = {
    {"GET", "studio/board",
     [](CoreState& c, R& r) { return handle_get_studio_board(c, r.raw_query); }},
    // A board file and its row are kept in step across the commit by the
    // handler's own transactions.
    {"POST", "studio/board",
     [](CoreState& c, R& r) { return handle_post_studio_board(c, r.take_body()); }, nullptr,
     GetEffect::ReadsOnly, RequestTransaction::Handler},
    {"DELETE", "studio/board/{}",
     [](CoreState& c, R& r) { return handle_delete_studio_board(c, r.seg(2)); }, nullptr,
     GetEffect::ReadsOnly, RequestTransaction::Handler},
};

// A new table of rows takes effect only once it is listed here, under the first segment that its
// patterns share.
constexpr RouteArea kAreas[] = {
    {"seasons", SignInRule::ActorRequired, kSeasons},
    {"styles", SignInRule::ActorRequired, kStyles},
    {"categories", SignInRule::ActorRequired, kCategories},
    {"planner", SignInRule::ActorRequired, kPlanner},
    {"size-charts", SignInRule::ActorRequired, kSizeCharts},
    {"studio", SignInRule::ActorRequired, kStudio},
};

}  // namespace

// The span points at a constant with static lifetime, so callers may keep it for as long as the
// program runs.
std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::seasons
