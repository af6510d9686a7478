// The revision log of a pack: one row per change, appended after the change
// and never rewritten. A row names what happened (its event), a short version
// text, a note for people, the version it concerns, an optional summary of
// the change, and the seal the version had right after the change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "json/stream_writer.hpp"
#include "lab/pack_records.hpp"

namespace loomaris::lab {

enum class RevisionEvent {
  Created,
  ContentChanged,
  StatusChanged,
  Locked,
  Unlocked,
  Frozen,
  AiEditRequested,
  Exported,
  RfqSent,
  Note,
};

// The stored word: "created", "content_changed", ... "note".
std::string_view revision_event_text(RevisionEvent event);

// One row of tech_pack_revisions.
struct TechPackRevision {
  int64_t id = 0;
  int64_t tech_pack_id = 0;
  std::string version;
  std::string note;
  std::string created_at;
  std::optional<int64_t> version_id;
  std::optional<int64_t> actor_user_id;
  std::optional<std::string> actor_role;
  std::string event_type;
  // Parsed from field_summary_json; NULL or a text that does not parse is none.
  std::optional<Json> field_summary;
  std::optional<std::string> snapshot_hash;
};

// Appends one row. Without a version id the pack's current version is named
// (none for a pack without a pointer, or no pack); the row carries that
// version's seal, NULL while the seal is still empty. The summary is stored
// as compact text. The actor columns stay NULL. A pack id that names no pack
// fails on the foreign key (a constraint error).
void insert_tech_pack_revision(db::Connection& db, int64_t pack_id, std::string_view version,
                               RevisionEvent event, std::string_view note,
                               std::optional<int64_t> version_id,
                               const std::optional<Json>& field_summary);

// Records a saved section of the working version `version`: refreshes the
// pack's snapshot first, so the row carries the seal after the change, then
// appends a content_changed row with {section, count}. Both or neither: inside
// a caller's transaction it joins it (through a savepoint), otherwise it is
// one transaction of its own; a failed refresh leaves no row.
void record_section_change(db::Connection& db, int64_t pack_id, const TechPackVersion& version,
                           std::string_view section, std::string_view note, uint64_t count);

// The pack's rows in id order. Not found for "tech pack".
std::vector<TechPackRevision> list_tech_pack_revisions(db::Connection& db, int64_t pack_id);

// The row's object of 11 keys; absent optionals are null, the summary is
// the parsed value itself.
void serialize_tech_pack_revision(json::StreamWriter& out, const TechPackRevision& revision);

// GET /tech-packs/{id}/revisions — no guard — 400 invalid id; 404 tech pack.
ApiReply handle_get_tech_packs_revisions(CoreState& core, std::string_view id_segment);

}  // namespace loomaris::lab
