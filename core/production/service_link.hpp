// Whether an order's recipient rides a job on the maker's service: dispatch
// (above production: it uses production) keeps the job sync rows, and answers
// through this hook, wired by the router layer.
#pragma once

#include <cstdint>

#include "base/upward_hook.hpp"
#include "db/sqlite.hpp"

namespace loomaris::production {

// True when the recipient, by id, has a job sync row.
inline constinit UpwardHook<bool(db::Connection&, int64_t)> recipient_has_service_job{
    "the recipient's service job"};

}  // namespace loomaris::production
