# The marketing area: what it uses, links and shows to the areas above it.
core_area(marketing USES ai frame lab people sales seasons
  FACE inbox_copies.hpp routes.hpp schema.hpp)
