// The copy view: one channel's copy of a campaign as every copy route and the
// campaign view show it. Building it first takes over the copy's linked text
// job: a finished job's words become the copy's draft text (its approval
// cleared), a gone job's link is dropped, and a failed or word-less job is only
// reported. A posted copy is the record of what went out: its words are never
// replaced, and a job that ends after the posting just loses its link.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "marketing/records.hpp"

namespace loomaris::marketing {

// The view of the channel's copy (none: the blank draft the pair shows before
// its row exists), after the take-over.
Json marketing_copy_to_json(db::Connection& db, int64_t campaign_id, int64_t style_id,
                            const MarketingChannel& channel, std::optional<MarketingCopy> copy);

// The channel by key and the pair's copy read afresh, then its view.
// Refusal: validation "no marketing channel with key {key}".
Json marketing_copy_view_by_key(db::Connection& db, int64_t campaign_id, int64_t style_id,
                                std::string_view channel_key);

// The same channel by key, for the routes addressed by campaign and key.
MarketingChannel require_marketing_channel_by_key(db::Connection& db, std::string_view key);

// {"copy": view}
Json copy_reply_body(Json view);

}  // namespace loomaris::marketing
