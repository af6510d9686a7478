// The main fabric of a bill of materials: the lines grouped "main fabric",
// those eleven characters in any mix of ASCII letter case (no trimming, so
// "main fabric lining" or a trailing space is another group).
#pragma once

#include <string_view>
#include <vector>

#include "lab/section_rows.hpp"

namespace loomaris::lab {

bool is_main_fabric_group(std::string_view group_name);

// The first main-fabric line of lines in their stored order (sort_order, then
// id, as the version's readers give them), or none.
const BomLine* find_main_fabric_bom_line(const std::vector<BomLine>& lines);

}  // namespace loomaris::lab
