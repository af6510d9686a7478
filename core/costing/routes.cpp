/*
 * Maps the costing requests to their handlers. Each row joins a method and a path pattern to a
 * small function that picks the path segment and, for PUT and POST, the body, and passes them on
 * with the core state. The rows are grouped into areas by their first path segment, and each area
 * carries the sign-in rule for its rows.
 */
#include "costing/routes.hpp"

#include "costing/cost_summary.hpp"
#include "costing/sheet_editing.hpp"
#include "costing/sheet_requests.hpp"
#include "costing/sign_off.hpp"

namespace loomaris::costing {

namespace {

using R = RouteRequest;

// Segments count from 0: in cost-sheets/7/approve, seg(1) is "7", still text that the handler has
// to parse.
constexpr RouteRow kCostSheets[] = {
    {"GET", "cost-sheets/{}",
     [](CoreState& c, R& r) { return handle_get_cost_sheets(c, r.seg(1)); }},
    {"PUT", "cost-sheets/{}",
     [](CoreState& c, R& r) { return handle_put_cost_sheets(c, r.seg(1), r.take_body()); }},
    {"POST", "cost-sheets/{}/calculate",
     [](CoreState& c, R& r) {
       return handle_post_cost_sheets_calculate(c, r.seg(1), r.take_body());
     }},
    {"POST", "cost-sheets/{}/approve",
     [](CoreState& c, R& r) {
       return handle_post_cost_sheets_approve(c, r.seg(1), r.take_body());
     }},
};

// A style's cost sheets and its cost summary.
constexpr RouteRow kStyles[] = {
    {"GET", "styles/{}/cost-sheets",
     [](CoreState& c, R& r) { return handle_get_styles_cost_sheets(c, r.seg(1)); }},
    {"POST", "styles/{}/cost-sheets",
     [](CoreState& c, R& r) { return handle_post_styles_cost_sheets(c, r.seg(1), r.take_body()); }},
    {"GET", "styles/{}/cost-summary",
     [](CoreState& c, R& r) { return handle_get_styles_cost_summary(c, r.seg(1)); }},
};

constexpr RouteArea kAreas[] = {
    {"cost-sheets", SignInRule::ActorRequired, kCostSheets},
    {"styles", SignInRule::ActorRequired, kStyles},
};

}  // namespace

// The span refers to a constant table with static lifetime, so callers may keep it.
std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::costing
