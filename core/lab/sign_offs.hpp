// Approving a pack for sample or for bulk, and the copy frozen for a
// download: both seal the working version by force. An approval records who
// approved what on the version it then freezes, moves the status forward when
// it is behind and leaves the pack locked. A download copy is found or made
// and the lock left as it was found.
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
int64_t count_actor_sign_offs(db::Connection& db, int64_t version_id, std::string_view stage,
                              int64_t user_id);

// POST /tech-packs/{id}/approve — approve guard — 400 invalid id or `for`; 404 tech pack.
ApiReply handle_post_tech_packs_approve(CoreState& core, std::string_view id_segment,
                                        const std::optional<Json>& body);

// The frozen version a download exports, after the starter backfill: an
// unlocked pack's working version frozen now ("Download copy", readiness not
// asked); a locked pack's last frozen version, or, when it has none, its
// working version frozen with the lock lifted for the freeze and put back.
// Opens no transaction around the freeze: the caller's holds it together with
// what it does with the copy. Not found for "tech pack".
int64_t freeze_download_copy(db::Connection& db, int64_t pack_id);

}  // namespace loomaris::lab
