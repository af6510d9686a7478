// Workspaces for the sales suite: the users the orders guard tells apart, two
// seasons (the first with a showroom date), priced styles made with plain
// SQL, orders written straight into the tables, and short readers.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::testing {

class SalesWorkspace : public TestWorkspace {
 public:
  static constexpr int64_t kCeo = 1;
  static constexpr int64_t kShowroomStaff = 2;
  static constexpr int64_t kDesigner = 3;
  static constexpr int64_t kDisabledShowroomStaff = 4;

  // Seasons 1 "Eid 2027" (showroom 2027-03-01) and 2 "Winter 2027" (no date).
  SalesWorkspace() {
    db().exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo, disabled) VALUES "
        "(1, 'nadia', 'CEO', 'x', 1, 0), (2, 'rumi', 'Showroom Staff', 'x', 0, 0), "
        "(3, 'sara', 'Designer', 'x', 0, 0), (4, 'tuhin', 'Showroom Staff', 'x', 0, 1);"
        "INSERT INTO seasons (id, name, showroom_date) VALUES (1, 'Eid 2027', '2027-03-01'), "
        "(2, 'Winter 2027', NULL);");
  }
  db::Connection& db() { return core().db; }

  int64_t style(const std::string& code, std::optional<double> price, int64_t season_id = 1,
                const std::string& name = "Panjabi") {
    db().execute("INSERT INTO styles (season_id, code, name, target_price) VALUES (?1, ?2, ?3, ?4)",
                 season_id, code, name, price);
    return db().last_insert_rowid();
  }
  // An order row as a later request would have left it.
  int64_t order(int64_t season_id, const std::string& status, const std::string& pay_state,
                int64_t total_minor, int64_t refunded_minor = 0,
                const std::string& created_at = "2027-03-05 10:00:00") {
    int64_t id = db().query_int64("SELECT COALESCE(MAX(id), 0) + 1 FROM sales_orders");
    db().execute(
        "INSERT INTO sales_orders (id, order_no, season_id, customer_name, channel, status, "
        "pay_state, total_minor, refunded_minor, created_at, updated_at) "
        "VALUES (?1, 'SO-' || ?1, ?2, 'Ayesha', 'facebook', ?3, ?4, ?5, ?6, ?7, ?7)",
        id, season_id, status, pay_state, total_minor, refunded_minor, created_at);
    return id;
  }

  // Pieces received through POST /stock/grn into the item of (season, style, colourway, size).
  void receive(int64_t style_id, const std::string& colourway, const std::string& size, int64_t qty,
               int64_t season_id = 1) {
    ApiReply reply = call("POST", "/api/v1/stock/grn",
                          Json{{"season_id", season_id},
                               {"style_id", style_id},
                               {"colourway", colourway},
                               {"size_label", size},
                               {"qty", qty}});
    if (reply.status != 201) throw std::runtime_error("GRN refused: " + reply.body.dump());
  }
  // A new order made through POST /sales/orders from its lines; its id.
  int64_t create_order(Json lines) {
    ApiReply reply = call(
        "POST", "/api/v1/sales/orders",
        Json{{"customer_name", "Ayesha"}, {"channel", "facebook"}, {"lines", std::move(lines)}});
    if (reply.status != 201) throw std::runtime_error("order refused: " + reply.body.dump());
    return reply.body["sales_order"]["id"].get<int64_t>();
  }
  // A sized line of an order request; sizes as [{"size_label", "qty"}, ...].
  static Json sized_line(int64_t style_id, const std::string& colourway, const char* sizes) {
    return {{"style_id", style_id}, {"colourway", colourway}, {"sizes", Json::parse(sizes)}};
  }

  // The sqlite3 shell's rows for a query on the workspace's database.
  std::string sqlite(const std::string& sql) { return workspace_sqlite(dir(), sql); }
};

}  // namespace loomaris::testing
