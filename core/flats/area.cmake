# The flats area: what it uses, links and shows to the areas above it. The
# geometry stands alone; the drawing of a view on a page uses the PDF writer.
core_area(flats USES pdf
  FACE flat_drawing.hpp flat_sketch.hpp flat_view.hpp flats_geometry.hpp mark_placement.hpp
       marks.hpp)
