// Workspaces for the quotation suite: users the guards tell apart, a style
// with its pack and frozen versions whose stored snapshot hashes to its seal
// (made with plain SQL), vendors, packets and recipients, and short readers
// of what the requests wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/digest.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "json/canonical_writer.hpp"
#include "rfq/quantity_grid.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::testing {

// Colourways 5 and 7, sizes S, M, L, XL and no production ratio.
inline Json two_colourway_snapshot() {
  return Json{{"colourways",
               Json::array({Json{{"id", 5}, {"name", "Navy"}}, Json{{"id", 7}, {"name", "Sand"}}})},
              {"size_set", Json::array({"S", "M", "L", "XL"})}};
}

// "{colourway or -}:{label}:{ratio}:{quantity}" per row, joined by blanks.
inline std::string rows_text(const std::vector<rfq::QuantityRow>& rows) {
  std::string out;
  for (const auto& r : rows) {
    if (!out.empty()) out += ' ';
    out += (r.colourway_id ? std::to_string(*r.colourway_id) : std::string("-")) + ":" +
           r.size_label + ":" + (r.ratio ? std::to_string(*r.ratio) : "null") + ":" +
           std::to_string(r.quantity);
  }
  return out;
}

class RfqWorkspace : public TestWorkspace {
 public:
  // Users 1 (the CEO), 2 (a Project Manager), 3 (a Designer) and 4 (a
  // Merchandiser); season 1, style 1 "PJ-01" with pack 1.
  RfqWorkspace() {
    db().exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES "
        "(1, 'nadia', 'CEO', 'x', 1), (2, 'karim', 'Project Manager', 'x', 0), "
        "(3, 'rahim', 'Designer', 'x', 0), (4, 'mitu', 'Merchandiser', 'x', 0);"
        "INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027');"
        "INSERT INTO styles (id, season_id, code, name) VALUES (1, 1, 'PJ-01', 'Panjabi');"
        "INSERT INTO tech_packs (id, style_id) VALUES (1, 1);");
  }
  db::Connection& db() { return core().db; }

  // A version of `pack` frozen at `lifecycle` (working when `frozen` is
  // false) whose stored snapshot is `snapshot` with its true seal.
  int64_t version(const Json& snapshot, const std::string& lifecycle = "Approved for Bulk",
                  int64_t pack = 1, bool frozen = true) {
    std::string text = json::to_compact(snapshot);
    int64_t no = db().query_int64(
        "SELECT COALESCE(MAX(version_no), 0) + 1 FROM tech_pack_versions WHERE tech_pack_id = ?1",
        pack);
    db().execute(
        "INSERT INTO tech_pack_versions (tech_pack_id, version_no, version_label, "
        "lifecycle_status, source, snapshot_json, snapshot_hash, change_summary, issued_at) "
        "VALUES (?1, ?2, ?3, ?4, 'human', ?5, ?6, 'Issue', ?7)",
        pack, no, "v" + std::to_string(no), lifecycle, text, sha256_hex(text),
        frozen ? std::optional<std::string>("2027-01-05 10:00:00") : std::nullopt);
    int64_t id = db().last_insert_rowid();
    // The grid's colourway ids name colourway rows (a foreign key).
    if (snapshot.contains("colourways")) {
      for (const auto& c : snapshot["colourways"]) {
        if (!c.is_object() || !c.contains("id") || !c["id"].is_number_integer()) continue;
        db().execute(
            "INSERT OR IGNORE INTO tech_pack_colourways (id, version_id, name) VALUES (?1, ?2, "
            "'c')",
            c["id"].get<int64_t>(), id);
      }
    }
    return id;
  }
  int64_t vendor(const std::string& name, const std::string& source = "local",
                 std::optional<int64_t> service_id = std::nullopt,
                 const std::string& stage = "approved",
                 std::optional<int64_t> sample_cost = std::nullopt) {
    db().execute(
        "INSERT INTO vendors (name, kind, stage, source, service_id, sample_cost) VALUES (?1, "
        "'factory', ?2, ?3, ?4, ?5)",
        name, stage, source, service_id, sample_cost);
    return db().last_insert_rowid();
  }
  // A packet row of `version` with status 'draft' and no grid.
  int64_t packet(int64_t version_id, const std::string& packet_no = "PJ-01-RFQ-1") {
    db().execute(
        "INSERT INTO rfq_packets (packet_no, style_id, tech_pack_id, version_id, packet_type, "
        "snapshot_hash) VALUES (?1, 1, 1, ?2, 'bulk', 'h')",
        packet_no, version_id);
    return db().last_insert_rowid();
  }
  int64_t recipient(int64_t packet_id, int64_t vendor_id, const std::string& status = "draft") {
    db().execute(
        "INSERT INTO rfq_recipients (rfq_packet_id, vendor_id, vendor_name_snapshot, status) "
        "SELECT ?1, id, name, ?2 FROM vendors WHERE id = ?3",
        packet_id, status, vendor_id);
    return db().last_insert_rowid();
  }
  // An exported PDF for the packet: an asset row linked as its pdf_asset_id.
  int64_t attach_pdf(int64_t packet_id, const std::string& sha = std::string(64, 'a')) {
    db().execute(
        "INSERT INTO assets (kind, owner_type, owner_id, path, original_name, mime, bytes, "
        "sha256) VALUES ('rfq_pdf', 'rfq_packet', ?1, 'exports/p.pdf', 'p.pdf', "
        "'application/pdf', 10, ?2)",
        packet_id, sha);
    int64_t asset = db().last_insert_rowid();
    db().execute("UPDATE rfq_packets SET pdf_asset_id = ?1 WHERE id = ?2", asset, packet_id);
    return asset;
  }

  ApiReply packet_call(const std::string& method, int64_t packet_id, const std::string& tail = "",
                       std::optional<Json> body = std::nullopt) {
    return call(method, "/api/v1/rfq-packets/" + std::to_string(packet_id) + tail, std::move(body));
  }
  ApiReply create(Json body, int64_t pack = 1) {
    return call("POST", "/api/v1/tech-packs/" + std::to_string(pack) + "/rfq-packets",
                std::move(body));
  }

  int64_t count(const std::string& sql) { return db().query_int64(sql); }
  std::string text(const std::string& sql) {
    auto value = db().query_opt_text(sql);
    return value ? *value : "NULL";
  }
};

}  // namespace loomaris::testing
