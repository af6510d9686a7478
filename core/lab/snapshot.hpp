// The snapshot of a version: its whole content once more as one canonical
// JSON text, and the seal of that text (the SHA-256 of exactly its bytes, in
// lowercase hex). Exports and quotation packets are drawn from a frozen
// version's snapshot alone, and a reader proves the text is the one the
// version stored by hashing it again.
//
// The document is an object of 27 keys: format "loomaris-tech-pack",
// provenance "structured", the version's number and label, the pack's status
// (as lifecycle_status), source, base size, size set, measurement unit and
// condition and compliance mode, the garment class, the style (or null), the
// version's chart {id, name, version} (or null), every section list as the
// row writers write it, the details (or null), and legacy_pack: the pack's
// legacy document when it is an object with at least one key, else null. It
// holds no time of its own making: unchanged tables build the same bytes.
#pragma once

#include <cstdint>
#include <string>

#include "db/sqlite.hpp"
#include "json/stream_writer.hpp"
#include "lab/pack_records.hpp"
#include "lab/version_content.hpp"

namespace loomaris::lab {

struct TechPackSnapshot {
  std::string text;  // compact canonical JSON
  std::string hash;  // sha256_hex of text
};

// Writes the document of `version` of `pack` from its rows (the style and the
// garment class are read). Only reads; throws the database error of a failed read.
void write_version_snapshot(json::StreamWriter& out, db::Connection& db, const TechPack& pack,
                            const TechPackVersion& version, const VersionContent& content);

// The document as text with its seal, from the tables.
TechPackSnapshot build_version_snapshot(db::Connection& db, const TechPack& pack,
                                        const TechPackVersion& version);
TechPackSnapshot build_version_snapshot(db::Connection& db, const TechPack& pack,
                                        const TechPackVersion& version,
                                        const VersionContent& content);

// Stores text and seal in the version and touches the pack's updated_at,
// together. Joins a caller's transaction, else is one of its own.
void store_version_snapshot(db::Connection& db, int64_t pack_id, int64_t version_id,
                            const TechPackSnapshot& snapshot);

// Rebuilds the snapshot of the pack's working version (made first when the
// pack has none) and stores text and seal in it together, touching the pack's
// updated_at. Joins a caller's transaction, else is one of its own. Not found
// for "tech pack".
void refresh_version_snapshot(db::Connection& db, int64_t pack_id);

}  // namespace loomaris::lab
