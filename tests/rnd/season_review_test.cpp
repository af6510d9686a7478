// The season review on a small fixture season: the walk to 70 per cent of
// the received pieces, sales value net of returns, the price, the planned
// sell-through of the latest approved sheet, the decisions counted, and the
// categories summed and sorted.
#include <gtest/gtest.h>

#include "rnd/season_review.hpp"
#include "rnd_fixture.hpp"
#include "support/fixed_clock.hpp"

namespace loomaris {
namespace {

using stock::StockMovementKind;
using testing::error_message;
using testing::RndWorkspace;

// One stock movement as the walk receives it: the kind as its stored text, the signed pieces and
// the time as text. Keeping the time as text lets a case pass one that cannot be read.
struct Step {
  const char* kind;
  int64_t delta;
  const char* at;
};

// The steps are fed in the order listed and the walk does not sort them by time, which is why the
// last case can put a sale before its receipt. The answer is whole days from the first readable
// receipt to the sale that brings the net pieces sold to 70 per cent.
TEST(SeventyPercentWalk, StopsAtTheSaleThatReachesSeventyPercent) {
  struct Case {
    const char* name;
    // Given to the walk up front and not summed from the steps, since the threshold must be known
    // before the first sale: 10 received means 7 sold.
    int64_t received;
    std::vector<Step> steps;
    // Empty means there is no answer: the threshold was not reached, nothing was received, or one
    // of the two times is missing or unreadable. That differs from 0, which is a crossing within
    // the first day.
    std::optional<int64_t> days;
  };
  // In the first case the third sale comes 57 hours after the receipt, which is 2 whole days, and
  // the sale on the 9th no longer changes it. The reversal case nets 4 - 2 + 4 = 6, one short of
  // 7. In the last case the gap is -12 hours: rounding down gives -1, where plain integer division
  // would give 0.
  const Case cases[] = {
      {"3+3+1 of 10 reaches 7 on the third sale",
       10,
       {{"grn", 10, "2027-01-01 00:00:00"},
        {"sale", -3, "2027-01-01 06:00:00"},
        {"sale", -3, "2027-01-02 00:00:00"},
        {"sale", -1, "2027-01-03 09:00:00"},
        {"sale", -3, "2027-01-09 00:00:00"}},
       2},
      {"6 of 10 never reaches it",
       10,
       {{"grn", 10, "2027-01-01 00:00:00"}, {"sale", -6, "2027-01-05 00:00:00"}},
       {}},
      {"4 and 4 end at the second sale",
       10,
       {{"receipt", 10, "2027-01-01 00:00:00"},
        {"sale", -4, "2027-01-02 00:00:00"},
        {"sale", -4, "2027-01-04 00:00:00"}},
       3},
      {"a reversal takes pieces back: 4, 2, 6",
       10,
       {{"grn", 10, "2027-01-01 00:00:00"},
        {"sale", -4, "2027-01-02 00:00:00"},
        {"sale_reversal", 2, "2027-01-03 00:00:00"},
        {"sale", -4, "2027-01-04 00:00:00"}},
       {}},
      {"36 hours is one day",
       10,
       {{"grn", 10, "2027-01-01 00:00:00"}, {"sale", -7, "2027-01-02 12:00:00"}},
       1},
      {"23 hours is no day",
       10,
       {{"grn", 10, "2027-01-01 00:00:00"}, {"sale", -7, "2027-01-01 23:00:00"}},
       0},
      {"nothing received", 0, {{"sale", -7, "2027-01-01 23:00:00"}}, {}},
      {"a receipt whose time does not read leaves the next one to count",
       10,
       {{"grn", 5, "yesterday"},
        {"grn", 5, "2027-01-03 00:00:00"},
        {"sale", -7, "2027-01-05 00:00:00"}},
       2},
      {"a sale before any receipt crosses without a start",
       1,
       {{"sale", -1, "2027-01-05 00:00:00"}, {"grn", 1, "2027-01-06 00:00:00"}},
       {}},
      {"the crossing sale's time does not read",
       10,
       {{"grn", 10, "2027-01-01 00:00:00"}, {"sale", -9, "soon"}},
       {}},
      {"adjustments and restocks are not in the walk",
       10,
       {{"grn", 10, "2027-01-01 00:00:00"},
        {"adjustment", -7, "2027-01-02 00:00:00"},
        {"return_restock", -7, "2027-01-02 00:00:00"},
        {"sale", -7, "2027-01-04 00:00:00"}},
       3},
      {"a sale time before the receipt rounds toward minus infinity",
       10,
       {{"grn", 10, "2027-01-02 00:00:00"}, {"sale", -7, "2027-01-01 12:00:00"}},
       -1},
  };
  for (const Case& c : cases) {
    // The walk keeps a running sum, so each case needs a new one.
    rnd::SeventyPercentWalk walk(c.received);
    for (const Step& s : c.steps) walk.step(s.kind, s.delta, s.at);
    EXPECT_EQ(walk.days(), c.days) << c.name;
  }
}

// Members are built in the order declared, so the workspace and its seeded rows exist before the
// clock is fixed. The tests write rows through ws and read the result back through the API.
class SeasonReview : public ::testing::Test {
 protected:
  RndWorkspace ws;
  test::FixedClock clock{"2027-01-01T00:00:00Z"};

