// The large warehouse the stock and sales benchmarks run on: 50,000 stock
// items (500 styles x 10 colourways x 10 sizes) with 200,000 movements in
// their ledger.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "api/open_workspace.hpp"
#include "frame/core_state.hpp"

namespace loomaris::benchtools {

inline constexpr int kLedgerStyles = 500;
inline constexpr int kLedgerColourways = 10;
inline constexpr int kLedgerSizes = 10;
inline constexpr const char* kLedgerSizeLabels[kLedgerSizes] = {"XS",  "S",   "M",  "L",  "XL",
                                                                "2XL", "3XL", "28", "30", "32"};

// A new workspace in the temporary folder `name` (emptied first) holding
// season 1 "Eid 2027".
inline CoreState fresh_season_workspace(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir);
  CoreState c = api::open_workspace(dir);
  c.db.exec("INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027')");
  return c;
}

// The warehouse in a fresh season workspace of that name. Each
// item received 40, sold 3 and 2, and was adjusted up by 1: four movements, a
// balance of 36 that is their sum, as the movement path leaves it. Styles are
// "PJ-10000" ... with ids 1 to 500 in that order.
inline CoreState large_stock_ledger(const std::string& name) {
  CoreState c = fresh_season_workspace(name);
  db::Transaction tx(c.db);
  for (int s = 0; s < kLedgerStyles; ++s) {
    c.db.execute("INSERT INTO styles (season_id, code, name) VALUES (1, ?1, ?2)",
                 "PJ-" + std::to_string(10000 + s), "Relaxed linen panjabi " + std::to_string(s));
    int64_t style = c.db.last_insert_rowid();
    for (int w = 0; w < kLedgerColourways; ++w) {
      for (const char* size : kLedgerSizeLabels) {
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
  return c;
}

}  // namespace loomaris::benchtools
