// The details of a pack's working version: the one row of facts that are not
// lists (intent, care, packing, production ratio, quality, compliance,
// labelling, notes to the factory). The writer writes the whole row: what the
// record leaves out is cleared; a request's save leaves alone the fields its
// body does not carry.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "db/sqlite.hpp"
#include "lab/section_records.hpp"
#include "lab/section_rows.hpp"

namespace loomaris::lab {

// Writes the working version's details row, created or written over, with
// every column: none is NULL, except the lists ("[]"), the production ratio
// ("{}") and artwork_none_confirmed (0). Test: a compliance_mode given other
// than export, local, none: "compliance_mode must be one of export, local,
// none". Records "details", "Pack details updated", 1.
void save_details_section(db::Connection& db, int64_t pack_id, const DetailsInput& details);

// The member names a details save carries: its body's, less actor_id.
using DetailsMembers = std::set<std::string, std::less<>>;

// A details save as a request sends it: the fields whose members the body
// carries are written as sent (null clears one), every other field keeps its
// stored value. Two sections show some of the same fields (the origin
// country), and a save of one must not write the other's copy. Otherwise as
// save_details_section.
void save_details_members(db::Connection& db, int64_t pack_id, DetailsInput sent,
                          const DetailsMembers& carried);

// Every field of the row, unchanged, so that saving it rewrites the row as it was.
DetailsInput details_input_from_row(const VersionDetails& row);

}  // namespace loomaris::lab
