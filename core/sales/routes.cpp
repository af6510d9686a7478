/*
 * Maps each sales request to its handler through one constant table. A row pairs a method and a
 * path pattern with a small lambda that picks what the handler needs out of the request: the raw
 * query, a path segment or the body. route_areas hands the table out as a single area under one
 * sign-in rule, so a new row falls under that rule too.
 */
#include "sales/routes.hpp"

#include "sales/confirm_order.hpp"
#include "sales/create_order.hpp"
#include "sales/invoice_file.hpp"
#include "sales/order_document.hpp"
#include "sales/order_list.hpp"
#include "sales/order_moves.hpp"
#include "sales/pay_state.hpp"
#include "sales/returns.hpp"
#include "sales/sell_through_request.hpp"

namespace loomaris::sales {

namespace {

using R = RouteRequest;

// Segments count from 0 and {} fills one of them: in sales/orders/{}/confirm, seg(2) is the order
// id. Creating an order uses take_body(), while the other POST rows pass r.body.
constexpr RouteRow kSales[] = {
    {"GET", "sales/orders",
     [](CoreState& c, R& r) { return handle_get_sales_orders(c, r.raw_query); }},
    {"GET", "sales/kpis", [](CoreState& c, R& r) { return handle_get_sales_kpis(c, r.raw_query); }},
    {"POST", "sales/orders",
     [](CoreState& c, R& r) { return handle_post_sales_orders(c, r.take_body()); }},
    {"GET", "sales/orders/{}",
     [](CoreState& c, R& r) { return handle_get_sales_orders_item(c, r.seg(2)); }},
    {"POST", "sales/orders/{}/confirm",
     [](CoreState& c, R& r) { return handle_post_sales_orders_confirm(c, r.seg(2), r.body); }},
    {"POST", "sales/orders/{}/ship",
     [](CoreState& c, R& r) {
       // Ship and deliver share one handler, and this last argument is what tells them apart.
       return handle_post_sales_orders_ship_deliver(c, r.seg(2), r.body, "shipped");
     }},
    {"POST", "sales/orders/{}/deliver",
     [](CoreState& c, R& r) {
       return handle_post_sales_orders_ship_deliver(c, r.seg(2), r.body, "delivered");
     }},
    {"POST", "sales/orders/{}/cancel",
     [](CoreState& c, R& r) { return handle_post_sales_orders_cancel(c, r.seg(2), r.body); }},
    {"POST", "sales/orders/{}/pay",
     [](CoreState& c, R& r) { return handle_post_sales_orders_pay(c, r.seg(2), r.body); }},
    {"POST", "sales/orders/{}/returns",
     [](CoreState& c, R& r) { return handle_post_sales_orders_returns(c, r.seg(2), r.body); }},
    {"GET", "sales/orders/{}/returns",
     [](CoreState& c, R& r) { return handle_get_sales_orders_returns(c, r.seg(2)); }},
    // The invoice file and its row are kept in step by the handler's own transaction.
    {"GET", "sales/orders/{}/invoice",
     [](CoreState& c, R& r) { return handle_get_sales_orders_invoice(c, r.seg(2), r.raw_query); },
     nullptr, GetEffect::Writes, RequestTransaction::Handler},
    {"GET", "sales/sell-through",
     [](CoreState& c, R& r) { return handle_get_sales_sell_through(c, r.raw_query); }},
};

constexpr RouteArea kAreas[] = {
    {"sales", SignInRule::ActorRequired, kSales},
};

}  // namespace

// The span points at a constant with static storage, so it stays valid after the call.
std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::sales
