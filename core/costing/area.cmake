# The costing area: what it uses, links and shows to the areas above it.
core_area(costing USES frame lab people seasons
  FACE bom_line_release.hpp cost_records.hpp draft_count.hpp routes.hpp schema.hpp)
