// The vendor directory sync: the maker's service keeps the directory of
// approved vendors; every vendor it lists is written here as a service vendor
// in stage 'approved' (matched on its service id, created when new), and every
// service vendor it no longer lists is set 'unlisted', which takes it off the
// vendor list and out of dispatch. Local vendors are never touched; quality
// history, the blacklist flag and the creation time stay as they are.
//
// The directory is fetched with the core lock let go; everything it writes is
// worked out afresh once the lock is taken again, in one transaction.
#pragma once

#include <vector>

#include "base/api_reply.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "service/wire_records.hpp"

namespace loomaris::vendors {

struct DirectorySyncCounts {
  int64_t synced = 0;    // directory entries written
  int64_t unlisted = 0;  // service vendors this run set 'unlisted'
};

// Writes the directory into the vendors table with `synced_at` as the time of
// the run. Throws the database error; the caller's transaction decides.
DirectorySyncCounts apply_vendor_directory(db::Connection& db,
                                           const std::vector<service::DirectoryVendor>& directory,
                                           const std::string& synced_at);

// POST /vendors/sync — no guard — 503 no service connection; the service's failures.
ApiReply handle_post_vendors_sync(SharedCore& shared);

}  // namespace loomaris::vendors
