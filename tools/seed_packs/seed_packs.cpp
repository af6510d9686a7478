/*
 * Fills a workspace with many similar packs by making one through API routes and copying the rest
 * directly in SQL. The season, style and first pack must come first, since each request needs the
 * id the one before it returned. The copies then run under the core lock in a single transaction,
 * each reading the first pack's rows from the database. A refused request throws, which ends the
 * seeding before any copy is made.
 */
#include "seed_packs.hpp"

#include <stdexcept>
#include <string>

#include "api/router.hpp"
#include "json/reply_body.hpp"
#include "lab/snapshot.hpp"
#include "lab/version_copy.hpp"

namespace loomaris::tools {

namespace {

// Accepts two reply shapes: an id at the top level, or one nested under "tech_pack". The status is
// checked first, so a refusal's body is never searched for an id.
int64_t created_id(const ApiReply& reply, const char* what) {
  if (reply.status >= 300) throw std::runtime_error(std::string("seeding: ") + what + " refused");
  const Json body = json::body_tree(reply);
  if (body.contains("id")) return body["id"].get<int64_t>();
  return body["tech_pack"]["id"].get<int64_t>();
}

// The copy of the first pack under a new style: the pack's and the version's
// own columns as they are, then the content rows and a seal of its own.
int64_t copy_pack(db::Connection& db, int64_t season, int64_t first_pack, int64_t number) {
  db.execute("INSERT INTO styles (season_id, code, name) VALUES (?1, ?2, ?3)", season,
             "LS-" + std::to_string(10000 + number), "Linen shirt no. " + std::to_string(number));
  // Read before the next insert, which would replace the connection's last row id.
  const int64_t style = db.last_insert_rowid();
  db.execute(
      "INSERT INTO tech_packs (style_id, chart_id, source, status, size_set_json, pack_json, "
      "locked, draft_version_no, base_size, measurement_unit, measurement_condition, "
      "compliance_mode, created_at) SELECT ?1, chart_id, source, status, size_set_json, "
      "pack_json, locked, draft_version_no, base_size, measurement_unit, measurement_condition, "
      "compliance_mode, created_at FROM tech_packs WHERE id = ?2",
      style, first_pack);
  const int64_t pack = db.last_insert_rowid();
  db.execute(
      "INSERT INTO tech_pack_versions (tech_pack_id, version_no, version_label, lifecycle_status, "
      "source, chart_id, chart_version, chart_name, base_size, size_set_json, change_summary) "
      "SELECT ?1, version_no, version_label, lifecycle_status, source, chart_id, chart_version, "
      "chart_name, base_size, size_set_json, change_summary FROM tech_pack_versions WHERE id = "
      "(SELECT current_version_id FROM tech_packs WHERE id = ?2)",
      pack, first_pack);
  const int64_t version = db.last_insert_rowid();
  // The pack and its version refer to each other, so the pack goes in first without this link and
  // gets it once the version's id exists.
  db.execute("UPDATE tech_packs SET current_version_id = ?1 WHERE id = ?2", version, pack);
  const int64_t source =
      db.query_int64("SELECT current_version_id FROM tech_packs WHERE id = ?1", first_pack);
  lab::copy_version_children(db, source, version);
  lab::refresh_version_snapshot(db, pack);
  return pack;
}

}  // namespace

std::vector<int64_t> seed_packs(SharedCore& core, int64_t count) {
  std::vector<int64_t> packs;
  if (count <= 0) return packs;
  auto call = [&](const char* method, const std::string& path, Json body) {
    return api::route_api_request(core, method, "/api/v1" + path, body);
  };
  const int64_t season =
      created_id(call("POST", "/seasons", {{"name", "Seeded season"}, {"kind", "main"}}), "season");
  const int64_t style =
      created_id(call("POST", "/styles",
                      {{"season_id", season}, {"code", "LS-10000"}, {"name", "Linen shirt"}}),
                 "style");
  packs.push_back(created_id(
      call("POST", "/styles/" + std::to_string(style) + "/tech-pack",
           {{"source", "human"}, {"size_set", {"XS", "S", "M", "L", "XL", "XXL", "3XL", "4XL"}}}),
      "pack"));
  core.with_lock([&](CoreState& state) {
    db::Transaction tx(state.db);
    // Starts at 1 because the first pack already counts: a count of 3 adds copies 1 and 2, with
    // codes LS-10001 and LS-10002 after the first style's LS-10000.
    for (int64_t n = 1; n < count; ++n) packs.push_back(copy_pack(state.db, season, packs[0], n));
    tx.commit();
  });
  return packs;
}

}  // namespace loomaris::tools
