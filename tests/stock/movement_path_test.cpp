// The one movement path: every kind, the refusal of negative stock (nothing
// written), the opening quantity set once by the first incoming movement, the
// depleted rule, exact item keys and the stock edit guard.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "people/guards.hpp"
#include "stock/items.hpp"
#include "stock/movements.hpp"
#include "stock_fixture.hpp"

namespace loomaris {
namespace {

using stock::StockMovementKind;
using testing::failure_text;
using testing::StockWorkspace;

// The largest balance an item can hold; one piece more has to be refused, not wrapped.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// Has no positive counterpart in 64 bits, so negating it to word a refusal would overflow.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// The delta is signed by the case itself, not by the kind: a sale of 3 is written as -3, its
// reversal as 3.
struct Move {
  StockMovementKind kind;
  int64_t delta;
};

// The quantities and the movement count describe the item after the whole list of moves. Only the
// last move's answer is compared, so an earlier move that was wrongly refused shows up in the
// balance or the count instead. The refusal text stands last with a default, which lets the cases
// that succeed leave it out.
struct PathCase {
  const char* name;
  std::vector<Move> moves;  // each applied in a transaction of its own, as a request would
  int64_t qty;
  int64_t opening_qty;
  int64_t movements;
  const char* last_refusal = "ok";  // what the last move answers
};

// The table below and the row tests share these names; the word each kind is stored under is
// checked in EachKindStoresItsWordLinksAndActor.
const StockMovementKind kReceipt = StockMovementKind::Receipt;
const StockMovementKind kGrn = StockMovementKind::Grn;
const StockMovementKind kAdjust = StockMovementKind::Adjustment;
const StockMovementKind kSale = StockMovementKind::Sale;
const StockMovementKind kReversal = StockMovementKind::SaleReversal;
const StockMovementKind kRestock = StockMovementKind::ReturnRestock;

// The opening quantity depends on the item's first movement, not on whether it is still 0: a grn
// of 40 and then 10 gives 50 with an opening of 40, but a grn of 0 and then 5 gives 5 with an
// opening of 0. A refused move changes neither balance nor ledger, so 2 less 3 stays at 2 with one
// movement.
const PathCase kPathCases[] = {
    {"first grn sets the opening quantity", {{kGrn, 40}}, 40, 40, 1},
    {"a second grn leaves it", {{kGrn, 40}, {kGrn, 10}}, 50, 40, 2},
    {"first receipt sets it", {{kReceipt, 48}}, 48, 48, 1},
    {"a receipt after a grn leaves it", {{kGrn, 30}, {kReceipt, 48}}, 78, 30, 2},
    {"an adjustment first keeps 0 for good", {{kAdjust, 5}, {kReceipt, 10}}, 15, 0, 2},
    {"a sale first keeps 0 for good", {{kReversal, 3}, {kGrn, 10}}, 13, 0, 2},
    {"a grn of 0 first keeps 0", {{kGrn, 0}, {kGrn, 5}}, 5, 0, 2},
    {"a sale takes", {{kGrn, 10}, {kSale, -3}}, 7, 10, 2},
    {"its reversal gives back", {{kGrn, 10}, {kSale, -3}, {kReversal, 3}}, 10, 10, 3},
    {"a restock gives back", {{kGrn, 10}, {kSale, -4}, {kRestock, 2}}, 8, 10, 3},
    {"an adjustment takes", {{kGrn, 10}, {kAdjust, -10}}, 0, 10, 2},
    {"taking everything leaves 0", {{kGrn, 2}, {kSale, -2}}, 0, 2, 2},
    {"a delta of 0 is recorded", {{kGrn, 5}, {kAdjust, 0}}, 5, 5, 2},
    {"taking more than is held is refused",
     {{kGrn, 2}, {kSale, -3}},
     2,
     2,
     1,
     "400 validation: validation error: stock cannot go negative: colourway Navy, size M holds 2 "
     "and this move takes 3"},
    {"an adjustment below zero is refused",
     {{kReceipt, 1}, {kAdjust, -2}},
     1,
     1,
     1,
     "400 validation: validation error: stock cannot go negative: colourway Navy, size M holds 1 "
     "and this move takes 2"},
    {"a sale from an empty item is refused",
     {{kSale, -1}},
     0,
     0,
     0,
     "400 validation: validation error: stock cannot go negative: colourway Navy, size M holds 0 "
     "and this move takes 1"},
    {"the smallest delta is worded without overflow",
     {{kGrn, 4}, {kAdjust, kMin}},
     4,
     4,
     1,
     "400 validation: validation error: stock cannot go negative: colourway Navy, size M holds 4 "
     "and this move takes 9223372036854775808"},
    {"a balance past the largest count is refused",
     {{kGrn, kMax}, {kGrn, 1}},
     kMax,
     kMax,
     1,
     "400 validation: validation error: stock of colourway Navy, size M would pass the largest "
     "count a balance holds"},
};

// Holds no state: each case makes its own workspace in the test body, so no case sees another's
// stock.
class MovementPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(MovementPath, BalanceOpeningAndLedger) {
  const PathCase& c = GetParam();
  StockWorkspace ws;
  int64_t style = ws.style("PJ-01");
  // A new item starts with a balance and an opening quantity of 0 and no movement, which is the
  // state the first move of a case meets.
  int64_t item = stock::insert_stock_item(ws.db(), {1, style, "Navy", "M"});
  std::string last;
  for (const Move& m : c.moves) {
    // A refusal is thrown out of the apply call, so the commit after it is skipped and the
    // transaction ends without it. The error becomes text here, "ok" when there was none, and each
    // move overwrites the answer of the one before.
    last = failure_text([&] {
      db::Transaction tx(ws.db());
      stock::apply_stock_movement(ws.db(), {item, m.kind, m.delta});
      tx.commit();
    });
  }
  EXPECT_EQ(last, c.last_refusal);
  auto after = stock::get_stock_item(ws.db(), item);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->qty, c.qty);
  EXPECT_EQ(after->opening_qty, c.opening_qty);
  // Counting the whole table is enough, as the workspace holds just this one item.
  EXPECT_EQ(ws.count("SELECT count(*) FROM stock_movements"), c.movements);
  // The balance is the sum of the ledger, as the database itself reads it.
  EXPECT_EQ(ws.sqlite("SELECT si.qty = COALESCE(SUM(sm.qty_delta), 0) FROM stock_items si LEFT "
                      "JOIN stock_movements sm ON sm.stock_item_id = si.id GROUP BY si.id"),
            "1\n");
}

INSTANTIATE_TEST_SUITE_P(EveryKind, MovementPath, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) {
                           // GoogleTest takes only letters, digits and underscores in these names
                           // and needs them unique, so "a sale takes" becomes "a_sale_takes". Two
                           // case names that differ only in punctuation or spacing would collide.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             // The cast matters because isalnum is undefined for a negative char.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// The movement's fields are given by position: item, kind, delta, production order, sales order,
// sales return, reason, actor. An empty brace skips a link, which must then be stored as NULL.
TEST(MovementPathRows, EachKindStoresItsWordLinksAndActor) {
  StockWorkspace ws;
  int64_t style = ws.style("PJ-01");
  int64_t order = ws.production_order(style);
  // The sales order and the return must be there before the movements that link to them as 7 and
  // 9.
  ws.db().exec(
      "INSERT INTO sales_orders (id, order_no, season_id, customer_name, channel) VALUES "
      "(7, 'SO-7', 1, 'Rina', 'instagram');"
      "INSERT INTO sales_returns (id, sales_order_id) VALUES (9, 7);");
  int64_t item = stock::insert_stock_item(ws.db(), {1, style, "Navy", "M"});
  // All six moves share one transaction, so each has to see the balance left by the uncommitted
  // ones before it.
  db::Transaction tx(ws.db());
  stock::apply_stock_movement(ws.db(), {item, kReceipt, 10, order, {}, {}, {}, 4});
  stock::apply_stock_movement(ws.db(), {item, kGrn, 5});
  stock::apply_stock_movement(ws.db(), {item, kAdjust, -1, {}, {}, {}, " shelf count ", 1});
  stock::apply_stock_movement(ws.db(), {item, kSale, -3, {}, 7});
  stock::apply_stock_movement(ws.db(), {item, kReversal, 3, {}, 7});
  stock::apply_stock_movement(ws.db(), {item, kRestock, 1, {}, 7, 9});
  tx.commit();
  // quote() tells NULL from text and shows that the reason keeps its outer spaces. The time
  // differs from run to run, so only its length is checked: 19 characters, as in "2020-01-01
  // 00:00:00".
  EXPECT_EQ(ws.sqlite("SELECT id, stock_item_id, kind, qty_delta, quote(production_order_id), "
                      "quote(sales_order_id), quote(sales_return_id), quote(reason), "
                      "quote(actor_user_id), length(created_at) FROM stock_movements ORDER BY id"),
            "1|1|receipt|10|1|NULL|NULL|NULL|4|19\n"
            "2|1|grn|5|NULL|NULL|NULL|NULL|NULL|19\n"
            "3|1|adjustment|-1|NULL|NULL|NULL|' shelf count '|1|19\n"
            "4|1|sale|-3|NULL|7|NULL|NULL|NULL|19\n"
            "5|1|sale_reversal|3|NULL|7|NULL|NULL|NULL|19\n"
            "6|1|return_restock|1|NULL|7|9|NULL|NULL|19\n");
  // 10 + 5 - 1 - 3 + 3 + 1 = 15, and the opening quantity stays at the 10 of the receipt.
  EXPECT_EQ(ws.sqlite("SELECT qty, opening_qty FROM stock_items"), "15|10\n");
}

// No item is inserted, so id 42 cannot exist; the error must come before a ledger row is written.
TEST(MovementPathRows, UnknownItemIsNotFoundAndWritesNothing) {
  StockWorkspace ws;
  EXPECT_EQ(failure_text([&] {
              stock::apply_stock_movement(ws.db(), {42, kGrn, 5});
            }),
            "404 not_found: stock item not found: id 42");
  EXPECT_EQ(ws.count("SELECT count(*) FROM stock_movements"), 0);
}

TEST(MovementPathRows, ZeroDeltaTouchesUpdatedAt) {
  StockWorkspace ws;
  int64_t item = stock::insert_stock_item(ws.db(), {1, ws.style("PJ-01"), "Navy", "M"});
  // Set far back, so that the change shows even when the insert and the move fall within the same
  // second.
  ws.db().exec("UPDATE stock_items SET updated_at = '2020-01-01 00:00:00'");
  stock::apply_stock_movement(ws.db(), {item, kAdjust, 0, {}, {}, {}, "recount"});
  auto after = stock::get_stock_item(ws.db(), item);
  EXPECT_EQ(after->qty, 0);
  EXPECT_NE(after->updated_at, "2020-01-01 00:00:00");
}

// Inserting a key that exists answers the id of the row already there, while a difference in case,
// trailing space or season makes a new item.
TEST(StockItems, KeysCompareExactly) {
  StockWorkspace ws;
  int64_t style = ws.style("PJ-01");
  int64_t navy = stock::insert_stock_item(ws.db(), {1, style, "Navy", "M"});
  EXPECT_EQ(stock::insert_stock_item(ws.db(), {1, style, "Navy", "M"}), navy);
  EXPECT_NE(stock::insert_stock_item(ws.db(), {1, style, "navy", "M"}), navy);
  EXPECT_NE(stock::insert_stock_item(ws.db(), {1, style, "Navy ", "M"}), navy);
  EXPECT_NE(stock::insert_stock_item(ws.db(), {1, style, "Navy", "M "}), navy);
  EXPECT_NE(stock::insert_stock_item(ws.db(), {2, style, "Navy", "M"}), navy);
  // The bar appended to the text columns makes a trailing space visible: "M " prints as "M |".
  // Five rows for six inserts show that the repeated key added none.
  EXPECT_EQ(ws.sqlite("SELECT id, season_id, colourway || '|', size_label || '|', quote(bin), qty, "
                      "opening_qty FROM stock_items ORDER BY id"),
            "1|1|Navy||M||NULL|0|0\n"
            "2|1|navy||M||NULL|0|0\n"
            "3|1|Navy ||M||NULL|0|0\n"
            "4|1|Navy||M ||NULL|0|0\n"
            "5|2|Navy||M||NULL|0|0\n");
  EXPECT_FALSE(stock::find_stock_item(ws.db(), {1, style, "NAVY", "M"}));
}

// Depleted means a fifth of the opening quantity or less: 8 of 40 is, 9 of 40 is not. An opening
// of 0 never counts as depleted, even with nothing held. The pair of largest counts would catch a
// test that multiplies the balance by five and overflows.
TEST(StockItems, DepletedAtAFifthOfTheOpeningQuantity) {
  struct Case {
    int64_t qty, opening;
    bool depleted;
  };
  for (Case c : {Case{8, 40, true}, Case{9, 40, false}, Case{0, 40, true}, Case{0, 0, false},
                 Case{5, 0, false}, Case{1, 5, true}, Case{2, 5, false}, Case{kMax, kMax, false}}) {
    EXPECT_EQ(stock::is_depleted(c.qty, c.opening), c.depleted) << c.qty << " of " << c.opening;
  }
}

// A call without an actor passes, and an unknown id is answered as not found, not as forbidden.
// The role alone is not enough: the disabled user is a Warehouse Manager and is still refused.
TEST(StockEditGuard, WarehouseRolesPassOthersAreRefused) {
  StockWorkspace ws;
  struct Case {
    std::optional<int64_t> actor;
    const char* outcome;
  };
  const Case cases[] = {
      {std::nullopt, "ok"},
      {StockWorkspace::kCeo, "ok"},
      {StockWorkspace::kProjectManager, "ok"},
      {StockWorkspace::kWarehouseManager, "ok"},
      {StockWorkspace::kMerchandiser,
       "403 forbidden: forbidden: mina (Merchandiser) cannot edit stock — the core grants stock "
       "edits to the CEO, the Project Manager and the Warehouse Manager"},
      {StockWorkspace::kDisabledWarehouseManager,
       "403 forbidden: forbidden: tuhin (Warehouse Manager) cannot edit stock — the core grants "
       "stock edits to the CEO, the Project Manager and the Warehouse Manager"},
      {99, "404 not_found: user not found: id 99"},
  };
  for (const Case& c : cases) {
    // The actor id is added to a failure's message to tell the cases apart, 0 standing for none.
    EXPECT_EQ(failure_text([&] { people::check_stock_edit(ws.db(), c.actor); }), c.outcome)
        << (c.actor ? *c.actor : 0);
  }
}

}  // namespace
}  // namespace loomaris
