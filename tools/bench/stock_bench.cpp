// The stock list of a large warehouse (50,000 items with 200,000 movements in
// their ledger) through its route, the body written as the hosts send it,
// against its floor in the same run: one SQL query stepping through the same
// rows and reading every column.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "api/router.hpp"
#include "json/reply_body.hpp"
#include "workspace/open_workspace.hpp"

using namespace loomaris;

namespace {

constexpr int kStyles = 500;
constexpr int kColourways = 10;
constexpr int kSizes = 10;  // 500 x 10 x 10 = 50,000 items

// Each item received 40, sold 3 and 2, and was adjusted up by 1: four
// movements, a balance of 36 that is their sum, as the movement path leaves it.
SharedCore& stock_workspace() {
  static SharedCore core = [] {
    auto dir = std::filesystem::temp_directory_path() / "loomaris-bench-stock";
    std::filesystem::remove_all(dir);
    CoreState c = workspace::open_workspace(dir);
    db::Transaction tx(c.db);
    c.db.exec("INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027')");
    const char* sizes[kSizes] = {"XS", "S", "M", "L", "XL", "2XL", "3XL", "28", "30", "32"};
    for (int s = 0; s < kStyles; ++s) {
      c.db.execute("INSERT INTO styles (season_id, code, name) VALUES (1, ?1, ?2)",
                   "PJ-" + std::to_string(10000 + s), "Relaxed linen panjabi " + std::to_string(s));
      int64_t style = c.db.last_insert_rowid();
      for (int w = 0; w < kColourways; ++w) {
        for (const char* size : sizes) {
          c.db.execute(
              "INSERT INTO stock_items (season_id, style_id, colourway, size_label, bin, qty, "
              "opening_qty) VALUES (1, ?1, ?2, ?3, ?4, 36, 40)",
              style, "Colourway " + std::to_string(w), size,
              w % 3 ? std::optional<std::string>("A-" + std::to_string(w)) : std::nullopt);
          int64_t item = c.db.last_insert_rowid();
          c.db.execute(
              "INSERT INTO stock_movements (stock_item_id, kind, qty_delta, reason) VALUES "
              "(?1, 'grn', 40, NULL), (?1, 'sale', -3, NULL), (?1, 'sale', -2, NULL), "
              "(?1, 'adjustment', 1, 'shelf count')",
              item);
        }
      }
    }
    tx.commit();
    return SharedCore(std::move(c));
  }();
  return core;
}

CoreState& state_of(SharedCore& shared) {
  return shared.with_lock([](CoreState& state) -> CoreState& { return state; });
}

void BM_RouteGetStock50k(benchmark::State& state) {
  SharedCore& core = stock_workspace();
  size_t bytes = 0;
  for (auto _ : state) {
    ApiReply reply = api::route_api_request(core, "GET", "/api/v1/stock", std::nullopt);
    if (reply.status != 200) {
      state.SkipWithError("GET /stock failed");
      break;
    }
    std::string body = json::body_text(reply);
    bytes = body.size();
    benchmark::DoNotOptimize(body);
  }
  state.counters["body_bytes"] = static_cast<double>(bytes);
  state.counters["movements"] =
      static_cast<double>(state_of(core).db.query_int64("SELECT count(*) FROM stock_movements"));
}
BENCHMARK(BM_RouteGetStock50k)->Unit(benchmark::kMillisecond);

void BM_RawStockQuery50k(benchmark::State& state) {
  CoreState& core = state_of(stock_workspace());
  for (auto _ : state) {
    auto st = core.db.cached(
        "SELECT si.id, si.season_id, si.style_id, si.colourway, si.size_label, si.bin, si.qty, "
        "si.opening_qty, si.created_at, si.updated_at, st.code, st.name, se.name "
        "FROM stock_items si JOIN styles st ON st.id = si.style_id "
        "JOIN seasons se ON se.id = si.season_id "
        "WHERE (?1 IS NULL OR si.season_id = ?1) ORDER BY st.code, si.colourway, si.size_label");
    st.bind(1, db::null);
    size_t cells = 0;
    while (st.step()) {
      cells += static_cast<size_t>(st.get_int64(0) + st.get_int64(1) + st.get_int64(2));
      cells += st.get_text(3).size() + st.get_text(4).size();
      cells += st.get_opt_text(5).value_or("").size();
      cells += static_cast<size_t>(st.get_int64(6) + st.get_int64(7));
      cells += st.get_text(8).size() + st.get_text(9).size();
      cells += st.get_text(10).size() + st.get_text(11).size() + st.get_text(12).size();
    }
    benchmark::DoNotOptimize(cells);
  }
}
BENCHMARK(BM_RawStockQuery50k)->Unit(benchmark::kMillisecond);

}  // namespace
