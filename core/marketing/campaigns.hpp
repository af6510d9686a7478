// Campaigns: one style's launch in the style's own season, with a name, a
// note for the copywriters and a checklist of launch tasks. Campaigns are
// never deleted.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::marketing {

// GET /marketing/campaigns — no guard — 400 season_id query.
ApiReply handle_get_marketing_campaigns(CoreState& core, std::string_view raw_query);
// POST /marketing/campaigns — marketing edit guard — 400 body, season_id, style_id, style of
// another season; 403; 404 season, style.
ApiReply handle_post_marketing_campaigns(CoreState& core, const std::optional<Json>& body);
// GET /marketing/campaigns/{id} — no guard — 400 invalid id; 404 "no marketing campaign {id}".
ApiReply handle_get_marketing_campaigns_item(CoreState& core, std::string_view id_segment);
// PUT /marketing/campaigns/{id} — marketing edit guard — 400 invalid id, body, name, checklist;
// 403; 404 campaign.
ApiReply handle_put_marketing_campaigns(CoreState& core, std::string_view id_segment,
                                        const std::optional<Json>& body);

}  // namespace loomaris::marketing
