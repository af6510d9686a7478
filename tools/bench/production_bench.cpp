// Production orders at scale. The order list of a workspace with 10,000
// orders through its route, the body written as the hosts send it, against
// its floor in the same run: one SQL query stepping through the same rows and
// reading every column the summaries show. And the road of one order through
// its requests (placed, moved into production, checked, shipped and completed
// into stock) on that workspace against the same on a workspace of 10 orders:
// nothing on the road should grow with the workspace. The road's wall time is
// mostly its six commits waiting for the disk; its CPU time is the work.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "api/open_workspace.hpp"
#include "api/router.hpp"
#include "base/digest.hpp"
#include "core_state_of.hpp"
#include "json/canonical_writer.hpp"
#include "json/reply_body.hpp"
#include "query_floor.hpp"

using namespace loomaris;

namespace {

constexpr int kStyles = 100;
constexpr int kVendors = 20;
const char* const kSizes[] = {"S", "M", "L", "XL"};

// Two colourways (ids 1 and 2 of the one version of every style's pack) and four sizes.
std::string pack_snapshot() {
  return json::to_compact(Json{{"colourways", Json::array({Json{{"id", 1}, {"name", "Navy"}},
                                                           Json{{"id", 2}, {"name", "Sand"}}})},
                               {"size_set", Json::array({"S", "M", "L", "XL"})}});
}

// A workspace of `orders` orders spread over the styles and vendors, each
// with four quantity rows, its eight milestones and a final QC check; nine in
// ten are completed with their stock receipt and its four movements.
SharedCore production_workspace(const std::string& name, int orders) {
  auto dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir);
  CoreState c = api::open_workspace(dir);
  db::Connection& db = c.db;
  db::Transaction tx(db);
  db.exec(
      "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES (1, 'nadia', 'CEO', "
      "'x', 1), (2, 'karim', 'Project Manager', 'x', 0), (4, 'mitu', 'Merchandiser', 'x', 0);"
      "INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027');");
  const std::string snapshot = pack_snapshot();
  for (int s = 1; s <= kStyles; ++s) {
    db.execute("INSERT INTO styles (id, season_id, code, name) VALUES (?1, 1, ?2, ?3)", int64_t{s},
               "PJ-" + std::to_string(100 + s), "Panjabi " + std::to_string(s));
    db.execute("INSERT INTO tech_packs (id, style_id) VALUES (?1, ?1)", int64_t{s});
    db.execute(
        "INSERT INTO tech_pack_versions (id, tech_pack_id, version_no, version_label, "
        "lifecycle_status, source, snapshot_json, snapshot_hash, change_summary, issued_at) "
        "VALUES (?1, ?1, 1, 'v1', 'Approved for Bulk', 'human', ?2, ?3, 'Issue', "
        "'2027-01-05 10:00:00')",
        int64_t{s}, snapshot, sha256_hex(snapshot));
    for (int w = 1; w <= 2; ++w) {
      db.execute("INSERT INTO tech_pack_colourways (id, version_id, name) VALUES (?1, ?2, ?3)",
                 int64_t{2 * (s - 1) + w}, int64_t{s}, w == 1 ? "Navy" : "Sand");
      for (const char* size : kSizes) {
        db.execute(
            "INSERT INTO stock_items (season_id, style_id, colourway, size_label, qty, "
            "opening_qty) VALUES (1, ?1, ?2, ?3, 0, 0)",
            int64_t{s}, w == 1 ? "Navy" : "Sand", size);
      }
    }
  }
  for (int v = 1; v <= kVendors; ++v) {
    db.execute(
        "INSERT INTO vendors (id, name, kind, stage, source) VALUES (?1, ?2, 'factory', "
        "'approved', 'local')",
        int64_t{v}, "Vendor " + std::to_string(v));
  }
  const char* milestones[] = {"order_placed", "fabric_in", "cutting", "sewing",
                              "finishing",    "qc",        "packing", "delivery"};
  for (int o = 1; o <= orders; ++o) {
    const int64_t style = 1 + o % kStyles;
    const bool completed = o % 10 != 0;
    db.execute(
        "INSERT INTO production_orders (id, order_no, style_id, tech_pack_id, version_id, "
        "vendor_id, order_kind, status, quantity_total, unit_cost_minor, unit_cost_source, "
        "currency, agreed_total_minor, due_date, created_by_user_id) VALUES (?1, ?2, ?3, ?3, ?3, "
        "?4, 'bulk', ?5, 100, 380, 'direct', 'BDT', 38000, '2027-03-01', 2)",
        int64_t{o}, "PJ-" + std::to_string(100 + style) + "-PO-" + std::to_string(o), style,
        int64_t{1 + o % kVendors}, completed ? "completed" : "in_production");
    for (int w = 1; w <= 2; ++w) {
      for (int z = 0; z < 2; ++z) {
        db.execute(
            "INSERT INTO production_quantities (production_order_id, colourway_id, size_label, "
            "ratio, quantity, produced_qty) VALUES (?1, ?2, ?3, 1, 25, 24)",
            int64_t{o}, int64_t{2 * (style - 1) + w}, kSizes[z]);
        if (!completed) continue;
        db.execute(
            "INSERT INTO stock_movements (stock_item_id, kind, qty_delta, production_order_id, "
            "actor_user_id) SELECT id, 'receipt', 24, ?1, 2 FROM stock_items WHERE style_id = ?2 "
            "AND colourway = ?3 AND size_label = ?4",
            int64_t{o}, style, w == 1 ? "Navy" : "Sand", kSizes[z]);
      }
    }
    for (int m = 0; m < 8; ++m) {
      db.execute(
          "INSERT INTO production_milestones (production_order_id, milestone_key, label, "
          "planned_date, state, sort_order) VALUES (?1, ?2, ?2, '2027-02-01', 'done', ?3)",
          int64_t{o}, milestones[m], int64_t{m});
    }
    db.execute(
        "INSERT INTO production_qc_checks (production_order_id, stage, result, aql_level, "
        "checked_by_user_id) VALUES (?1, 'final', 'pass', '2.5', 4)",
        int64_t{o});
    if (completed) {
      db.execute(
          "INSERT INTO stock_receipts (production_order_id, received_total, ordered_total, "
          "actor_user_id) VALUES (?1, 96, 100, 2)",
          int64_t{o});
    }
  }
  db.exec(
      "UPDATE stock_items SET qty = (SELECT COALESCE(SUM(qty_delta), 0) FROM stock_movements "
      "WHERE stock_item_id = stock_items.id), opening_qty = qty");
  tx.commit();
  return SharedCore(std::move(c));
}

