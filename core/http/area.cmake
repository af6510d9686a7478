# The http area: what it uses, links and shows to the areas above it.
core_area(http LINKS curl-headers)
