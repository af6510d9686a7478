// Workspaces for the stock suite: the users the stock guard tells apart, two
// seasons, styles made with plain SQL, and short readers of what was written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"
#include "text/number_text.hpp"

namespace loomaris::testing {

class StockWorkspace : public TestWorkspace {
 public:
  static constexpr int64_t kCeo = 1;
  static constexpr int64_t kProjectManager = 2;
  static constexpr int64_t kMerchandiser = 3;
  static constexpr int64_t kWarehouseManager = 4;
  static constexpr int64_t kDisabledWarehouseManager = 5;

  // Seasons 1 "Eid 2027" and 2 "Winter 2027".
  StockWorkspace() {
    db().exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo, disabled) VALUES "
        "(1, 'nadia', 'CEO', 'x', 1, 0), (2, 'karim', 'Project Manager', 'x', 0, 0), "
        "(3, 'mina', 'Merchandiser', 'x', 0, 0), (4, 'babu', 'Warehouse Manager', 'x', 0, 0), "
        "(5, 'tuhin', 'Warehouse Manager', 'x', 0, 1);"
        "INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027'), (2, 'Winter 2027');");
  }
  db::Connection& db() { return core().db; }

  int64_t style(const std::string& code, int64_t season_id = 1,
                const std::string& name = "Panjabi") {
    db().execute("INSERT INTO styles (season_id, code, name) VALUES (?1, ?2, ?3)", season_id, code,
                 name);
    return db().last_insert_rowid();
  }
  // A production order of the style, with the pack, version and vendor it needs.
  int64_t production_order(int64_t style_id) {
    db().execute("INSERT INTO vendors (name) VALUES ('Rupa Knit')");
    int64_t vendor = db().last_insert_rowid();
    db().execute("INSERT INTO tech_packs (style_id) VALUES (?1)", style_id);
    int64_t pack = db().last_insert_rowid();
    db().execute(
        "INSERT INTO tech_pack_versions (tech_pack_id, version_no, version_label, "
        "lifecycle_status, source, change_summary) VALUES (?1, 1, 'v1', 'Issued for Proto', "
        "'human', 'Frozen')",
        pack);
    int64_t version = db().last_insert_rowid();
    int64_t next = count("SELECT count(*) FROM production_orders") + 1;
    db().execute(
        "INSERT INTO production_orders (order_no, style_id, tech_pack_id, version_id, vendor_id, "
        "order_kind, status, quantity_total) VALUES (?1, ?2, ?3, ?4, ?5, 'bulk', 'shipped', 100)",
        "PO-" + text::int_to_text(next), style_id, pack, version, vendor);
    return db().last_insert_rowid();
  }

  int64_t count(const std::string& sql) { return db().query_int64(sql); }
  // The sqlite3 shell's rows for a query on the workspace's database.
  std::string sqlite(const std::string& sql) { return workspace_sqlite(dir(), sql); }
};

}  // namespace loomaris::testing
