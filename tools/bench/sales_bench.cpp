// Sales against the stock ledger and the printed invoice.
//
// Confirming a 50-line order (two sizes a line, 100 sale movements) through
// its route on the large warehouse of stock_ledger.hpp, beside the same order
// confirmed where the ledger holds only the order's own 100 items: the
// movement path must not slow down as the ledger grows. Each order is made,
// and afterwards cancelled so the stock comes back, outside the timing.
//
// The invoice as a whole process (the request driver opening the workspace
// and answering GET /sales/orders/{id}/invoice: drawing, file and row),
// beside a headless Chromium printing the same invoice written as HTML.
// Both report the largest resident set of the process they time; the
// confirmations report the benchmark program's own peak (the ledger included).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "api/open_workspace.hpp"
#include "api/router.hpp"
#include "base/dates.hpp"
#include "core_state_of.hpp"
#include "db/db_clock.hpp"
#include "frame/settings.hpp"
#include "invoice_html.hpp"
#include "stock_ledger.hpp"
#include "timed_process.hpp"

using namespace loomaris;

namespace {

constexpr int kOrderLines = 50;

// Styles 1 to 50 in "Colourway 0", one M and one L each, at a fixed price.
Json fifty_line_order() {
  Json lines = Json::array();
  for (int s = 1; s <= kOrderLines; ++s) {
    lines.push_back({{"style_id", s},
                     {"colourway", "Colourway 0"},
                     {"unit_price_minor", 245000},
                     {"sizes", Json::parse(R"([{"size_label":"M","qty":1},
                                               {"size_label":"L","qty":1}])")}});
  }
  return {{"customer_name", "Ayesha Rahman"}, {"channel", "facebook"}, {"lines", lines}};
}

SharedCore& large_ledger() {
  static SharedCore core(benchtools::large_stock_ledger("loomaris-bench-sales-ledger"));
  return core;
}

// Only the order's own items, each with its one goods-received movement.
SharedCore& small_ledger() {
  static SharedCore core = [] {
    CoreState c = benchtools::fresh_season_workspace("loomaris-bench-sales-small");
    db::Transaction tx(c.db);
    for (int s = 0; s < kOrderLines; ++s) {
      c.db.execute("INSERT INTO styles (season_id, code, name) VALUES (1, ?1, 'Panjabi')",
                   "PJ-" + std::to_string(10000 + s));
      int64_t style = c.db.last_insert_rowid();
      for (const char* size : {"M", "L"}) {
        c.db.execute(
            "INSERT INTO stock_items (season_id, style_id, colourway, size_label, qty, "
            "opening_qty) VALUES (1, ?1, 'Colourway 0', ?2, 36, 36)",
            style, size);
        c.db.execute(
            "INSERT INTO stock_movements (stock_item_id, kind, qty_delta) VALUES (?1, 'grn', 36)",
            c.db.last_insert_rowid());
      }
    }
    tx.commit();
    return SharedCore(std::move(c));
  }();
  return core;
}

std::string order_path(const ApiReply& created, const std::string& step) {
  return "/api/v1/sales/orders/" +
         std::to_string(created.body["sales_order"]["id"].get<int64_t>()) + "/" + step;
}

void confirm_fifty_lines(benchmark::State& state, SharedCore& core) {
  const Json order = fifty_line_order();
  for (auto _ : state) {
    state.PauseTiming();
    ApiReply created = api::route_api_request(core, "POST", "/api/v1/sales/orders", order);
    if (created.status != 201) {
      state.SkipWithError("the order was refused");
      break;
    }
    state.ResumeTiming();
    ApiReply confirmed =
        api::route_api_request(core, "POST", order_path(created, "confirm"), std::nullopt);
    state.PauseTiming();
    if (confirmed.status != 200 ||
        api::route_api_request(core, "POST", order_path(created, "cancel"), std::nullopt).status !=
            200) {
      state.SkipWithError("the confirmation or its cancel failed");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["movements"] =
      static_cast<double>(state_of(core).db.query_int64("SELECT count(*) FROM stock_movements"));
  struct rusage self {};
  getrusage(RUSAGE_SELF, &self);
  state.counters["bench_peak_rss_kb"] = static_cast<double>(self.ru_maxrss);
}

void BM_ConfirmFiftyLines_LargeLedger(benchmark::State& state) {
  confirm_fifty_lines(state, large_ledger());
}
BENCHMARK(BM_ConfirmFiftyLines_LargeLedger)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConfirmFiftyLines_EmptyLedger(benchmark::State& state) {
  confirm_fifty_lines(state, small_ledger());
}
BENCHMARK(BM_ConfirmFiftyLines_EmptyLedger)->Unit(benchmark::kMillisecond)->UseRealTime();

// A shipped and partly refunded order of twelve lines with a brand, in a
// workspace the request driver opens; the driver's request file beside it.
struct InvoiceWorkspace {
  std::filesystem::path dir;
  std::filesystem::path request;
};

const InvoiceWorkspace& invoice_workspace() {
  static InvoiceWorkspace ws = [] {
    InvoiceWorkspace out;
    out.dir = std::filesystem::temp_directory_path() / "loomaris-bench-invoice";
    std::filesystem::remove_all(out.dir);
    SharedCore core(api::open_workspace(out.dir));
    CoreState& c = state_of(core);
    c.db.exec("INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027');");
    settings::write_text(c.db, settings::kBrandName, "Loomaris Atelier");
    Json lines = Json::array();
    for (int s = 0; s < 12; ++s) {
      c.db.execute(
          "INSERT INTO styles (season_id, code, name, target_price) VALUES (1, ?1, ?2, 2450)",
          "PJ-" + std::to_string(100 + s), "Relaxed linen panjabi");
      lines.push_back({{"style_id", c.db.last_insert_rowid()},
                       {"colourway", "Indigo"},
                       {"sizes", Json::parse(R"([{"size_label":"S","qty":1},
                                                 {"size_label":"M","qty":2},
                                                 {"size_label":"L","qty":1}])")}});
    }
    ApiReply created = api::route_api_request(core, "POST", "/api/v1/sales/orders",
                                              Json{{"customer_name", "Ayesha Rahman"},
                                                   {"customer_phone", "01711-000000"},
                                                   {"channel", "whatsapp"},
                                                   {"courier", "Pathao"},
                                                   {"consignment_id", "PT-884201"},
                                                   {"lines", lines}});
    if (created.status != 201) throw std::runtime_error("the invoice order was refused");
    c.db.exec(
        "UPDATE sales_orders SET status = 'partially_returned', refunded_minor = 245000, "
        "pay_state = 'cod_received'");
    out.request = out.dir / "invoice-request.jsonl";
    std::ofstream(out.request) << R"({"method":"GET","path":"/api/v1/sales/orders/1/invoice"})"
                               << "\n";
    return out;
  }();
  return ws;
}

void BM_InvoiceAsAProcess(benchmark::State& state) {
  const InvoiceWorkspace& ws = invoice_workspace();
  const std::string driver =
      (std::filesystem::canonical("/proc/self/exe").parent_path() / "loomaris-api").string();
  long peak = 0;
  for (auto _ : state) {
    benchtools::ProcessRun run =
        benchtools::run_process_measured({driver, ws.dir.string()}, ws.request);
    state.SetIterationTime(run.ms / 1000);
    peak = std::max(peak, run.peak_rss_kb);
  }
  state.counters["peak_rss_kb"] = static_cast<double>(peak);
  state.counters["pdf_bytes"] =
      static_cast<double>(std::filesystem::file_size(ws.dir / "exports" / "Invoice-SO-1.pdf"));
}
BENCHMARK(BM_InvoiceAsAProcess)->Unit(benchmark::kMillisecond)->UseManualTime();

// Skipped without LOOMARIS_CHROMIUM or /usr/bin/chromium.
void BM_ChromiumInvoicePrint(benchmark::State& state) {
  const char* given = std::getenv("LOOMARIS_CHROMIUM");
  const std::string chromium = given ? given : "/usr/bin/chromium";
  if (!std::filesystem::exists(chromium)) {
    state.SkipWithError("no chromium");
    return;
  }
  const InvoiceWorkspace& ws = invoice_workspace();
  auto work = std::filesystem::temp_directory_path() / "loomaris-bench-invoice-html";
  std::filesystem::remove_all(work);
  {
    SharedCore core(api::open_workspace(ws.dir));
    CoreState& c = state_of(core);
    const std::string now = db::db_now_iso8601(c.db);
    benchtools::write_invoice_html(sales::read_invoice_input(c.db, 1, format_display_date(now)),
                                   "Loomaris Atelier", work / "html");
  }
  long peak = 0;
  int run = 0;
  for (auto _ : state) {
    auto profile = work / ("profile-" + std::to_string(run++));
    benchtools::ProcessRun printed =
        benchtools::run_process_measured(benchtools::chromium_print_argv(
            chromium, profile, work / "chromium.pdf", work / "html" / "index.html"));
    state.SetIterationTime(printed.ms / 1000);
    peak = std::max(peak, printed.peak_rss_kb);
    std::filesystem::remove_all(profile);
  }
  state.counters["peak_rss_kb"] = static_cast<double>(peak);
}
BENCHMARK(BM_ChromiumInvoicePrint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
