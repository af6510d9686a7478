// The status of a pack, which only moves forward, and its lock, a hard gate
// for every writer of content, the header edit, the status change and the
// freeze. Each operation writes its change, then (for a status move) the
// refreshed snapshot, then one revision, all in one transaction, so the
// revision carries the seal after the change and a failure leaves nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "people/user.hpp"

namespace loomaris::lab {

// Draft 0, Issued for Proto 1, PP Approved 2, Approved for Bulk 3; none for
// any other text (exact comparison).
std::optional<int> pack_status_position(std::string_view title);
// The position a stored status counts as: an unknown title is Draft's.
int stored_status_position(std::string_view title);

// Moves the status forward. Not found for "tech pack"; locked for "tech
// pack"; "status must be one of Draft, Issued for Proto, PP Approved,
// Approved for Bulk, got \"…\"" (validation); "{old} -> {new} (lifecycle moves
// forward only)" (invalid transition).
void set_tech_pack_status(db::Connection& db, int64_t pack_id, std::string_view new_status);
// Sets or clears the lock, whatever it was; locking stamps the working
// version's first lock time. Not found for "tech pack".
void lock_tech_pack(db::Connection& db, int64_t pack_id);
void unlock_tech_pack(db::Connection& db, int64_t pack_id);

// POST /tech-packs/{id}/status — approve guard — 400 invalid id, body, status; 404 tech pack; 409
// locked or backward.
ApiReply handle_post_tech_packs_status(CoreState& core, std::string_view id_segment,
                                       const std::optional<Json>& body);
// POST /tech-packs/{id}/lock — approve guard — 400 invalid id; 404 tech pack.
ApiReply handle_post_tech_packs_lock(CoreState& core, std::string_view id_segment,
                                     const std::optional<Json>& body);
// POST /tech-packs/{id}/unlock — approve guard — 400 invalid id; 404 tech pack.
ApiReply handle_post_tech_packs_unlock(CoreState& core, std::string_view id_segment,
                                       const std::optional<Json>& body);

}  // namespace loomaris::lab
