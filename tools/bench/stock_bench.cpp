// The stock list of a large warehouse (50,000 items with 200,000 movements in
// their ledger) through its route, the body written as the hosts send it,
// against its floor in the same run: one SQL query stepping through the same
// rows and reading every column.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "api/router.hpp"
#include "core_state_of.hpp"
#include "json/reply_body.hpp"
#include "stock_ledger.hpp"

using namespace loomaris;

namespace {

SharedCore& stock_workspace() {
  static SharedCore core(benchtools::large_stock_ledger("loomaris-bench-stock"));
  return core;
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
