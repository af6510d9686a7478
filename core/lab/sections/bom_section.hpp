// The bill of materials of a pack's working version: one line per material,
// trim or packaging item, each with its code (line_code, unique in a version),
// group, component, supply, consumption and cost. Three other tables point at
// BOM lines: callout links, the thread line of a construction operation and
// the cost lines of costing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "lab/section_records.hpp"

namespace loomaris::lab {

// The closed lists of a line, in the order the refusals list them.
inline constexpr std::string_view kBomColourModes[] = {"matched_to_body", "per_colourway",
                                                       "fixed_shade", "natural_clear"};
inline constexpr std::string_view kBomApprovalStatuses[] = {"approved", "pending", "custom"};

// Replaces the working version's BOM lines. Tests, per line in list order:
//   1. a blank line_code: "every BOM line needs a line code";
//   2. a line_code repeated from earlier in the list, byte for byte:
//      "duplicate BOM line code {} in one save";
//   3. a blank group_name or component: "BOM line {} needs a group and a
//      component";
//   4. a colour_mode given outside its list: "BOM line {} colour_mode must be
//      one of {}";
//   5. an approval_status outside its list: "BOM line {} approval_status must
//      be one of {}";
//   6. a colourway of another version or none: "colourway {} does not belong
//      to this pack version";
//   7. a vendor that does not exist: not found for "vendor".
// A line saved again under its code keeps its row id, and with it its callout
// links, thread operations and cost lines; the links to a line whose code is
// gone are cleared (a cost line keeps its bom_line_code). Records "bom",
// "BOM updated", the number saved.
void save_bom_section(db::Connection& db, int64_t pack_id, const std::vector<BomLineInput>& lines);

}  // namespace loomaris::lab
