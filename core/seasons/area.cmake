# The seasons area: what it uses, links and shows to the areas above it.
core_area(seasons USES frame people
  FACE archived_packs.hpp board_files.hpp categories.hpp routes.hpp schema.hpp seasons.hpp size_charts.hpp styles.hpp)
