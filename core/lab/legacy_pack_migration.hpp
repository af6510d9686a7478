// Carrying first-version tech packs (one JSON document per pack in
// tech_packs.pack_json) over into a first numbered version with child rows and
// a sealed snapshot. Runs inside the caller's transaction; it neither begins
// nor commits one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"

namespace loomaris::lab {

void migrate_legacy_tech_packs(db::Connection& db);

// Spreadsheet-style column letters for n >= 1: 1 A, 26 Z, 27 AA, 703 AAA.
std::string letter_code(int64_t n);

// The event word for a first-version revision note.
std::string revision_event_for_note(std::string_view note);

}  // namespace loomaris::lab
