// Workspaces for the R&D lab suite: the users the lab's guard tells apart,
// three seasons, styles and categories made with plain SQL, stock and sales
// rows for the review, and short readers of what was written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "stock/items.hpp"
#include "stock/movements.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"
#include "text/number_text.hpp"

namespace loomaris::testing {

// Each builder inserts its rows straight into the workspace's database, past the request handlers.
// The ids they return feed the next call: category into style, style into stock_item and line,
// order and line into returned. Nothing here checks that the rows fit together, so a test can also
// build states a request would refuse, such as a style with a negative price.
class RndWorkspace : public TestWorkspace {
 public:
  // These ids must match the literal ids in the constructor's INSERT. Tests send them as actor_id,
  // so a change on one side alone makes a request act as another user.
  static constexpr int64_t kCeo = 1;
  static constexpr int64_t kProjectManager = 2;
  static constexpr int64_t kMarketer = 3;
  static constexpr int64_t kDesigner = 4;
  static constexpr int64_t kDisabledMarketer = 5;
  // The default season of style, stock_item and order, so a test that names no season gets rows
  // that belong together.
  static constexpr int64_t kEid = 1;
  static constexpr int64_t kWinter = 2;
  static constexpr int64_t kSummer = 3;

  // Seasons 1 "Eid 2027", 2 "Winter 2027" and 3 "Summer 2028".
  RndWorkspace() {
    // The ids are written out rather than left to the database, because the constants above rely
    // on them. Only Eid has a showroom date; the other two show how a reply carries a missing one.
    db().exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo, disabled) VALUES "
        "(1, 'nadia', 'CEO', 'x', 1, 0), (2, 'karim', 'Project Manager', 'x', 0, 0), "
        "(3, 'mitu', 'Marketer', 'x', 0, 0), (4, 'rafi', 'Designer', 'x', 0, 0), "
        "(5, 'shila', 'Marketer', 'x', 0, 1);"
        "INSERT INTO seasons (id, name, kind, showroom_date) VALUES (1, 'Eid 2027', 'eid', "
        "'2027-03-01'), (2, 'Winter 2027', 'winter', NULL), (3, 'Summer 2028', 'summer', NULL);");
  }
  db::Connection& db() { return core().db; }

  int64_t category(const std::string& name) {
    db().execute("INSERT INTO categories (name) VALUES (?1)", name);
    // The row id belongs to the connection's latest insert, so it has to be read before anything
    // else is inserted.
    return db().last_insert_rowid();
  }
  // The price is in whole currency units, not minor ones: 1500.0 is reviewed as 150000. An absent
  // category or price is stored as NULL.
  int64_t style(const std::string& code, int64_t season_id = kEid,
                std::optional<int64_t> category_id = std::nullopt,
                std::optional<double> price = std::nullopt, const std::string& name = "Panjabi") {
    db().execute(
        "INSERT INTO styles (season_id, code, name, category_id, target_price) VALUES (?1, ?2, "
        "?3, ?4, ?5)",
        season_id, code, name, category_id, price);
    return db().last_insert_rowid();
  }
  int64_t stock_item(int64_t style_id, const std::string& colourway = "Navy",
                     int64_t season_id = kEid) {
    return stock::insert_stock_item(db(), {season_id, style_id, colourway, "M"});
  }
  // The caller gives the sign of delta, and the kind does not set it: a receipt of ten is 10, a
  // sale of three is -3.
  void move(int64_t item, stock::StockMovementKind kind, int64_t delta) {
    stock::apply_stock_movement(db(), {item, kind, delta, {}, {}, {}, {}, {}});
  }
  int64_t order(const std::string& status, int64_t season_id = kEid) {
    // The number is the count of orders plus one, so the first is SO-1. It stays unique only while
    // no order is deleted.
    int64_t next = count("SELECT count(*) FROM sales_orders") + 1;
    db().execute(
        "INSERT INTO sales_orders (order_no, season_id, customer_name, channel, status) VALUES "
        "(?1, ?2, 'Rina', 'instagram', ?3)",
        "SO-" + text::int_to_text(next), season_id, status);
    return db().last_insert_rowid();
  }
  int64_t line(int64_t order_id, int64_t style_id, int64_t qty, int64_t unit_price_minor,
               bool size_unspecified = false, const std::string& colourway = "Navy") {
    // The parameters are numbered, so the colourway is bound last as ?6 but stands third. The
    // total is worked out in SQL: 5 pieces at 150000 give 750000. The order's own total is not
    // touched.
    db().execute(
        "INSERT INTO sales_order_lines (sales_order_id, style_id, colourway, unit_price_minor, "
        "qty, line_total_minor, size_unspecified) VALUES (?1, ?2, ?6, ?3, ?4, ?3 * ?4, ?5)",
        order_id, style_id, unit_price_minor, qty, size_unspecified, colourway);
    return db().last_insert_rowid();
  }
  void returned(int64_t order_id, int64_t line_id, int64_t qty, const std::string& condition) {
    db().execute("INSERT INTO sales_returns (sales_order_id) VALUES (?1)", order_id);
    // The row id passed here is read before this statement runs, so it is still that of the
    // sales_returns row just inserted. No stock movement is made, even for a resellable piece.
    db().execute(
        "INSERT INTO sales_return_lines (return_id, line_id, size_label, qty, condition) VALUES "
        "(?1, ?2, 'M', ?3, ?4)",
        db().last_insert_rowid(), line_id, qty, condition);
  }

  int64_t count(const std::string& sql) { return db().query_int64(sql); }
  // The sqlite3 shell's rows for a query on the workspace's database.
  std::string sqlite(const std::string& sql) { return workspace_sqlite(dir(), sql); }
  // Every row the lab's tables and the audit log hold, as the shell prints them:
  // a refused request leaves this unchanged.
  std::string lab_rows() {
    // The word at the head of each row keeps equal values from different tables apart. Of jobs
    // only the ids are read, and of styles three columns, so a change to another column there goes
    // unseen.
    return sqlite(
        "SELECT 'decision', * FROM rnd_decisions; SELECT 'item', * FROM rnd_comp_items; "
        "SELECT 'price', * FROM rnd_comp_prices; SELECT 'pack', * FROM rnd_trend_packs; "
        "SELECT 'trend', * FROM rnd_trends; SELECT 'experiment', * FROM rnd_experiments; "
        "SELECT 'match', * FROM rnd_match_requests; SELECT 'job', id FROM jobs; "
        "SELECT 'style', id, season_id, code FROM styles; SELECT 'audit', * FROM audit_log;");
  }
};

}  // namespace loomaris::testing
