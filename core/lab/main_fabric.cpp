/*
 * Picks the main fabric line out of a bill of materials by its group name alone.
 */
#include "lab/main_fabric.hpp"

#include "text/unicode.hpp"

namespace loomaris::lab {

bool is_main_fabric_group(std::string_view group_name) {
  return text::ascii_iequals(group_name, "main fabric");
}

const BomLine* find_main_fabric_bom_line(const std::vector<BomLine>& lines) {
  for (const BomLine& line : lines) {
    // Points into the caller's vector, so it must not outlive or survive a reallocation of it.
    if (is_main_fabric_group(line.group_name)) return &line;
  }
  return nullptr;
}

}  // namespace loomaris::lab
