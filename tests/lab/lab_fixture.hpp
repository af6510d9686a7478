// Helpers of the tech pack suite: workspaces holding packs and versions made
// with plain SQL, golden files, and text written through the stream writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "db/sqlite.hpp"
#include "json/stream_writer.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::testing {

inline std::filesystem::path lab_golden_dir() {
  return std::filesystem::path(LOOMARIS_SOURCE_DIR) / "tests/lab/golden";
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A golden file's text without its final line break.
inline std::string lab_golden(const std::string& name) {
  std::string text = read_file(lab_golden_dir() / name);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// What `write` writes through a fresh stream writer.
template <typename Write>
std::string written(Write&& write) {
  json::StreamWriter out;
  write(out);
  return out.take();
}

// A season, a style and a pack without versions; answers the pack id.
inline int64_t insert_pack(db::Connection& db, int64_t draft_version_no = 1,
                           std::string size_set_json = "[\"S\",\"M\"]") {
  db.exec("INSERT OR IGNORE INTO seasons (id, name) VALUES (1, 'Eid 2027')");
  int64_t style = db.query_int64("SELECT COALESCE(MAX(id), 0) + 1 FROM styles");
  db.execute("INSERT INTO styles (id, season_id, code, name) VALUES (?1, 1, ?2, 'Panjabi')", style,
             "ST-" + std::to_string(style));
  db.execute(
      "INSERT INTO tech_packs (style_id, status, size_set_json, draft_version_no, base_size) "
      "VALUES (?1, 'Draft', ?2, ?3, 'M')",
      style, size_set_json, draft_version_no);
  return db.last_insert_rowid();
}

// A version of the pack with that number, frozen when `frozen`; answers its id.
inline int64_t insert_version(db::Connection& db, int64_t pack_id, int64_t version_no,
                              bool frozen) {
  db.execute(
      "INSERT INTO tech_pack_versions (tech_pack_id, version_no, version_label, lifecycle_status, "
      "source, size_set_json, change_summary, issued_at) VALUES (?1, ?2, ?3, 'Draft', 'ai', "
      "'[\"S\",\"M\"]', ?4, ?5)",
      pack_id, version_no, "v" + std::to_string(version_no), frozen ? "Frozen" : "Working draft",
      frozen ? std::optional<std::string>("2027-01-01 00:00:00") : std::nullopt);
  return db.last_insert_rowid();
}

}  // namespace loomaris::testing
