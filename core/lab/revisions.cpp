/*
 * Appends rows to a pack's revision log and reads them back for the history reply.
 * insert_tech_pack_revision settles which version a row belongs to and copies the seal that
 * version holds at that moment, so a caller that changed content has to refresh the snapshot
 * before it calls. record_section_change does both steps in that order inside one transaction.
 * Reading runs the other way: the query's rows become records through map_revision_row, and the
 * handler streams them into the reply one by one.
 */
#include "lab/revisions.hpp"

#include "base/request_readers.hpp"
#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"
#include "lab/packs.hpp"
#include "lab/snapshot.hpp"

namespace loomaris::lab {

namespace {

// Columns are read by position, so 0 to 10 must follow the SELECT list in
// list_tech_pack_revisions; a column put in the middle there shifts each later index here.
TechPackRevision map_revision_row(const db::Statement& row) {
  TechPackRevision r;
  r.id = row.get_int64(0);
  r.tech_pack_id = row.get_int64(1);
  r.version = row.get_text(2);
  r.note = row.get_text(3);
  r.created_at = row.get_text(4);
  r.version_id = row.get_opt_int64(5);
  r.actor_user_id = row.get_opt_int64(6);
  r.actor_role = row.get_opt_text(7);
  r.event_type = row.get_text(8);
  if (auto text = row.get_opt_text(9)) {
    Json parsed = json::parse_text(*text);
    // A stored JSON null also ends as no summary, because only a non-null parse result is kept.
    if (!parsed.is_null()) r.field_summary = std::move(parsed);
  }
  r.snapshot_hash = row.get_opt_text(10);
  return r;
}

}  // namespace

std::string_view revision_event_text(RevisionEvent event) {
  switch (event) {
    case RevisionEvent::Created:
      return "created";
    case RevisionEvent::ContentChanged:
      return "content_changed";
    case RevisionEvent::StatusChanged:
      return "status_changed";
    case RevisionEvent::Locked:
      return "locked";
    case RevisionEvent::Unlocked:
      return "unlocked";
    case RevisionEvent::Frozen:
      return "frozen";
    case RevisionEvent::AiEditRequested:
      return "ai_edit_requested";
    case RevisionEvent::Exported:
      return "exported";
    case RevisionEvent::RfqSent:
      return "rfq_sent";
    case RevisionEvent::Note:
      return "note";
  }
  // Reached only for a value that names no enumerator; the switch has no default, so a compiler
  // can warn about an event added without its word.
  return "note";
}

void insert_tech_pack_revision(db::Connection& db, int64_t pack_id, std::string_view version,
                               RevisionEvent event, std::string_view note,
                               std::optional<int64_t> version_id,
                               const std::optional<Json>& field_summary) {
  if (!version_id) {
    if (auto pack = load_tech_pack(db, pack_id)) version_id = pack->current_version_id;
  }
  std::optional<std::string> hash;
  if (version_id) {
    hash = db.query_opt_text("SELECT snapshot_hash FROM tech_pack_versions WHERE id = ?1",
                             *version_id);
    // The seal column of tech_pack_versions is NOT NULL with '' as its default, so an unsealed
    // version reads as an empty text and has to be turned into NULL here.
    if (hash && hash->empty()) hash.reset();
  }
  std::optional<std::string> summary;
  if (field_summary) summary = json::to_compact(*field_summary);
  db.execute(
      "INSERT INTO tech_pack_revisions (tech_pack_id, version, note, version_id, event_type, "
      "field_summary_json, snapshot_hash) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      pack_id, version, note, version_id, revision_event_text(event), summary, hash);
}

void record_section_change(db::Connection& db, int64_t pack_id, const TechPackVersion& version,
                           std::string_view section, std::string_view note, uint64_t count) {
  db::Transaction tx(db);
  refresh_version_snapshot(db, pack_id);
  // Saving 12 rows of a section named poms gives count 12 and section poms.
  Json summary = {{"count", count}, {"section", std::string(section)}};
  insert_tech_pack_revision(db, pack_id, version.version_label, RevisionEvent::ContentChanged, note,
                            version.id, summary);
  // An exception from the refresh or the insert skips this commit, which is how neither of them is
  // kept.
  tx.commit();
}

std::vector<TechPackRevision> list_tech_pack_revisions(db::Connection& db, int64_t pack_id) {
  // Without this check an unknown pack would give an empty list, just like a pack that has no rows
  // yet.
  require_tech_pack(db, pack_id);
  // Rows are ordered by id because created_at counts whole seconds, so two changes in one second
  // would tie on it.
  return db.query_rows(
      "SELECT id, tech_pack_id, version, note, created_at, version_id, actor_user_id, "
      "actor_role, event_type, field_summary_json, snapshot_hash FROM tech_pack_revisions "
      "WHERE tech_pack_id = ?1 ORDER BY id",
      map_revision_row, pack_id);
}

// The keys are put in ascending byte order by hand, so a new key belongs in its sorted place.
void serialize_tech_pack_revision(json::StreamWriter& out, const TechPackRevision& r) {
  out.begin_object();
  out.key("actor_role").value(r.actor_role);
  out.key("actor_user_id").value(r.actor_user_id);
  out.key("created_at").value(r.created_at);
  out.key("event_type").value(r.event_type);
  out.key("field_summary").value(r.field_summary);
  out.key("id").value(r.id);
  out.key("note").value(r.note);
  out.key("snapshot_hash").value(r.snapshot_hash);
  out.key("tech_pack_id").value(r.tech_pack_id);
  out.key("version").value(r.version);
  out.key("version_id").value(r.version_id);
  out.end_object();
}

ApiReply handle_get_tech_packs_revisions(CoreState& core, std::string_view id_segment) {
  int64_t pack_id = parse_path_id(id_segment);
  auto revisions = list_tech_pack_revisions(core.db, pack_id);
  // The writer starts after the id and the pack have been checked, so neither error can leave a
  // half-written reply.
  json::StreamWriter out;
  out.begin_object();
  out.key("revisions").begin_array();
  for (const auto& revision : revisions) serialize_tech_pack_revision(out, revision);
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

}  // namespace loomaris::lab
