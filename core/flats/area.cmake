# The flats area: what it uses, links and shows to the areas above it.
core_area(flats FACE flat_sketch.hpp flat_view.hpp flats_geometry.hpp)
