// Workspaces for the costing suite: styles, packs, frozen versions and their
// bills of materials made with plain SQL (a frozen version is a version row
// with its issue time), the three kinds of user the guards tell apart, and
// short readers of what the requests wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::testing {

struct BomRow {
  std::string line_code;
  std::string group_name = "main fabric";
  std::string component = "Shell";
  std::string detail;
  std::optional<double> consumption_per_pc;
  std::string unit = "m";
  double wastage_pct = 0;
  std::optional<int64_t> unit_cost_minor;
  std::optional<std::string> currency;
  int64_t sort_order = 0;
};

class CostingWorkspace : public TestWorkspace {
 public:
  // Users 1 (the CEO), 2 (a Project Manager) and 3 (a Designer), and season 1.
  CostingWorkspace() {
    db().exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES "
        "(1, 'nadia', 'CEO', 'x', 1), (2, 'karim', 'Project Manager', 'x', 0), "
        "(3, 'rahim', 'Designer', 'x', 0);"
        "INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027');");
  }
  db::Connection& db() { return core().db; }

  int64_t style(const std::string& code, std::optional<double> target_price = std::nullopt,
                std::optional<int64_t> moq = std::nullopt) {
    db().execute(
        "INSERT INTO styles (season_id, code, name, target_price, moq_per_colour) VALUES (1, ?1, "
        "'Panjabi', ?2, ?3)",
        code, target_price, moq);
    return db().last_insert_rowid();
  }
  int64_t pack(int64_t style_id) {
    db().execute("INSERT INTO tech_packs (style_id) VALUES (?1)", style_id);
    return db().last_insert_rowid();
  }
  // A version of the pack; frozen unless `working`.
  int64_t version(int64_t pack_id, int64_t version_no, bool working = false) {
    db().execute(
        "INSERT INTO tech_pack_versions (tech_pack_id, version_no, version_label, "
        "lifecycle_status, source, change_summary, issued_at) VALUES (?1, ?2, ?3, 'Issued for "
        "Proto', 'human', ?4, ?5)",
        pack_id, version_no, "v" + std::to_string(version_no), working ? "Working draft" : "Frozen",
        working ? std::nullopt : std::optional<std::string>("2027-01-05 10:00:00"));
    return db().last_insert_rowid();
  }
  int64_t bom(int64_t version_id, const BomRow& r) {
    db().execute(
        "INSERT INTO tech_pack_bom_lines (version_id, line_code, group_name, component, "
        "specification, consumption_per_pc, unit, wastage_pct, unit_cost_minor, currency, "
        "sort_order) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
        version_id, r.line_code, r.group_name, r.component, r.detail, r.consumption_per_pc, r.unit,
        r.wastage_pct, r.unit_cost_minor, r.currency, r.sort_order);
    return db().last_insert_rowid();
  }

  // POST /styles/{id}/cost-sheets.
  ApiReply create(int64_t style_id, Json body) {
    return call("POST", "/api/v1/styles/" + std::to_string(style_id) + "/cost-sheets",
                std::move(body));
  }
  ApiReply sheet_call(const std::string& method, int64_t sheet_id, const std::string& tail = "",
                      std::optional<Json> body = std::nullopt) {
    return call(method, "/api/v1/cost-sheets/" + std::to_string(sheet_id) + tail, std::move(body));
  }

  int64_t count(const std::string& sql) { return db().query_int64(sql); }
  std::string text(const std::string& sql) {
    auto value = db().query_opt_text(sql);
    return value ? *value : "NULL";
  }
};

}  // namespace loomaris::testing
