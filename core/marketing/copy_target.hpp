// The campaign and channel a copy route names by campaign id and channel key,
// read in the order every such route reads them.
#pragma once

#include <cstdint>
#include <string_view>

#include "db/sqlite.hpp"
#include "marketing/records.hpp"

namespace loomaris::marketing {

struct CopyTarget {
  MarketingCampaign campaign;
  MarketingChannel channel;
};

// Refusals: not found for "marketing campaign"; validation "no marketing
// channel with key {key}" (the key compared exactly).
CopyTarget load_copy_target(db::Connection& db, int64_t campaign_id, std::string_view key);

// The pair's existing copy. Refusal: not found for "marketing copy" with the
// campaign's id (approve and mark-posted never create a copy).
MarketingCopy require_existing_copy(db::Connection& db, const CopyTarget& target);

// The reply of every copy route: {"copy": view}, the copy read afresh.
Json copy_reply(db::Connection& db, const CopyTarget& target);

}  // namespace loomaris::marketing
