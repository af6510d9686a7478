# The exports area: what it uses, links and shows to the areas above it.
core_area(exports USES costing frame lab pdf people rfq seasons FACE routes.hpp workspace_files.hpp)
