// Loaders of packs and versions, the rule that picks a pack's current version,
// and the writer of a pack's design job. Every pack loader reads the same 17
// columns, every version loader the same 19, through their tables
// (lab/pack_tables.hpp), so a record has one source. Each loader answers
// none when no row matches and throws the database error otherwise (a column
// of the wrong storage class names its table and column).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "lab/pack_records.hpp"

namespace loomaris::lab {

// The labels as a compact JSON array of strings: ["S","M"]; [] when empty.
std::string size_set_to_json(const std::vector<std::string>& labels);

std::optional<TechPack> load_tech_pack(db::Connection& db, int64_t pack_id);
// The first row the database gives when several packs name the style or job.
std::optional<TechPack> load_tech_pack_by_style(db::Connection& db, int64_t style_id);
std::optional<TechPack> load_tech_pack_by_design_job(db::Connection& db, int64_t job_id);
// Not found for "tech pack" when the pack is missing.
TechPack require_tech_pack(db::Connection& db, int64_t pack_id);

// Records the design job a pack was imported from; the first one recorded
// stays, and a later call changes nothing. Not found for "tech pack".
void set_pack_design_job(db::Connection& db, int64_t pack_id, int64_t job_id);

// The version with that id, of whatever pack.
std::optional<TechPackVersion> load_tech_pack_version(db::Connection& db, int64_t version_id);

struct VersionWithSnapshot {
  TechPackVersion version;
  // The stored snapshot document; null when it does not parse.
  Json snapshot;
};
// The version only when it belongs to the pack, with its snapshot.
std::optional<VersionWithSnapshot> load_pack_version_with_snapshot(db::Connection& db,
                                                                   int64_t pack_id,
                                                                   int64_t version_id);

// Every version of the pack, ascending version_no. Not found for "tech pack".
std::vector<TechPackVersion> list_pack_versions(db::Connection& db, int64_t pack_id);

// The version the pack's pointer names; when the pointer is NULL or names no
// row (or the pack is missing), the pack's highest-numbered version; none
// when it has no version. Reads only: the version found may be frozen.
std::optional<TechPackVersion> load_current_version(db::Connection& db, int64_t pack_id);

}  // namespace loomaris::lab
