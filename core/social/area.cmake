# The social area: what it uses, links and shows to the areas above it.
core_area(social USES ai frame lab people FACE inbox_posts.hpp routes.hpp schema.hpp)
