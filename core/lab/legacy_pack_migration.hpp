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

// The event word for a first-version revision note.
std::string revision_event_for_note(std::string_view note);

}  // namespace loomaris::lab
