// Message templates: short texts staff send again and again, with the
// fill-ins {style}, {price}, {brand} and {date}. Four are seeded once by the
// schema step; users add, edit and delete their own. No template route writes
// an audit row.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::marketing {

// GET /message-templates — no guard — no refusals.
ApiReply handle_get_message_templates(CoreState& core);
// POST /message-templates — marketing edit guard — 400 body, name, text; 403.
ApiReply handle_post_message_templates(CoreState& core, const std::optional<Json>& body);
// PUT /message-templates/{id} — marketing edit guard — 400 invalid id, body, blank name or
// text (both weighed before anything is stored); 403; 404 template.
ApiReply handle_put_message_templates(CoreState& core, std::string_view id_segment,
                                      const std::optional<Json>& body);
// DELETE /message-templates/{id} — marketing edit guard — 400 invalid id; 403; 404 template.
ApiReply handle_delete_message_templates(CoreState& core, std::string_view id_segment,
                                         const std::optional<Json>& body);

}  // namespace loomaris::marketing
