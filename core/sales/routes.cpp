#include "sales/routes.hpp"

#include "sales/create_order.hpp"
#include "sales/order_document.hpp"
#include "sales/order_list.hpp"

namespace loomaris::sales {

namespace {

using R = RouteRequest;

constexpr RouteRow kSales[] = {
    {"GET", "sales/orders",
     [](CoreState& c, R& r) { return handle_get_sales_orders(c, r.raw_query); }},
    {"GET", "sales/kpis", [](CoreState& c, R& r) { return handle_get_sales_kpis(c, r.raw_query); }},
    {"POST", "sales/orders",
     [](CoreState& c, R& r) { return handle_post_sales_orders(c, r.take_body()); }},
    {"GET", "sales/orders/{}",
     [](CoreState& c, R& r) { return handle_get_sales_orders_item(c, r.seg(2)); }},
};

constexpr RouteArea kAreas[] = {
    {"sales", SignInRule::ActorRequired, kSales},
};

}  // namespace

std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::sales
