// The season review of a large season (2,000 styles, 200,000 sales lines with
// their stock movements and returns) through its route, the body written as
// the hosts send it, against its floor in the same run: the SQL aggregates
// that give the same figures, one grouped query per figure and the walk to
// 70 per cent as a window over the season's movements, every row stepped.
// Both report the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "api/open_workspace.hpp"
#include "api/router.hpp"
#include "core_state_of.hpp"
#include "json/reply_body.hpp"

using namespace loomaris;

namespace {

constexpr int kStyles = 2000;
constexpr int kColourways = 5;
constexpr int kOrders = 20000;
constexpr int kLinesPerOrder = 10;  // 200,000 sales lines

double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

// Every style received 36 pieces of each colourway on day one; each order's
// lines sell one or two pieces of ten styles, nine lines in ten with a size
// (a sale movement on the item), the rest without. One line in twenty comes
// back, alternately resellable (restocked) and damaged. Each style has an
// approved cost sheet, one in four a decision.
SharedCore& review_workspace() {
  static SharedCore core = [] {
    auto dir = std::filesystem::temp_directory_path() / "loomaris-bench-rnd";
    std::filesystem::remove_all(dir);
    CoreState c = api::open_workspace(dir);
    db::Connection& db = c.db;
    db::Transaction tx(db);
    db.exec(
        "INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027'), (2, 'Winter 2027');"
        "INSERT INTO users (id, username, role, password_hash) VALUES (1, 'mitu', 'Marketer', "
        "'x')");
    for (int k = 0; k < 20; ++k) {
      db.execute("INSERT INTO categories (id, name) VALUES (?1, ?2)", k + 1,
                 "Category " + std::to_string(19 - k));
    }
    for (int s = 0; s < kStyles; ++s) {
      // One style in 21 has no category.
      std::optional<int64_t> category;
      if (s % 21 != 20) category = s % 20 + 1;
      db.execute(
          "INSERT INTO styles (id, season_id, code, name, category_id, target_price) VALUES (?1, "
          "1, "
          "?2, ?3, ?4, ?5)",
          s + 1, "PJ-" + std::to_string(10000 + (s * 7919) % kStyles),
          "Relaxed linen panjabi " + std::to_string(s), category, 1000.0 + s);
      for (int w = 0; w < kColourways; ++w) {
        db.execute(
            "INSERT INTO stock_items (id, season_id, style_id, colourway, size_label, qty, "
            "opening_qty) VALUES (?1, 1, ?2, ?3, 'M', 0, 36)",
            s * kColourways + w + 1, s + 1, "Colourway " + std::to_string(w));
        db.execute(
            "INSERT INTO stock_movements (stock_item_id, kind, qty_delta, created_at) VALUES (?1, "
            "'grn', 36, '2027-01-01 08:00:00')",
            s * kColourways + w + 1);
      }
      db.execute(
          "INSERT INTO cost_sheets (style_id, status, currency, sell_through_bps) VALUES (?1, "
          "'approved', 'BDT', ?2)",
          s + 1, 6000 + s % 30 * 100);
      if (s % 4 == 0) {
        db.execute(
            "INSERT INTO rnd_decisions (style_id, from_season_id, decision, target_season_id, "
            "decided_by_user_id, decided_at) VALUES (?1, 1, ?2, 2, 1, datetime('now'))",
            s + 1, s % 8 == 0 ? "carry_over" : "undecided");
      }
    }
    const char* statuses[] = {"delivered", "delivered", "delivered", "partially_returned",
                              "shipped",   "confirmed", "new",       "cancelled"};
    int64_t line_no = 0;
    for (int o = 0; o < kOrders; ++o) {
      db.execute(
          "INSERT INTO sales_orders (id, order_no, season_id, customer_name, channel, status) "
          "VALUES (?1, ?2, 1, 'Rina', 'instagram', ?3)",
          o + 1, "SO-" + std::to_string(o + 1), statuses[o % 8]);
      const std::string at = "datetime('2027-01-02', '+" + std::to_string(o * 3) + " minutes')";
      for (int l = 0; l < kLinesPerOrder; ++l) {
        ++line_no;
        const int style = static_cast<int>((o * 13 + l * 197) % kStyles);
        const int qty = 1 + l % 2;
        const bool sized = line_no % 10 != 0;
        db.execute(
            "INSERT INTO sales_order_lines (id, sales_order_id, style_id, colourway, "
            "unit_price_minor, qty, line_total_minor, size_unspecified) VALUES (?1, ?2, ?3, "
            "'Colourway 0', ?4, ?5, ?4 * ?5, ?6)",
            line_no, o + 1, style + 1, 100000 + style, qty, !sized);
        const int64_t item = style * kColourways + l % kColourways + 1;
        if (sized) {
          db.execute(
              "INSERT INTO stock_movements (stock_item_id, kind, qty_delta, sales_order_id, "
              "created_at) VALUES (?1, 'sale', ?2, ?3, " +
                  at + ")",
              item, -qty, o + 1);
        }
        if (line_no % 20 == 0) {
          db.execute("INSERT INTO sales_returns (sales_order_id) VALUES (?1)", o + 1);
          const int64_t ret = db.last_insert_rowid();
          const bool resellable = line_no % 40 == 0;
          db.execute(
              "INSERT INTO sales_return_lines (return_id, line_id, size_label, qty, condition) "
              "VALUES (?1, ?2, 'M', 1, ?3)",
              ret, line_no, resellable ? "resellable" : "damaged");
          if (resellable && sized) {
            db.execute(
                "INSERT INTO stock_movements (stock_item_id, kind, qty_delta, "
                "sales_order_id, sales_return_id, created_at) VALUES (?1, "
                "'return_restock', 1, ?2, ?3, " +
                    at + ")",
                item, o + 1, ret);
          }
        }
      }
    }
    // Each item's balance is the sum of its movements, as the movement path leaves it.
    db.exec(
        "UPDATE stock_items SET qty = t.q FROM (SELECT stock_item_id, SUM(qty_delta) AS q FROM "
        "stock_movements GROUP BY stock_item_id) AS t WHERE t.stock_item_id = stock_items.id");
    tx.commit();
    return SharedCore(std::move(c));
  }();
  return core;
}

void BM_RouteGetRndReview2k(benchmark::State& state) {
  SharedCore& core = review_workspace();
  size_t bytes = 0;
  for (auto _ : state) {
    ApiReply reply =
        api::route_api_request(core, "GET", "/api/v1/rnd/review?season_id=1", std::nullopt);
    if (reply.status != 200) {
      state.SkipWithError("GET /rnd/review failed");
      break;
    }
    std::string body = json::body_text(reply);
    bytes = body.size();
    benchmark::DoNotOptimize(body);
  }
  CoreState& c = state_of(core);
  state.counters["body_bytes"] = static_cast<double>(bytes);
  state.counters["sales_lines"] =
      static_cast<double>(c.db.query_int64("SELECT count(*) FROM sales_order_lines"));
  state.counters["movements"] =
      static_cast<double>(c.db.query_int64("SELECT count(*) FROM stock_movements"));
  state.counters["peak_rss_mib"] = peak_rss_mib();
}
BENCHMARK(BM_RouteGetRndReview2k)->Unit(benchmark::kMillisecond);

// The same figures straight from SQL, one grouped query each, every row read;
// the movements lead their joins (CROSS JOIN), the plan that reads them once.
const char* const kAggregates[] = {
    "SELECT si.style_id, SUM(sm.qty_delta) FROM stock_movements sm CROSS JOIN stock_items si ON "
    "si.id "
    "= sm.stock_item_id WHERE si.season_id = ?1 AND sm.kind IN ('receipt', 'grn') GROUP BY "
    "si.style_id",
    "SELECT si.style_id, SUM(-sm.qty_delta) FROM stock_movements sm CROSS JOIN stock_items si ON "
    "si.id "
    "= sm.stock_item_id WHERE si.season_id = ?1 AND sm.kind IN ('sale', 'sale_reversal') GROUP "
    "BY si.style_id",
    "SELECT si.style_id, SUM(sm.qty_delta) FROM stock_movements sm CROSS JOIN stock_items si ON "
    "si.id "
    "= sm.stock_item_id WHERE si.season_id = ?1 AND sm.kind = 'return_restock' GROUP BY "
    "si.style_id",
    "SELECT style_id, SUM(qty) FROM stock_items WHERE season_id = ?1 GROUP BY style_id",
    "SELECT sol.style_id, SUM(sol.qty) FROM sales_order_lines sol JOIN sales_orders so ON so.id "
    "= sol.sales_order_id WHERE sol.size_unspecified = 1 AND so.status IN ('confirmed', "
    "'shipped', 'delivered', 'partially_returned', 'returned') AND so.season_id = ?1 GROUP BY "
    "sol.style_id",
    "SELECT sol.style_id, SUM(CASE WHEN srl.condition = 'resellable' AND sol.size_unspecified = "
    "1 THEN srl.qty ELSE 0 END), SUM(CASE WHEN srl.condition = 'damaged' THEN srl.qty ELSE 0 "
    "END), SUM(srl.qty * sol.unit_price_minor) FROM sales_return_lines srl JOIN "
    "sales_order_lines sol ON sol.id = srl.line_id JOIN sales_orders so ON so.id = "
    "sol.sales_order_id WHERE so.season_id = ?1 GROUP BY sol.style_id",
    "SELECT sol.style_id, SUM(sol.line_total_minor) FROM sales_order_lines sol JOIN sales_orders "
    "so ON so.id = sol.sales_order_id WHERE so.season_id = ?1 AND so.status IN ('delivered', "
    "'partially_returned', 'returned') GROUP BY sol.style_id",
    // The first receipt and the first sale at which the running count of
    // pieces sold reaches 70 per cent of those received, per style.
    "WITH received AS (SELECT si.style_id, SUM(sm.qty_delta) AS r FROM stock_movements sm CROSS "
    "JOIN "
    "stock_items si ON si.id = sm.stock_item_id WHERE si.season_id = ?1 AND sm.kind IN "
    "('receipt', 'grn') GROUP BY si.style_id), walk AS (SELECT si.style_id, sm.kind, "
    "sm.created_at, SUM(CASE WHEN sm.kind IN ('sale', 'sale_reversal') THEN -sm.qty_delta ELSE 0 "
    "END) OVER (PARTITION BY si.style_id ORDER BY sm.created_at, sm.id ROWS UNBOUNDED "
    "PRECEDING) AS s FROM stock_movements sm CROSS JOIN stock_items si ON si.id = sm.stock_item_id "
    "WHERE si.season_id = ?1 AND sm.kind IN ('receipt', 'grn', 'sale', 'sale_reversal')) SELECT "
    "w.style_id, MIN(CASE WHEN w.kind IN ('receipt', 'grn') THEN w.created_at END), MIN(CASE "
    "WHEN w.kind IN ('sale', 'sale_reversal') AND w.s * 10 >= received.r * 7 THEN w.created_at "
    "END) FROM walk w JOIN received ON received.style_id = w.style_id WHERE received.r >= 1 "
    "GROUP BY w.style_id",
    "SELECT style_id, sell_through_bps FROM cost_sheets WHERE status = 'approved' ORDER BY id",
    "SELECT s.id, s.code, s.name, s.target_price, c.name FROM styles s LEFT JOIN categories c ON "
    "c.id = s.category_id WHERE s.season_id = ?1",
    "SELECT style_id, decision FROM rnd_decisions WHERE from_season_id = ?1",
};

void BM_RawReviewAggregates2k(benchmark::State& state) {
  CoreState& core = state_of(review_workspace());
  for (auto _ : state) {
    size_t cells = 0;
    for (const char* sql : kAggregates) {
      db::Statement st = core.db.cached(sql);
      if (std::string_view(sql).find("?1") != std::string_view::npos) st.bind(1, int64_t{1});
      while (st.step()) {
        for (int i = 0; i < st.column_count(); ++i) {
          switch (st.column_type(i)) {
            case db::ColumnType::Integer:
              cells += static_cast<size_t>(st.get_int64(i));
              break;
            case db::ColumnType::Text:
              cells += st.get_text(i).size();
              break;
            default:
              break;
          }
        }
      }
    }
    benchmark::DoNotOptimize(cells);
  }
  state.counters["peak_rss_mib"] = peak_rss_mib();
}
BENCHMARK(BM_RawReviewAggregates2k)->Unit(benchmark::kMillisecond);

}  // namespace
