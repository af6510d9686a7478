// The fact pack of a copy's AI draft: the only facts the engine may state —
// the style's code, name and price (or "◆" when it has none yet), the main
// fabric of the style's tech pack, the season's showroom date, the campaign's
// note and the channel with its character limit. A price is never guessed.
#pragma once

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "marketing/records.hpp"

namespace loomaris::marketing {

// {channel {char_limit, key, name}, extra_info, fabric {component, composition, gsm} or null,
// price_display, price_minor, price_missing, showroom_date, style_code, style_id, style_name}.
// Refusals: not found for "style"; validation "style {code} carries a negative price on its
// Style record".
Json build_copy_fact_pack(db::Connection& db, const MarketingCampaign& campaign,
                          const MarketingChannel& channel);

}  // namespace loomaris::marketing
