// Channels: five built in (seeded by the schema step, never removed) and the
// custom ones users add, keyed "custom-{id}". Adding and deleting each run in
// one transaction, so a failure leaves no half-made channel (a placeholder key
// under the UNIQUE index would block every later add) and no channel whose
// copies are already gone.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::marketing {

// GET /marketing/channels — no guard — no refusals.
ApiReply handle_get_marketing_channels(CoreState& core);
// POST /marketing/channels — marketing edit guard — 400 body, name; 403 switched off, denied.
ApiReply handle_post_marketing_channels(CoreState& core, const std::optional<Json>& body);
// DELETE /marketing/channels/{id} — marketing edit guard — 400 invalid id, seeded channel; 403;
// 404 channel.
ApiReply handle_delete_marketing_channels(CoreState& core, std::string_view id_segment,
                                          const std::optional<Json>& body);

}  // namespace loomaris::marketing
