// The route table: the one place that knows every area. Each area declares
// the rows it answers under whatever prefixes they have; rows of one prefix
// from several areas are merged into one area of the table, which keeps the
// sign-in rule they all declare (a test checks that they agree). No two rows
// match the same request (a test walks every pair), so the order does not
// matter.
#include <algorithm>

#include "ai/routes.hpp"
#include "api/area_wiring.hpp"
#include "api/router.hpp"
#include "approvals/routes.hpp"
#include "costing/routes.hpp"
#include "dispatch/routes.hpp"
#include "exports/routes.hpp"
#include "lab/routes.hpp"
#include "marketing/routes.hpp"
#include "people/routes.hpp"
#include "production/routes.hpp"
#include "rfq/routes.hpp"
#include "rnd/routes.hpp"
#include "sales/routes.hpp"
#include "seasons/routes.hpp"
#include "social/routes.hpp"
#include "stock/routes.hpp"
#include "vendors/routes.hpp"
#include "workspace/routes.hpp"

namespace loomaris::api {

namespace {

std::vector<RouteArea> gather_declared() {
  // The areas answer each other's upward hooks before the first request can run.
  wire_area_hooks();
  std::vector<RouteArea> all;
  for (auto areas :
       {people::route_areas(), seasons::route_areas(), workspace::route_areas(), ai::route_areas(),
        lab::route_areas(), costing::route_areas(), exports::route_areas(), vendors::route_areas(),
        rfq::route_areas(), dispatch::route_areas(), stock::route_areas(),
        production::route_areas(), sales::route_areas(), marketing::route_areas(),
        social::route_areas(), approvals::route_areas(), rnd::route_areas()}) {
    all.insert(all.end(), areas.begin(), areas.end());
  }
  return all;
}

// One prefix's rows, gathered from every area that declares the prefix.
struct MergedArea {
  std::string_view prefix;
  SignInRule sign_in;
  std::vector<RouteRow> rows;
};

struct MergedTable {
  std::vector<MergedArea> merged;
  std::vector<RouteArea> areas;  // views of `merged`
};

MergedTable merge_by_prefix(std::span<const RouteArea> declared) {
  MergedTable table;
  for (const RouteArea& area : declared) {
    auto same = std::find_if(table.merged.begin(), table.merged.end(),
                             [&](const MergedArea& m) { return m.prefix == area.prefix; });
    if (same == table.merged.end()) {
      table.merged.push_back(MergedArea{area.prefix, area.sign_in, {}});
      same = table.merged.end() - 1;
    }
    same->rows.insert(same->rows.end(), area.rows.begin(), area.rows.end());
  }
  for (const MergedArea& m : table.merged) table.areas.push_back({m.prefix, m.sign_in, m.rows});
  return table;
}

}  // namespace

std::span<const RouteArea> declared_route_areas() {
  static const std::vector<RouteArea> declared = gather_declared();
  return declared;
}

std::span<const RouteArea> route_areas() {
  static const MergedTable table = merge_by_prefix(declared_route_areas());
  return table.areas;
}

}  // namespace loomaris::api
