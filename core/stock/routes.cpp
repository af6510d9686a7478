/*
 * Maps four method and path patterns to the stock handlers, under one area with the ActorRequired
 * rule; the {} segment reaches its handler as text through seg(1), counted from 0.
 */
#include "stock/routes.hpp"

#include "stock/stock_changes.hpp"
#include "stock/stock_list.hpp"

namespace loomaris::stock {

namespace {

using R = RouteRequest;

constexpr RouteRow kStock[] = {
    {"GET", "stock", [](CoreState& c, R& r) { return handle_get_stock(c, r.raw_query); }},
    {"GET", "stock/{}/movements",
     [](CoreState& c, R& r) { return handle_get_stock_movements(c, r.seg(1)); }},
    {"POST", "stock/grn",
     [](CoreState& c, R& r) { return handle_post_stock_grn(c, r.take_body()); }},
    {"POST", "stock/{}/adjust",
     [](CoreState& c, R& r) { return handle_post_stock_adjust(c, r.seg(1), r.take_body()); }},
};

constexpr RouteArea kAreas[] = {
    {"stock", SignInRule::ActorRequired, kStock},
};

}  // namespace

// The span points at a constant array with static storage, so it stays valid for the whole run.
std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::stock
