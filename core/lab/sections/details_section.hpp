// The details of a pack's working version: the one row of facts that are not
// lists (intent, care, packing, production ratio, quality, compliance,
// labelling, notes to the factory). A save writes the whole row: what the
// record leaves out is cleared.
#pragma once

#include <cstdint>

#include "db/sqlite.hpp"
#include "lab/section_records.hpp"

namespace loomaris::lab {

// Writes the working version's details row, created or written over, with
// every column: none is NULL, except the lists ("[]"), the production ratio
// ("{}") and artwork_none_confirmed (0). Test: a compliance_mode given other
// than export, local, none: "compliance_mode must be one of export, local,
// none". Records "details", "Pack details updated", 1.
void save_details_section(db::Connection& db, int64_t pack_id, const DetailsInput& details);

}  // namespace loomaris::lab