SharedCore& orders_10k() {
  static SharedCore core = production_workspace("loomaris-bench-production-10k", 10000);
  return core;
}

SharedCore& orders_10() {
  static SharedCore core = production_workspace("loomaris-bench-production-10", 10);
  return core;
}

// The process's peak resident memory so far, in MiB.
double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_RouteGetProductionOrders10k(benchmark::State& state) {
  SharedCore& core = orders_10k();
  size_t bytes = 0;
  for (auto _ : state) {
    ApiReply reply = api::route_api_request(core, "GET", "/api/v1/production/orders", std::nullopt);
    if (reply.status != 200) {
      state.SkipWithError("GET /production/orders failed");
      break;
    }
    std::string body = json::body_text(reply);
    bytes = body.size();
    benchmark::DoNotOptimize(body);
  }
  state.counters["body_bytes"] = static_cast<double>(bytes);
  state.counters["peak_rss_mib"] = peak_rss_mib();
}
BENCHMARK(BM_RouteGetProductionOrders10k)->Unit(benchmark::kMillisecond);

// The order's columns, its vendor and style, and its produced pieces, newest first.
void BM_RawProductionOrdersQuery10k(benchmark::State& state) {
  CoreState& core = state_of(orders_10k());
  for (auto _ : state) {
    auto st = core.db.cached(
        "SELECT o.id, o.order_no, o.rfq_packet_id, o.rfq_recipient_id, o.style_id, "
        "o.tech_pack_id, o.version_id, o.cost_sheet_id, o.vendor_id, o.order_kind, o.status, "
        "o.quantity_total, o.unit_cost_minor, o.unit_cost_source, o.currency, "
        "o.agreed_total_minor, o.due_date, o.showroom_date, o.created_by_user_id, o.created_at, "
        "o.updated_at, v.name, v.blacklisted, s.code, s.name, (SELECT "
        "COALESCE(SUM(q.produced_qty), "
        "0) FROM production_quantities q WHERE q.production_order_id = o.id) FROM "
        "production_orders o LEFT JOIN vendors v ON v.id = o.vendor_id LEFT JOIN styles s ON "
        "s.id = o.style_id ORDER BY o.id DESC");
    benchmark::DoNotOptimize(benchtools::read_every_cell(st));
  }
}
BENCHMARK(BM_RawProductionOrdersQuery10k)->Unit(benchmark::kMillisecond);

