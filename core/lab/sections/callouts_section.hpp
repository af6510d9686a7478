// The callouts of a pack's working version: the numbered markers on the flat
// sketches and detail images, each with its code (unique in a version), view,
// feature, image, construction operation, position, note and the BOM lines it
// concerns. Starter callouts are written by the starter content, not here.
#pragma once

#include <cstdint>
#include <vector>

#include "db/sqlite.hpp"
#include "lab/section_records.hpp"

namespace loomaris::lab {

// Replaces the working version's callouts and their BOM line links. Tests,
// per callout in list order, on the rows as the other sections last saved them:
//   1. a blank code: "every callout needs a code";
//   2. a code repeated from earlier in the list, byte for byte: "duplicate
//      callout code {} in one save";
//   3. a view other than front, back, detail: "callout {} view must be front,
//      back or detail";
//   4. a blank feature: "callout {} needs a feature description";
//   5. the image: not found for "asset";
//   6. the operation, when given, of another version or none: "construction
//      operation {} does not belong to this pack version";
//   7. each BOM line in list order: check_version_bom_line, then a line named
//      twice: "callout {} names BOM line {} twice".
// Records "callouts", "Callouts updated", the number saved.
void save_callouts_section(db::Connection& db, int64_t pack_id,
                           const std::vector<CalloutInput>& callouts);

}  // namespace loomaris::lab
