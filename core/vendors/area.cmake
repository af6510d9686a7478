# The vendors area: what it uses, links and shows to the areas above it.
core_area(vendors USES frame people service
  FACE quality_events.hpp routes.hpp schema.hpp vendors.hpp)
