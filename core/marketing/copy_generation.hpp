// Drafting a copy with the AI engine's Vodururu Zaze: the request gathers the
// fact pack, stores it on the copy, queues a "copy" job on LMR·L1 and links it
// to the copy, without waiting. The words reach the copy when it is next read
// (the copy view's take-over); a new draft or hand-written words replace the
// link, so an older job's words are never taken.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::marketing {

// The instruction sent with the facts, naming the channel.
std::string copy_instruction(std::string_view channel_name);

// POST /marketing/campaigns/{id}/copies/{key}/generate — marketing edit guard — 400 invalid id,
// channel key, negative price; 403; 404 campaign, style; 409 posted.
ApiReply handle_post_marketing_campaigns_copies_generate(CoreState& core,
                                                         std::string_view id_segment,
                                                         std::string_view key,
                                                         const std::optional<Json>& body);

}  // namespace loomaris::marketing
