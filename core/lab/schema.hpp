// The lab area's tables: tech packs, their versions with the rows of each
// section, approvals, assets and revision log, and the pack list's readiness
// figures. The first-version packs are carried over by the legacy move
// (lab/legacy_pack_migration.hpp) inside the move to version 2.
#pragma once

#include "db/area_schema.hpp"

namespace loomaris::lab {

// The tech pack tables, for the migration runner.
db::AreaSchema area_schema();

}  // namespace loomaris::lab
