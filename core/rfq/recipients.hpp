// The vendors a packet goes to: adding them as recipients, and setting a
// recipient's status by hand. Both answer with the packet view, and both
// check that the view can be built before their first write.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::rfq {

// POST /rfq-packets/{id}/recipients — tech pack edit, actor optional — 400 invalid id, body, no
// vendor id, blacklisted, already a recipient, seal; 403 actor; 404 user, RFQ packet, vendor,
// version; 409 not editable.
ApiReply handle_post_rfq_packets_recipients(CoreState& core, std::string_view id_segment,
                                            const std::optional<Json>& body);

// POST /rfq-recipients/{id}/status — tech pack edit, actor optional — 400 invalid id, body,
// status, seal; 403 actor; 404 user, RFQ recipient, version; 409 an answer for a recipient never
// sent to.
ApiReply handle_post_rfq_recipients_status(CoreState& core, std::string_view id_segment,
                                           const std::optional<Json>& body);

}  // namespace loomaris::rfq
