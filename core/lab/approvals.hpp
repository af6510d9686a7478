// Approving a pack for sample or for bulk, and downloading it as a PDF: both
// seal the working version by force. An approval records who approved what on
// the version it then freezes, moves the status forward when it is behind and
// leaves the pack locked. A download finds or makes a frozen version and hands
// it to the technical-pack PDF export, leaving the lock as it found it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::lab {

// The user's approved rows for the stage on the version.
int64_t count_actor_approvals(db::Connection& db, int64_t version_id, std::string_view stage,
                              int64_t user_id);

// POST /tech-packs/{id}/approve — approve guard — 400 invalid id or `for`; 404 tech pack.
ApiReply handle_post_tech_packs_approve(CoreState& core, std::string_view id_segment,
                                        const std::optional<Json>& body);

// POST /tech-packs/{id}/download — edit guard — 400 invalid id; 404 tech pack; the export's own
// refusals.
ApiReply handle_post_tech_packs_download(CoreState& core, std::string_view id_segment,
                                         std::optional<Json> body);

}  // namespace loomaris::lab
