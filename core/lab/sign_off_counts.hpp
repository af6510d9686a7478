// How many tech packs still wait for their first approval: the count the
// approvals inbox points at the Lab with.
#pragma once

#include <cstdint>

#include "db/sqlite.hpp"

namespace loomaris::lab {

// Packs none of whose versions (superseded ones included) carries an
// approval with decision 'approved'; a pack without versions counts too.
int64_t count_packs_awaiting_sign_off(db::Connection& db);

}  // namespace loomaris::lab
