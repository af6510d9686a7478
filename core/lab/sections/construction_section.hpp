// The construction section of a pack's working version: the ordered sewing
// operations, each numbered (op_no, unique in a version) and described, with
// its stitch, seam allowance, thread line of the BOM, machine and finish.
// Callouts may point at an operation.
#pragma once

#include <cstdint>
#include <vector>

#include "db/sqlite.hpp"
#include "lab/section_records.hpp"

namespace loomaris::lab {

// Passes when the BOM line is a line of that version; otherwise Validation
// "BOM line {} does not belong to this pack version".
void check_version_bom_line(db::Connection& db, int64_t version_id, int64_t bom_line_id);

// Replaces the working version's construction operations. Tests, per
// operation in list order: a blank operation ("construction operation {op_no}
// needs a description"), an op_no repeated from earlier in the list
// ("duplicate construction operation number {} in one save"), the thread line
// (check_version_bom_line). A callout keeps its operation when that op_no is
// saved again and loses it when it is not. Records "construction",
// "Construction updated", the number saved.
void save_construction_section(db::Connection& db, int64_t pack_id,
                               const std::vector<ConstructionOpInput>& operations);

}  // namespace loomaris::lab
