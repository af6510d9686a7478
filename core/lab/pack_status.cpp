/*
 * Changes a pack's status or its lock and leaves a revision for each change. The handlers share
 * one path: parse the id, run the approve guard, make the change, then answer with the pack read
 * again. Both ways to change the status meet in move_status, with or without an approver, and both
 * lock calls meet in set_lock. The pack and the requested title are checked before the transaction
 * opens, so a refusal there has written nothing.
 */
#include "lab/pack_status.hpp"

#include <array>

#include "base/request_readers.hpp"
#include "json/stream_writer.hpp"
#include "lab/packs.hpp"
#include "lab/revisions.hpp"
#include "lab/row_json.hpp"
#include "lab/snapshot.hpp"
#include "lab/working_version.hpp"
#include "people/guards.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

// The index is the rank that move_status compares, so reordering the titles changes which moves
// count as forward. The refusal text there spells them out again and must match.
constexpr std::array<std::string_view, 4> kTitles = {"Draft", "Issued for Proto", "PP Approved",
                                                     "Approved for Bulk"};

// The checked move and its statements, with the approval of the acting user
// on the working version when one is given, then the seal and the revision.
void move_status(db::Connection& db, int64_t pack_id, std::string_view new_status,
                 const people::User* approver) {
  TechPack pack = require_tech_pack(db, pack_id);
  if (pack.locked) throw CoreError::locked("tech pack");
  auto position = pack_status_position(new_status);
  if (!position) {
    throw CoreError::validation(
        "status must be one of Draft, Issued for Proto, PP Approved, Approved for Bulk, got " +
        text::quote_value(new_status));
  }
  // Equal positions are refused too, but steps may be skipped: Draft (0) to PP Approved (2)
  // passes, PP Approved to itself does not. A stored title outside the list counts as 0, so it can
  // move on, though not to Draft.
  if (*position <= stored_status_position(pack.status)) {
    throw CoreError::invalid_transition(pack.status + " -> " + std::string(new_status) +
                                        " (lifecycle moves forward only)");
  }
  db::Transaction tx(db);
  db.execute("UPDATE tech_packs SET status = ?1, updated_at = datetime('now') WHERE id = ?2",
             new_status, pack_id);
  if (approver) {
    // The approval row needs a version id, and this load may make the working version first;
    // inside the transaction both are kept or dropped together.
    auto working = load_pack_with_current_version(db, pack_id);
    db.execute(
        "INSERT INTO tech_pack_approvals (version_id, stage, decision, actor_user_id, "
        "actor_role, actor_name_snapshot) VALUES (?1, ?2, 'approved', ?3, ?4, ?5)",
        working.version.id, new_status, approver->id, approver->role, approver->username);
  }
  // The snapshot carries the status: seal it before the revision records the seal.
  refresh_version_snapshot(db, pack_id);
  // The pack was read before the update, so pack.status still holds the old title for this text.
  insert_tech_pack_revision(db, pack_id, new_status, RevisionEvent::StatusChanged,
                            "Status changed from " + pack.status + " to " + std::string(new_status),
                            std::nullopt, std::nullopt);
  tx.commit();
}

enum class Lock { On, Off };

// The present lock is not tested: locking a locked pack again still writes updated_at and another
// revision.
void set_lock(db::Connection& db, int64_t pack_id, Lock lock) {
  TechPack pack = require_tech_pack(db, pack_id);
  db::Transaction tx(db);
  db.execute("UPDATE tech_packs SET locked = ?1, updated_at = datetime('now') WHERE id = ?2",
             lock == Lock::On, pack_id);
  // COALESCE keeps the first lock time on later locks, and unlocking leaves it in place. A pack
  // without a version pointer has nothing to stamp.
  if (lock == Lock::On && pack.current_version_id) {
    db.execute(
        "UPDATE tech_pack_versions SET locked_at = COALESCE(locked_at, datetime('now')) WHERE "
        "id = ?1",
        *pack.current_version_id);
  }
  insert_tech_pack_revision(
      db, pack_id, pack.status, lock == Lock::On ? RevisionEvent::Locked : RevisionEvent::Unlocked,
      lock == Lock::On ? "Pack locked" : "Pack unlocked", std::nullopt, std::nullopt);
  tx.commit();
}

ApiReply pack_reply(db::Connection& db, int64_t pack_id) {
  json::StreamWriter out;
  tech_pack_to_json(out, require_tech_pack(db, pack_id));
  return ok_text_reply(out.take());
}

}  // namespace

std::optional<int> pack_status_position(std::string_view title) {
  for (size_t i = 0; i < kTitles.size(); ++i) {
    if (kTitles[i] == title) return static_cast<int>(i);
  }
  return std::nullopt;
}

int stored_status_position(std::string_view title) {
  return pack_status_position(title).value_or(0);
}

// Without an approver the move writes no approval row.
void set_tech_pack_status(db::Connection& db, int64_t pack_id, std::string_view new_status) {
  move_status(db, pack_id, new_status, nullptr);
}

void lock_tech_pack(db::Connection& db, int64_t pack_id) {
  set_lock(db, pack_id, Lock::On);
}

void unlock_tech_pack(db::Connection& db, int64_t pack_id) {
  set_lock(db, pack_id, Lock::Off);
}

ApiReply handle_post_tech_packs_status(CoreState& core, std::string_view id_segment,
                                       const std::optional<Json>& body) {
  int64_t pack_id = parse_path_id(id_segment);
  // The guard runs before the status field is read, so its refusal comes first; its user becomes
  // the approver.
  people::User user = people::check_tech_pack_approve(core.db, body);
  std::string status = require_text_field(require_body_object(body), "status");
  move_status(core.db, pack_id, status, &user);
  return pack_reply(core.db, pack_id);
}

ApiReply handle_post_tech_packs_lock(CoreState& core, std::string_view id_segment,
                                     const std::optional<Json>& body) {
  int64_t pack_id = parse_path_id(id_segment);
  people::check_tech_pack_approve(core.db, body);
  lock_tech_pack(core.db, pack_id);
  return pack_reply(core.db, pack_id);
}

ApiReply handle_post_tech_packs_unlock(CoreState& core, std::string_view id_segment,
                                       const std::optional<Json>& body) {
  int64_t pack_id = parse_path_id(id_segment);
  people::check_tech_pack_approve(core.db, body);
  unlock_tech_pack(core.db, pack_id);
  return pack_reply(core.db, pack_id);
}

}  // namespace loomaris::lab
