// The claim a program takes on an outbox row before it calls the service for
// it, so that two programs on one workspace never both create a job for one
// recipient. The claim is taken inside the write transaction that reads the
// row as pending, is held across the service calls, and is let go with the
// row's outcome; the claim of a program that no longer runs has expired.
#pragma once

#include <cstdint>

#include "db/sqlite.hpp"
#include "frame/row_claims.hpp"

namespace loomaris::dispatch {

// Inside the caller's write transaction: claims the row for `me` while it is
// pending and no other running program holds it (one conditional update on
// the claim as read). False when the row is not pending or is another's.
bool claim_outbox_row(db::Connection& db, int64_t id, const frame::RowClaimer& me);

// Lets go of `me`'s claim on the row; another's is left as it is.
void release_outbox_claim(db::Connection& db, int64_t id, const frame::RowClaimer& me);

}  // namespace loomaris::dispatch
