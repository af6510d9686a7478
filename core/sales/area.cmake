# The sales area: what it uses, links and shows to the areas above it.
core_area(sales USES frame pdf people seasons stock
  FACE routes.hpp sale_price.hpp schema.hpp sell_through.hpp)
