# The approvals area: what it uses, links and shows to the areas above it.
core_area(approvals USES costing frame lab marketing production social FACE routes.hpp)
