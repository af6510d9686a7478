# The production area: what it uses, links and shows to the areas above it.
core_area(production USES costing frame lab people rfq seasons stock vendors
  FACE order_status.hpp qc_count.hpp records.hpp routes.hpp schema.hpp service_link.hpp)
