# The rnd area: what it uses, links and shows to the areas above it.
core_area(rnd USES ai costing frame lab people sales seasons stock FACE routes.hpp)
