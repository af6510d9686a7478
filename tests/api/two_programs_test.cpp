// Two programs on one workspace: two request drivers send the same moves on
// the same orders at the same moment. Whatever the interleaving, each move
// happens once: one program's request succeeds and the other is refused for
// the state the first left, and the ledger, the receipts and the audit log
// agree with the final rows (read with the sqlite3 shell).
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "production/production_fixture.hpp"
#include "sales/sales_fixture.hpp"
#include "support/racing_drivers.hpp"

namespace loomaris {
namespace {

using testing::ProductionWorkspace;
using testing::RaceReplies;
using testing::SalesWorkspace;

constexpr int kOrders = 20;

Json post(const std::string& path, Json body) {
  return Json{{"method", "POST"}, {"path", "/api/v1/" + path}, {"body", std::move(body)}};
}

int status_of(const Json& reply) {
  return reply["status"].get<int>();
}
bool succeeded(const Json& reply) {
  return status_of(reply) >= 200 && status_of(reply) < 300;
}

// What the two programs answered, order by order.
struct Outcomes {
  int both_succeeded = 0;
  int neither_succeeded = 0;
  // Replies that are neither a success nor the refusal the move gives for the
  // state the other program left (409 invalid_transition naming that state):
  // a 500, a constraint failure, a refusal for a state half-read.
  std::vector<std::string> other_replies;
};

Outcomes tally(const RaceReplies& replies, const std::string& refusal) {
  Outcomes out;
  for (size_t i = 0; i < replies.first.size(); ++i) {
    const bool a = succeeded(replies.first[i]);
    const bool b = succeeded(replies.second[i]);
    if (a && b) ++out.both_succeeded;
    if (!a && !b) ++out.neither_succeeded;
    for (const Json* reply : {&replies.first[i], &replies.second[i]}) {
      if (succeeded(*reply)) continue;
      const Json& error = (*reply)["body"]["error"];
      if (status_of(*reply) == 409 && error["code"] == "invalid_transition" &&
          error["message"].get<std::string>().find(refusal) != std::string::npos) {
        continue;
      }
      out.other_replies.push_back(reply->dump());
    }
  }
  return out;
}

// The ledger's rules, as counts of the rows that break them (all "0"): a
// balance that is not the sum of its movements (the opening stock being the
// first of them), an opening that is not that first movement, a negative balance.
std::string ledger_breaks(const std::filesystem::path& dir) {
  return testing::workspace_sqlite(
      dir,
      "SELECT count(*) FROM stock_items i WHERE qty <> (SELECT COALESCE(SUM(qty_delta), 0) FROM "
      "stock_movements m WHERE m.stock_item_id = i.id); "
      "SELECT count(*) FROM stock_items i WHERE opening_qty <> (SELECT qty_delta FROM "
      "stock_movements m WHERE m.stock_item_id = i.id ORDER BY id LIMIT 1); "
      "SELECT count(*) FROM stock_items WHERE qty < 0;");
}

// A row's name as a test name: its letters and digits.
template <typename Row>
std::string case_name(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

// ---- sales: confirm, cancel and returns ----

enum class SalesMove { Confirm, Cancel, Return };

struct SalesRace {
  const char* name;
  const char* start;  // the orders' state before the race: new, confirmed or delivered
  SalesMove first;
  SalesMove second;
  const char* final_status;
  int net_pieces;       // each order's net stock movement afterwards
  const char* refusal;  // a part of the refusal of the move that comes second
};

const SalesRace kSalesRaces[] = {
    {"confirm x2", "new", SalesMove::Confirm, SalesMove::Confirm, "confirmed", -2,
     "is confirmed — only a new order can be confirmed"},
    {"cancel x2", "confirmed", SalesMove::Cancel, SalesMove::Cancel, "cancelled", 0,
     "is cancelled — a delivered or closed order cannot be cancelled; record a return instead"},
    {"confirm against cancel", "new", SalesMove::Confirm, SalesMove::Cancel, "cancelled", 0,
     "is cancelled — only a new order can be confirmed"},
    {"return the same pieces x2", "delivered", SalesMove::Return, SalesMove::Return, "returned", 0,
     "is returned — a return is recorded against a shipped or delivered order"},
};

class SalesRaces : public ::testing::TestWithParam<SalesRace> {};

TEST_P(SalesRaces, EachMoveHappensOnceAndTheLedgerAgrees) {
  const SalesRace& race = GetParam();
  SalesWorkspace ws;
  const int64_t style = ws.style("PJ-01", 25.0);
  ws.receive(style, "Navy", "M", 1000);
  std::vector<int64_t> orders;
  for (int i = 0; i < kOrders; ++i) {
    orders.push_back(ws.create_order(Json::array(
        {SalesWorkspace::sized_line(style, "Navy", R"([{"size_label":"M","qty":2}])")})));
  }
  const Json actor{{"actor_id", SalesWorkspace::kCeo}};
  const std::string start = race.start;
  for (int64_t order : orders) {
    const std::string path = "/api/v1/sales/orders/" + std::to_string(order);
    if (start != "new") {
      ASSERT_EQ(ws.call("POST", path + "/confirm", actor).status, 200);
    }
    if (start == "delivered") {
      ASSERT_EQ(ws.call("POST", path + "/ship", actor).status, 200);
      ASSERT_EQ(ws.call("POST", path + "/deliver", actor).status, 200);
    }
  }
  auto requests = [&](SalesMove move) {
    std::vector<Json> out;
    for (int64_t order : orders) {
      const std::string path = "sales/orders/" + std::to_string(order);
      if (move == SalesMove::Confirm) out.push_back(post(path + "/confirm", actor));
      if (move == SalesMove::Cancel) out.push_back(post(path + "/cancel", actor));
      if (move == SalesMove::Return) {
        const int64_t line = ws.db().query_int64(
            "SELECT id FROM sales_order_lines WHERE sales_order_id = ?1", order);
        out.push_back(post(path + "/returns", {{"actor_id", SalesWorkspace::kCeo},
                                               {"lines",
                                                {{{"line_id", line},
                                                  {"size_label", "M"},
                                                  {"qty", 2},
                                                  {"condition", "resellable"}}}}}));
      }
    }
    return out;
  };

  const RaceReplies replies =
      testing::race_drivers(ws.dir(), requests(race.first), requests(race.second));
  const Outcomes outcomes = tally(replies, race.refusal);
  EXPECT_EQ(outcomes.other_replies, std::vector<std::string>{});
  if (race.first == race.second) {
    EXPECT_EQ(outcomes.both_succeeded, 0) << "of " << kOrders << " orders";
    EXPECT_EQ(outcomes.neither_succeeded, 0) << "of " << kOrders << " orders";
  } else {
    // A cancel always succeeds: before the confirm, or after it, giving the pieces back.
    for (const Json& reply : replies.second) EXPECT_TRUE(succeeded(reply)) << reply.dump();
  }

  EXPECT_EQ(ledger_breaks(ws.dir()), "0\n0\n0\n");
  // Orders whose state, ledger or audit rows break the race's outcome, all "0":
  // the final state; the net pieces; a movement of one kind twice; a
  // move's audit row missing or twice; the last audit row naming another state.
  EXPECT_EQ(
      ws.sqlite("SELECT count(*) FROM sales_orders WHERE status <> '" +
                std::string(race.final_status) +
                "'; "
                "SELECT count(*) FROM sales_orders o WHERE (SELECT COALESCE(SUM(qty_delta), "
                "0) FROM stock_movements WHERE sales_order_id = o.id) <> " +
                std::to_string(race.net_pieces) +
                "; "
                "SELECT count(*) FROM (SELECT 1 FROM stock_movements WHERE sales_order_id IS "
                "NOT NULL GROUP BY sales_order_id, kind HAVING count(*) > 1); "
                "SELECT count(*) FROM (SELECT 1 FROM audit_log WHERE action LIKE 'sales.%' "
                "GROUP BY action, json_extract(detail, '$.sales_order_id'), json_extract(detail, "
                "'$.to') HAVING count(*) > 1); "
                "WITH moves AS (SELECT json_extract(detail, '$.sales_order_id') AS order_id, "
                "CASE action WHEN 'sales.order_confirmed' THEN 'confirmed' WHEN "
                "'sales.order_cancelled' THEN 'cancelled' WHEN 'sales.order_moved' THEN "
                "json_extract(detail, '$.to') ELSE json_extract(detail, '$.status') END AS "
                "status, row_number() OVER (PARTITION BY json_extract(detail, "
                "'$.sales_order_id') ORDER BY id DESC) AS latest FROM audit_log WHERE "
                "action IN ('sales.order_confirmed', 'sales.order_cancelled', "
                "'sales.order_moved', 'sales.return_recorded')) "
                "SELECT count(*) FROM sales_orders o LEFT JOIN moves m ON m.order_id = o.id "
                "AND m.latest = 1 WHERE m.status IS NOT o.status;"),
      "0\n0\n0\n0\n0\n");
  EXPECT_EQ(ws.sqlite("SELECT SUM(qty) FROM stock_items"),
            std::to_string(1000 + kOrders * race.net_pieces) + "\n");
}

INSTANTIATE_TEST_SUITE_P(TwoPrograms, SalesRaces, ::testing::ValuesIn(kSalesRaces),
                         case_name<SalesRace>);

// ---- production: completion into stock, a status move ----

struct ProductionRace {
  const char* name;
  const char* start;  // the orders' status before the race
  const char* target;
};

const ProductionRace kProductionRaces[] = {
    {"complete x2", "shipped", "completed"},
    {"start production x2", "placed", "in_production"},
};

// The refusal of a move to the status the order already has.
std::string same_status_refusal(const std::string& status) {
  return "cannot move from " + status + " to " + status + " — the lifecycle is placed";
}

class ProductionRaces : public ::testing::TestWithParam<ProductionRace> {};

TEST_P(ProductionRaces, EachMoveHappensOnceAndEachCompletionReceivesOnce) {
  const ProductionRace& race = GetParam();
  ProductionWorkspace ws;
  std::vector<Json> requests;
  for (int i = 0; i < kOrders; ++i) {
    const int64_t id = ws.place_direct(ws.version_id);
    ws.db().execute("DELETE FROM production_quantities WHERE production_order_id = ?1", id);
    ws.db().execute(
        "INSERT INTO production_quantities (production_order_id, colourway_id, size_label, "
        "quantity, produced_qty) VALUES (?1, 5, 'S', 10, 10), (?1, 7, 'M', 5, 4)",
        id);
    ws.db().execute("UPDATE production_orders SET status = ?1 WHERE id = ?2", race.start, id);
    requests.push_back(post("production/orders/" + std::to_string(id) + "/transition",
                            {{"status", race.target}, {"actor_id", 2}}));
  }

  const RaceReplies replies = testing::race_drivers(ws.dir(), requests, requests);
  const Outcomes outcomes = tally(replies, same_status_refusal(race.target));
  EXPECT_EQ(outcomes.other_replies, std::vector<std::string>{});
  EXPECT_EQ(outcomes.both_succeeded, 0) << "of " << kOrders << " orders";
  EXPECT_EQ(outcomes.neither_succeeded, 0) << "of " << kOrders << " orders";

  EXPECT_EQ(ledger_breaks(ws.dir()), "0\n0\n0\n");
  const bool completes = std::string(race.target) == "completed";
  // The final status; one transition audit row per order, naming it; one
  // receipt per completed order and one movement per quantity row.
  EXPECT_EQ(
      testing::workspace_sqlite(
          ws.dir(),
          "SELECT (SELECT count(*) FROM production_orders WHERE status = '" +
              std::string(race.target) +
              "') || '/' || (SELECT count(*) FROM audit_log WHERE action = "
              "'production.transition' AND json_extract(detail, '$.to') = '" +
              std::string(race.target) +
              "') || '/' || (SELECT count(DISTINCT json_extract(detail, '$.production_order_id')) "
              "FROM audit_log WHERE action = 'production.transition') || '/' || (SELECT count(*) "
              "FROM stock_receipts) || '/' || (SELECT count(*) FROM stock_movements WHERE kind = "
              "'receipt') || '/' || (SELECT COALESCE(SUM(qty), 0) FROM stock_items)"),
      std::to_string(kOrders) + "/" + std::to_string(kOrders) + "/" + std::to_string(kOrders) +
          "/" + std::to_string(completes ? kOrders : 0) + "/" +
          std::to_string(completes ? 2 * kOrders : 0) + "/" +
          std::to_string(completes ? 14 * kOrders : 0) + "\n");
}

INSTANTIATE_TEST_SUITE_P(TwoPrograms, ProductionRaces, ::testing::ValuesIn(kProductionRaces),
                         case_name<ProductionRace>);

}  // namespace
}  // namespace loomaris
