// The quotation packet's PDF export: before anything is drawn it proves that
// nothing under the packet changed since it was composed (the version is
// frozen, the packet hash recomputed from the version's seal, the packet's
// terms and its stored grid equals the stored one, the snapshot passes the
// export readiness check with its seal); then it draws the packet's pages and
// the frozen pack from the snapshot, and stores the commercial copy as the
// packet's 'rfq_pdf' asset. Images are read only from files inside the
// workspace folder, whatever path a snapshot names.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::exports {

// POST /rfq-packets/{id}/exports/pdf — tech pack edit, actor optional — 400 invalid id, working
// draft, "{packet_no}'s contents do not match its fingerprint — …", blockers, unreadable
// snapshot; 403 actor; 404 user, RFQ packet, tech pack version, tech pack; 500 no workspace
// folder, snapshot text not JSON, io and database errors.
ApiReply handle_post_rfq_packets_exports_pdf(CoreState& core, std::string_view id_segment,
                                             const std::optional<Json>& body);

}  // namespace loomaris::exports
