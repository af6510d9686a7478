// The campaign view: the campaign with its style, season and dates, one copy
// view per channel (in channel order, blank drafts where no row exists yet)
// and the posting plan. Building it takes over finished text jobs into their
// copies, as every copy view does; it never creates a copy row.
#pragma once

#include <cstdint>
#include <optional>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"

namespace loomaris::marketing {

// None when there is no such campaign.
std::optional<Json> marketing_campaign_to_json(db::Connection& db, int64_t campaign_id);

// The view with `status`; refusal 404 "no marketing campaign {id}" when there is none.
ApiReply reply_campaign_view(db::Connection& db, int64_t campaign_id, uint16_t status);

}  // namespace loomaris::marketing
