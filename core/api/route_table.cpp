// The route table: the one place that knows every area. No two rows match the
// same request (a test walks every pair), so the order does not matter.
#include "ai/routes.hpp"
#include "api/router.hpp"
#include "costing/routes.hpp"
#include "dispatch/routes.hpp"
#include "exports/routes.hpp"
#include "lab/routes.hpp"
#include "people/routes.hpp"
#include "rfq/routes.hpp"
#include "seasons/routes.hpp"
#include "vendors/routes.hpp"
#include "workspace/routes.hpp"

namespace loomaris::api {

namespace {

std::vector<RouteArea> gather() {
  std::vector<RouteArea> all;
  for (auto areas : {people::route_areas(), seasons::route_areas(), workspace::route_areas(),
                     ai::route_areas(), lab::route_areas(), costing::route_areas(),
                     exports::route_areas(), vendors::route_areas()}) {
    all.insert(all.end(), areas.begin(), areas.end());
  }
  // Quotation packets and their dispatch.
  for (auto areas : {rfq::route_areas(), dispatch::route_areas()}) {
    all.insert(all.end(), areas.begin(), areas.end());
  }
  return all;
}

}  // namespace

std::span<const RouteArea> route_areas() {
  static const std::vector<RouteArea> areas = gather();
  return areas;
}

}  // namespace loomaris::api