// One order's road through its requests. Between iterations, untimed, the
// order and what it wrote go again, so every iteration meets the same workspace.
void place_and_complete(benchmark::State& state, SharedCore& core) {
  CoreState& db_state = state_of(core);
  db::Connection& db = db_state.db;
  const int64_t last_order = db.query_int64("SELECT COALESCE(MAX(id), 0) FROM production_orders");
  const int64_t last_audit = db.query_int64("SELECT COALESCE(MAX(id), 0) FROM audit_log");
  const Json place = {{"vendor_id", 3},        {"version_id", 7},        {"order_kind", "bulk"},
                      {"quantity_total", 100}, {"unit_cost_minor", 380}, {"actor_id", 2}};
  auto move = [](const char* to) { return Json{{"status", to}, {"actor_id", 2}}; };
  const Json qc = {{"stage", "final"}, {"result", "pass"}, {"actor_id", 4}};
  for (auto _ : state) {
    ApiReply placed = api::route_api_request(core, "POST", "/api/v1/production/orders", place);
    if (placed.status != 201) {
      state.SkipWithError("placing failed");
      break;
    }
    const std::string path =
        "/api/v1/production/orders/" + std::to_string(placed.body["id"].get<int64_t>());
    bool ok = true;
    for (const auto& [tail, body] : {std::pair{"/transition", move("in_production")},
                                     {"/transition", move("qc_pending")},
                                     {"/qc", qc},
                                     {"/transition", move("shipped")},
                                     {"/transition", move("completed")}}) {
      ok = ok && api::route_api_request(core, "POST", path + tail, body).status == 200;
    }
    if (!ok) {
      state.SkipWithError("the order's road failed");
      break;
    }
    state.PauseTiming();
    db.exec(
        "UPDATE stock_items SET qty = qty - (SELECT COALESCE(SUM(qty_delta), 0) FROM "
        "stock_movements m WHERE m.stock_item_id = stock_items.id AND m.production_order_id > " +
        std::to_string(last_order) + ")");
    for (const char* table : {"stock_movements", "stock_receipts", "production_qc_checks",
                              "production_milestones", "production_quantities"}) {
      db.execute(std::string("DELETE FROM ") + table + " WHERE production_order_id > ?1",
                 last_order);
    }
    db.execute("DELETE FROM production_orders WHERE id > ?1", last_order);
    db.execute("DELETE FROM audit_log WHERE id > ?1", last_audit);
    state.ResumeTiming();
  }
  state.counters["peak_rss_mib"] = peak_rss_mib();
}

void BM_PlaceAndComplete10(benchmark::State& state) {
  place_and_complete(state, orders_10());
}
BENCHMARK(BM_PlaceAndComplete10)->Unit(benchmark::kMillisecond);

void BM_PlaceAndComplete10k(benchmark::State& state) {
  place_and_complete(state, orders_10k());
}
BENCHMARK(BM_PlaceAndComplete10k)->Unit(benchmark::kMillisecond);

}  // namespace
