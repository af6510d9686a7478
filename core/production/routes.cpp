/*
 * Maps the HTTP requests under production to their handlers. Each row gives a method, a path
 * pattern and a small function that passes on the query, the path segment or the body its handler
 * needs. The rows form one area with one sign-in rule, which route_areas hands out.
 */
#include "production/routes.hpp"

#include "production/order_updates.hpp"
#include "production/order_views.hpp"
#include "production/placing.hpp"
#include "production/quality_checks.hpp"
#include "production/receipt_view.hpp"
#include "production/transition.hpp"
#include "production/version_move.hpp"

namespace loomaris::production {

namespace {

using R = RouteRequest;

// Segments count from 0, so the {} after production/orders is segment 2: production/orders/17/qc
// gives "17". It is passed on as text, and parsing it is left to the handler.
constexpr RouteRow kProduction[] = {
    {"GET", "production/orders",
     [](CoreState& c, R& r) { return handle_get_production_orders(c, r.raw_query); }},
    {"POST", "production/orders",
     [](CoreState& c, R& r) { return handle_post_production_orders(c, r.take_body()); }},
    {"GET", "production/orders/{}",
     [](CoreState& c, R& r) { return handle_get_production_orders_item(c, r.seg(2)); }},
    {"POST", "production/orders/{}/transition",
     [](CoreState& c, R& r) {
       return handle_post_production_orders_transition(c, r.seg(2), r.take_body());
     }},
    {"POST", "production/orders/{}/quantities",
     [](CoreState& c, R& r) {
       return handle_post_production_orders_quantities(c, r.seg(2), r.take_body());
     }},
    {"POST", "production/orders/{}/milestones",
     [](CoreState& c, R& r) {
       return handle_post_production_orders_milestones(c, r.seg(2), r.take_body());
     }},
    {"POST", "production/orders/{}/qc",
     [](CoreState& c, R& r) {
       return handle_post_production_orders_qc(c, r.seg(2), r.take_body());
     }},
    {"POST", "production/orders/{}/version",
     [](CoreState& c, R& r) {
       return handle_post_production_orders_version(c, r.seg(2), r.take_body());
     }},
    {"GET", "production/orders/{}/receipt",
     [](CoreState& c, R& r) { return handle_get_production_orders_receipt(c, r.seg(2)); }},
};

// The sign-in rule is set for the whole table, so a route added there comes under it too.
constexpr RouteArea kAreas[] = {
    {"production", SignInRule::ActorRequired, kProduction},
};

}  // namespace

// The span points at a constant with static storage, so it stays valid for the whole run.
std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::production
