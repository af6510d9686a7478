# The imaging area: what it uses, links and shows to the areas above it.
core_area(imaging LINKS PNG::PNG FACE png_decoder.hpp rgb_on_white.hpp)
