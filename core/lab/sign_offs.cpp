/*
 * Seals a pack's working version, either as an approval or as a copy for download. Both paths fill
 * in starter content before they freeze, so the frozen version includes it, and both lift an
 * existing lock around a freeze and set it again afterwards. The approval also writes its own row
 * before the freeze, against the version about to be sealed.
 */
#include "lab/sign_offs.hpp"

#include <string>

#include "base/request_readers.hpp"
#include "json/stream_writer.hpp"
#include "lab/freeze.hpp"
#include "lab/pack_status.hpp"
#include "lab/pack_view.hpp"
#include "lab/packs.hpp"
#include "lab/row_json.hpp"
#include "lab/starter/seed.hpp"
#include "lab/working_version.hpp"
#include "people/guards.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

struct SignOffTarget {
  std::string word;    // "sample" or "bulk"
  std::string status;  // the stage and the status it moves the pack to
};

// Turns the optional "for" member into the approval's word and status. No body, a body that is not
// an object, and a missing or non-string "for" all mean "bulk"; only a string other than the two
// words is refused. The match is exact, so "Bulk" is refused.
SignOffTarget sign_off_target(const std::optional<Json>& body) {
  std::string word = "bulk";
  if (body && body->is_object()) {
    auto member = body->find("for");
    if (member != body->end() && member->is_string()) word = member->get<std::string>();
  }
  if (word == "bulk") return {word, "Approved for Bulk"};
  if (word == "sample") return {word, "Issued for Proto"};
  throw CoreError::validation("approve for must be \"sample\" or \"bulk\", got " +
                              text::quote_value(word));
}

}  // namespace

// The stage is the full status text, such as "Approved for Bulk", not the word "bulk". It must
// equal what the approve handler inserts, or a repeated approval would add a second row.
int64_t count_actor_sign_offs(db::Connection& db, int64_t version_id, std::string_view stage,
                              int64_t user_id) {
  return db.query_int64(
      "SELECT count(*) FROM tech_pack_approvals WHERE version_id = ?1 AND stage = ?2 AND "
      "decision = 'approved' AND actor_user_id = ?3",
      version_id, stage, user_id);
}

ApiReply handle_post_tech_packs_approve(CoreState& core, std::string_view id_segment,
                                        const std::optional<Json>& body) {
  auto& db = core.db;
  int64_t pack_id = parse_path_id(id_segment);
  people::User user = people::check_tech_pack_approve(db, body);
  SignOffTarget target = sign_off_target(body);
  TechPack pack = load_pack_with_current_version(db, pack_id).pack;
  if (pack.locked) unlock_tech_pack(db, pack_id);
  // A pack already at or beyond the target's position keeps its status. The dereference relies on
  // both statuses in sign_off_target being known to pack_status_position.
  if (stored_status_position(pack.status) < *pack_status_position(target.status)) {
    set_tech_pack_status(db, pack_id, target.status);
  }
  backfill_starter_content(db, pack_id);
  // Loaded again after the backfill, so that the approval row names the version that is current
  // just before the freeze.
  TechPackVersion version = load_pack_with_current_version(db, pack_id).version;
  // A retry after a failed freeze finds its row and writes no second one.
  if (count_actor_sign_offs(db, version.id, target.status, user.id) == 0) {
    db.execute(
        "INSERT INTO tech_pack_approvals (version_id, stage, decision, actor_user_id, "
        "actor_role, actor_name_snapshot) VALUES (?1, ?2, 'approved', ?3, ?4, ?5)",
        version.id, target.status, user.id, user.role, user.username);
  }
  auto result = freeze_tech_pack_version(db, pack_id, "Approved for " + target.word, user.id,
                                         FreezeReadiness::Ignored);
  // COALESCE keeps a lock time that is already set, so only the first one is recorded.
  db.execute(
      "UPDATE tech_pack_versions SET locked_at = COALESCE(locked_at, datetime('now')) WHERE id = "
      "?1",
      result.frozen.id);
  lock_tech_pack(db, pack_id);
  // Read back because result.frozen was filled before locked_at was written.
  auto frozen = load_tech_pack_version(db, result.frozen.id);
  if (!frozen) throw CoreError::not_found("tech pack version", result.frozen.id);
  json::StreamWriter out;
  out.begin_object();
  tech_pack_version_to_json(out.key("frozen_version"), *frozen);
  write_tech_pack_view(out.key("tech_pack"), db, pack_id);
  out.end_object();
  return ok_text_reply(out.take());
}

int64_t freeze_download_copy(db::Connection& db, int64_t pack_id) {
  backfill_starter_content(db, pack_id);
  TechPack pack = load_pack_with_current_version(db, pack_id).pack;
  std::optional<TechPackVersion> last_frozen;
  for (auto& version : list_pack_versions(db, pack_id)) {
    // Each match replaces the one before, so the last issued version in list order remains.
    if (version.issued_at) last_frozen = std::move(version);
  }
  const std::optional<std::string> summary = "Download copy";
  if (!pack.locked) {
    return freeze_tech_pack_version(db, pack_id, summary, std::nullopt, FreezeReadiness::Ignored)
        .frozen.id;
  }
  if (last_frozen) return last_frozen->id;
  // The lock is set again only if the freeze returns; when it throws, undoing the unlock is left
  // to the caller's transaction.
  unlock_tech_pack(db, pack_id);
  const int64_t chosen =
      freeze_tech_pack_version(db, pack_id, summary, std::nullopt, FreezeReadiness::Ignored)
          .frozen.id;
  lock_tech_pack(db, pack_id);
  return chosen;
}

}  // namespace loomaris::lab
