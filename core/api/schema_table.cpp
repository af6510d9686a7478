// An area with tables adds its area_schema() here, in the order of
// core/areas.cmake; the areas without tables are left out.
#include "api/schema_table.hpp"

#include "ai/schema.hpp"
#include "costing/schema.hpp"
#include "dispatch/schema.hpp"
#include "frame/schema.hpp"
#include "lab/schema.hpp"
#include "marketing/schema.hpp"
#include "people/schema.hpp"
#include "production/schema.hpp"
#include "rfq/schema.hpp"
#include "rnd/schema.hpp"
#include "sales/schema.hpp"
#include "seasons/schema.hpp"
#include "social/schema.hpp"
#include "stock/schema.hpp"
#include "vendors/schema.hpp"

namespace loomaris::api {

std::span<const db::AreaSchema> schema_areas() {
  static const db::AreaSchema areas[] = {
      frame::area_schema(),      people::area_schema(),    seasons::area_schema(),
      vendors::area_schema(),    ai::area_schema(),        lab::area_schema(),
      costing::area_schema(),    rfq::area_schema(),       stock::area_schema(),
      production::area_schema(), dispatch::area_schema(),  sales::area_schema(),
      rnd::area_schema(),        marketing::area_schema(), social::area_schema(),
  };
  return areas;
}

}  // namespace loomaris::api
