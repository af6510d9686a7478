// A repair at start of stored POM values left by an earlier quick edit: it
// changed a size's number and kept the old display form beside it, so the
// pack printed the display form and every POM save of the pack was refused
// (the form must read as the number). The display form is what was typed
// last and what the document printed: it stays, and the number becomes the
// one it reads as.
#pragma once

#include "db/sqlite.hpp"

namespace loomaris::lab {

// Finds, in one read, the values of working versions whose display form reads
// (through the one measurement reader) as another number than the value; only
// when there are some, sets each value to that number and reseals the working
// versions concerned. Runs inside the caller's transaction: at start, the
// start rows' own, which never waits for another program's write lock, so a
// busy workspace leaves the repair for a later start.
void repair_pom_display_values(db::Connection& db);

}  // namespace loomaris::lab
