# The stock area: what it uses, links and shows to the areas above it.
core_area(stock USES frame people seasons
  FACE items.hpp movements.hpp receipts.hpp routes.hpp schema.hpp style_stock_counts.hpp)
