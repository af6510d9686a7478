#include "lab/freeze.hpp"

#include "base/digest.hpp"
#include "base/request_readers.hpp"
#include "json/stream_writer.hpp"
#include "lab/pack_view.hpp"
#include "lab/packs.hpp"
#include "lab/readiness.hpp"
#include "lab/revisions.hpp"
#include "lab/row_json.hpp"
#include "lab/snapshot.hpp"
#include "lab/starter/seed.hpp"
#include "lab/version_content.hpp"
#include "lab/working_version.hpp"
#include "people/guards.hpp"
#include "text/number_text.hpp"

namespace loomaris::lab {

namespace {

TechPackVersion require_version(db::Connection& db, int64_t version_id) {
  auto version = load_tech_pack_version(db, version_id);
  if (!version) throw CoreError::not_found("tech pack version", version_id);
  return std::move(*version);
}

PackWithVersion open_unlocked(db::Connection& db, int64_t pack_id) {
  auto found = load_pack_with_current_version(db, pack_id);
  if (found.pack.locked) throw CoreError::locked("tech pack");
  return found;
}

std::string frozen_note(const TechPackVersion& version, const std::optional<std::string>& summary) {
  std::string note = "Version " + version.version_label + " frozen";
  if (summary) note += " — " + *summary;
  return note;
}

}  // namespace

FreezeResult freeze_tech_pack_version(db::Connection& db, int64_t pack_id,
                                      const std::optional<std::string>& summary,
                                      std::optional<int64_t> actor_user_id,
                                      FreezeReadiness readiness) {
  // One transaction from the last refresh to the revision: one commit, and a
  // refused or failed freeze writes nothing at all.
  db::Transaction tx(db);
  auto [pack, version] = open_unlocked(db, pack_id);
  if (version.issued_at) {
    throw CoreError::invalid_transition(version.version_label + " is already frozen");
  }
  // The rows are read once for the last snapshot and the readiness check. The
  // snapshot is stored, and hashed, only when its bytes differ from those the
  // version holds: their seal was made of exactly those bytes and is sealed.
  const VersionContent content = load_version_content(db, version.id);
  json::StreamWriter document;
  write_version_snapshot(document, db, pack, version, content);
  std::string text = document.take();
  if (version.snapshot_hash.empty() ||
      db.query_int64("SELECT snapshot_json = ?2 FROM tech_pack_versions WHERE id = ?1", version.id,
                     text) == 0) {
    TechPackSnapshot last{std::move(text), {}};
    last.hash = sha256_hex(last.text);
    store_version_snapshot(db, pack_id, version.id, last);
    version.snapshot_hash = last.hash;
  }
  auto report = check_freeze_readiness(db, pack, version, content);
  if (readiness == FreezeReadiness::Required && !report.ready) {
    throw CoreError::validation(text::uint_to_text(report.blockers.size()) + " blocker(s) stop " +
                                version.version_label +
                                " from freezing — first: " + report.blockers.front().message);
  }
  const std::string sealed_hash = version.snapshot_hash;

  db.execute(
      "UPDATE tech_pack_versions SET issued_at = datetime('now'), lifecycle_status = ?1, "
      "change_summary = ?2 WHERE id = ?3",
      pack.status, summary.value_or(version.change_summary), version.id);
  // The next version with its copied rows, the pointer on it and its own seal.
  // W's rows are V's, copied: its snapshot is made from what was read for V.
  VersionContent working_content;
  const int64_t working_id =
      open_working_version_after(db, pack, version, actor_user_id, &content, &working_content);
  Json field_summary = {{"frozen_version_id", version.id},
                        {"new_working_version_id", working_id},
                        {"snapshot_hash", sealed_hash}};
  insert_tech_pack_revision(db, pack_id, version.version_label, RevisionEvent::Frozen,
                            frozen_note(version, summary), version.id, field_summary);
  tx.commit();

  return FreezeResult{require_version(db, version.id), require_version(db, working_id),
                      std::move(working_content)};
}

ApiReply handle_post_tech_packs_versions(CoreState& core, std::string_view id_segment,
                                         const std::optional<Json>& body) {
  int64_t pack_id = parse_path_id(id_segment);
  people::check_tech_pack_edit(core.db, body);
  std::optional<std::string> summary;
  if (body && body->is_object()) {
    auto member = body->find("change_summary");
    if (member != body->end() && member->is_string()) summary = member->get<std::string>();
  }
  // Empty sections of the working version get their starter content first.
  backfill_starter_content(core.db, pack_id);
  auto result = freeze_tech_pack_version(core.db, pack_id, summary, actor_id_of(body),
                                         FreezeReadiness::Required);
  json::StreamWriter out;
  out.begin_object();
  tech_pack_version_with_flags_to_json(out.key("frozen_version"), result.frozen, result.working.id);
  // The view of the version the freeze opened, from the rows it copied there.
  write_tech_pack_view(out.key("tech_pack"), core.db,
                       PackWithVersion{require_tech_pack(core.db, pack_id), result.working},
                       result.working_content);
  out.end_object();
  ApiReply reply = ok_text_reply(out.take());
  reply.status = 201;
  return reply;
}

}  // namespace loomaris::lab
