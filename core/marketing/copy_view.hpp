// The copy view: one channel's copy of a campaign as every copy route and the
// campaign view show it. Building it first takes over the copy's linked text
// job (marketing/copy_take_over.hpp).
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