  Json review(int64_t season_id) {
    ApiReply reply = ws.call("GET", "/api/v1/rnd/review?season_id=" + text::int_to_text(season_id));
    // An ASSERT cannot be used in a function that returns a value, so a bad status is recorded
    // here and the caller carries on with whatever the body holds.
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    return reply.body["review"];
  }
  // The clock must be set before the movement, because the days to 70 per cent are counted between
  // recorded times. It stays where it was put, so later plain moves share the last time set.
  void move_at(const char* at, int64_t item, StockMovementKind kind, int64_t delta) {
    clock.set(at);
    ws.move(item, kind, delta);
  }
  // Sheets count as newer in the order they are inserted, so the order of the calls decides which
  // one is the latest. An empty bps is stored as NULL: an approved sheet without a plan.
  void approved_sheet(int64_t style_id, std::optional<int64_t> bps,
                      const char* status = "approved") {
    ws.db().execute(
        "INSERT INTO cost_sheets (style_id, status, currency, sell_through_bps) VALUES (?1, ?2, "
        "'BDT', ?3)",
        style_id, status, bps);
  }
};

TEST_F(SeasonReview, SumsStylesIntoSortedCategories) {
  // Two categories that differ only in case show that they are not merged and that the sort goes
  // by bytes: B comes before U, and U before b.
  int64_t bags = ws.category("Bags");
  int64_t lower_bags = ws.category("bags");
  int64_t a1 = ws.style("A-1", RndWorkspace::kEid, bags, 1500.0, "Tote");
  int64_t b2 = ws.style("B-2", RndWorkspace::kEid, bags, std::nullopt, "Sling");
  int64_t c3 = ws.style("C-3", RndWorkspace::kEid, lower_bags, 12.345, "Pouch");
  int64_t d4 = ws.style("D-4", RndWorkspace::kEid, std::nullopt, std::nullopt, "Scarf");
  ws.db().exec("PRAGMA foreign_keys = OFF");
  int64_t e5 = ws.style("E-5", RndWorkspace::kEid, 99, std::nullopt, "Belt");
  ws.db().exec("PRAGMA foreign_keys = ON");
  // F-6 gets a decision below but no stock and no sales. It is therefore left out of the five
  // styles, and its decision is not counted.
  int64_t unreviewed = ws.style("F-6", RndWorkspace::kEid);

  // A-1: 10 received; 3, 3 and 1 sold through stock reach 70 % 2.5 days in.
  int64_t a1_navy = ws.stock_item(a1);
  // From this receipt to the seventh piece sold are 60 hours, which the review reports as 2 days.
  // Ten in and seven out leave 3 on hand.
  move_at("2027-01-01T00:00:00", a1_navy, StockMovementKind::Grn, 10);
  move_at("2027-01-01T06:00:00", a1_navy, StockMovementKind::Sale, -3);
  move_at("2027-01-02T00:00:00", a1_navy, StockMovementKind::Sale, -3);
  move_at("2027-01-03T12:00:00", a1_navy, StockMovementKind::Sale, -1);
  // Its delivered order: 5 at 1,500.00 and 2 at 1,400.00; 2 of the first back
  // damaged and 1 resellable, each at its line's unit price. A new order's
  // line is no sale, but its return still lowers the value.
  int64_t delivered = ws.order("partially_returned");
  // The line's id is kept because the returns below are valued at this line's price: 3 pieces at
  // 150000 take 450000 off, although the other line of the same order sold at 140000.
  int64_t first = ws.line(delivered, a1, 5, 150000);
  ws.line(delivered, a1, 2, 140000, false, "Maroon");
  ws.returned(delivered, first, 2, "damaged");
  ws.returned(delivered, first, 1, "resellable");
  int64_t fresh = ws.order("new");
  int64_t fresh_line = ws.line(fresh, a1, 9, 1000);
  ws.returned(fresh, fresh_line, 1, "damaged");
  // A shipped order is not yet a sale for the review: its 4 x 1000 appears neither in the revenue
  // nor in the pieces sold.
  ws.line(ws.order("shipped"), a1, 4, 1000);
  // B-2: 4 pieces sold without a size, nothing received.
  ws.line(ws.order("delivered"), b2, 4, 2000, true);
  // C-3, D-4 and E-5: stock only.
  ws.move(ws.stock_item(c3), StockMovementKind::Grn, 6);
  ws.move(ws.stock_item(d4), StockMovementKind::Grn, 2);
  ws.move(ws.stock_item(e5), StockMovementKind::Grn, 3);
  // A winter order of A-1 is another season's.
  ws.line(ws.order("delivered", RndWorkspace::kWinter), a1, 1, 99900);

  // Of A-1's three sheets the second must win: 7000 is newer than 6000, and the draft at 9000 is
  // newer still but not approved. B-2 has an approved sheet without a figure, so its plan reads
  // null.
  approved_sheet(a1, 6000);
  approved_sheet(a1, 7000);
  approved_sheet(a1, 9000, "draft");
  approved_sheet(b2, std::nullopt);
  // Only A-1's decision counts as decided. B-2 has a row, but it says undecided, and F-6 is
  // outside the review, which gives 1 of 5 in decision_progress.
  ws.db().execute(
      "INSERT INTO rnd_decisions (style_id, from_season_id, decision) VALUES (?1, 1, 'drop'), "
      "(?2, 1, 'undecided'), (?3, 1, 'drop')",
      a1, b2, unreviewed);

  Json r = review(RndWorkspace::kEid);
  EXPECT_EQ(
      r["season"].dump(),
      R"({"id":1,"kind":"eid","name":"Eid 2027","showroom_date":"2027-03-01","status":"active"})");
  // This has to stop the test on a wrong size, since the lines after it index into the list.
  ASSERT_EQ(r["styles"].size(), 5u);
  Json a = r["styles"][0];
  EXPECT_EQ(a["style_code"], "A-1");
  EXPECT_EQ(a["received"], 10);
  EXPECT_EQ(a["sold"], 7);
  EXPECT_EQ(a["sell_through_pct"], 70.0);
  // 5 x 1,500 + 2 x 1,400 delivered, less 3 x 1,500 and 1 x 10 returned.
  EXPECT_EQ(a["revenue_minor"], 750000 + 280000 - 450000 - 1000);
  EXPECT_EQ(a["price_minor"], 150000);
  EXPECT_EQ(a["days_to_70pct"], 2);
  EXPECT_EQ(a["planned_sell_through_bps"], 7000);
  EXPECT_EQ(a["decision"]["decision_label"], "Drop");
  EXPECT_EQ(a["category_id"], bags);
  EXPECT_EQ(a["category_name"], "Bags");
  Json b = r["styles"][1];
  EXPECT_EQ(b["received"], 0);
  EXPECT_EQ(b["sold"], 4);
  // With nothing received there is no share to work out, so the reply holds null and not 0,
  // although 4 pieces were sold.
  EXPECT_EQ(b["sell_through_pct"], nullptr);
  EXPECT_EQ(b["days_to_70pct"], nullptr);
  EXPECT_EQ(b["price_minor"], nullptr);
  EXPECT_EQ(b["planned_sell_through_bps"], nullptr);
  EXPECT_EQ(b["revenue_minor"], 8000);
  EXPECT_EQ(b["decision"]["decision"], "undecided");
  EXPECT_EQ(r["styles"][2]["price_minor"], 1235);  // 12.345 rounded half away from zero
  EXPECT_EQ(r["styles"][2]["decision"], nullptr);
  // The unknown id is passed on as stored; only the name falls back.
  EXPECT_EQ(r["styles"][4]["category_id"], 99);
  EXPECT_EQ(r["styles"][4]["category_name"], "Uncategorised");

  EXPECT_EQ(r["decision_progress"].dump(), R"({"decided":1,"styles_in_scope":5})");
  // On hand is 3 + 6 + 2 + 3 = 14, received 10 + 6 + 2 + 3 = 21 and sold 7 + 4 = 11. The revenue
  // is A-1's 579000 plus B-2's 8000.
  EXPECT_EQ(r["totals"].dump(),
            R"({"on_hand":14,"received":21,"returned_damaged":3,"returned_resellable":0,)"
            R"("revenue_minor":587000,"sold":11})");
  // Named categories by byte order (capitals first), the unknown id under
  // its fallback name among them, the styles without one last.
  ASSERT_EQ(r["categories"].size(), 4u);
  // Bags holds both A-1 and B-2, so its 11 sold are 7 and 4, while everything received and on hand
  // comes from A-1.
  EXPECT_EQ(r["categories"][0].dump(),
            "{\"category_id\":" + text::int_to_text(bags) +
                R"(,"category_name":"Bags","on_hand":3,"received":10,"returned_damaged":3,)"
                R"("returned_resellable":0,"revenue_minor":587000,"sold":11})");
  // Categories are grouped by id and not by the shown name: 99 and the missing category both read
  // Uncategorised yet keep separate rows.
  EXPECT_EQ(r["categories"][1]["category_id"], 99);
  EXPECT_EQ(r["categories"][1]["category_name"], "Uncategorised");
  EXPECT_EQ(r["categories"][2]["category_name"], "bags");
  EXPECT_EQ(r["categories"][3].dump(),
            R"({"category_id":null,"category_name":"Uncategorised","on_hand":2,"received":2,)"
            R"("returned_damaged":0,"returned_resellable":0,"revenue_minor":0,"sold":0})");
}

TEST_F(SeasonReview, EmptyAndRefused) {
  // A season without styles answers with the full shape, empty lists and zero sums, so a reader
  // needs no special case for it.
  EXPECT_EQ(review(RndWorkspace::kSummer).dump(),
            R"({"categories":[],"decision_progress":{"decided":0,"styles_in_scope":0},)"
            R"("season":{"id":3,"kind":"summer","name":"Summer 2028","showroom_date":null,)"
            R"("status":"active"},"styles":[],"totals":{"on_hand":0,"received":0,)"
            R"("returned_damaged":0,"returned_resellable":0,"revenue_minor":0,"sold":0}})");

  struct Case {
    const char* query;
    int status;
    const char* message;
  };
  // The id is read as a signed 64-bit number before any season is looked up. So -3 is well formed
  // and simply not found, while a lone plus or twenty nines is no id at all. The plus in +3 is
  // taken as a sign and finds season 3; that reply has no error, hence the empty message.
  const Case cases[] = {
      {"", 400, "query parameter 'season_id' is required — a review is of one season"},
      {"?season=1", 400, "query parameter 'season_id' is required — a review is of one season"},
      {"?season_id=abc", 400, "query parameter 'season_id' must be an id"},
      {"?season_id=", 400, "query parameter 'season_id' must be an id"},
      {"?season_id=+", 400, "query parameter 'season_id' must be an id"},
      {"?season_id=99999999999999999999", 400, "query parameter 'season_id' must be an id"},
      {"?season_id=-3", 404, "season not found: id -3"},
      {"?season_id=+3", 200, ""},
  };
  for (const Case& c : cases) {
    ApiReply reply = ws.call("GET", std::string("/api/v1/rnd/review") + c.query);
    EXPECT_EQ(reply.status, c.status) << c.query;
    EXPECT_EQ(error_message(reply), c.message) << c.query;
  }

  // The style needs a movement to come into the review. Its negative price then refuses the whole
  // season's review, not just its own row.
  int64_t negative = ws.style("N-1", RndWorkspace::kEid, std::nullopt, -5.0);
  ws.move(ws.stock_item(negative), StockMovementKind::Grn, 1);
  ApiReply refused = ws.call("GET", "/api/v1/rnd/review?season_id=1");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(error_message(refused),
            "validation error: style N-1 carries a negative price on its Style record");
}

}  // namespace
}  // namespace loomaris
