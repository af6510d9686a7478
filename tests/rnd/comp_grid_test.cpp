// The competitor grid: our price from the item or its style, the verdicts
// around the ৳ 100 band, the stalest observation, the slots and the item
// edits with their refusals.
#include <gtest/gtest.h>

#include "rnd/comp_grid.hpp"
#include "rnd_fixture.hpp"
#include "support/fixed_clock.hpp"

namespace loomaris {
namespace {

using testing::error_code;
using testing::error_message;
using testing::RndWorkspace;

// Amounts are in minor units, 100 to the taka, so the ৳ 100 band is 10000 and the gap is ours
// minus the lowest competitor price. Expected values are written out as literals, so a change to
// the band's edge or to the label's wording has to be made here too.
TEST(CompVerdict, TheBandIsOneHundredTakaInclusive) {
  struct Case {
    std::optional<int64_t> ours, lowest;
    const char* verdict;
    const char* label;
    // Filled only when our price is above the lowest. An equal or lower price leaves it empty
    // rather than zero or negative.
    std::optional<int64_t> gap;
  };
  // A missing price of ours decides first, whether or not a competitor price exists, and only then
  // does a missing lowest give "no_data". Zero is a real price, so 0 against 250000 is below
  // market, not out of range. The edge is tested on both sides: 160000 - 150000 = 10000 is still
  // within the band, while 160001 gives 10001 and the label ৳ 100.01. Whole taka drop the
  // decimals, as 250000 becomes 2,500, and larger sums are grouped in threes.
  const Case cases[] = {
      {{}, {}, "not_in_range", "Not in your range — opportunity?", {}},
      {{}, 5000, "not_in_range", "Not in your range — opportunity?", {}},
      {150000, {}, "no_data", "—", {}},
      {0, 0, "at_or_below", "At / below market ✓", {}},
      {0, 250000, "at_or_below", "At / below market ✓", {}},
      {150000, 150000, "at_or_below", "At / below market ✓", {}},
      {150001, 150000, "within_band", "Within ৳ 100 — OK", 1},
      {160000, 150000, "within_band", "Within ৳ 100 — OK", 10000},
      {160001, 150000, "above", "৳ 100.01 above cheapest — justify or reprice", 10001},
      {400000, 150000, "above", "৳ 2,500 above cheapest — justify or reprice", 250000},
      {100000050, 50, "above", "৳ 1,000,000 above cheapest — justify or reprice", 100000000},
  };
  for (const Case& c : cases) {
    rnd::CompVerdict v = rnd::comp_verdict(c.ours, c.lowest);
    EXPECT_EQ(v.verdict, c.verdict) << v.label;
    EXPECT_EQ(v.label, c.label);
    EXPECT_EQ(v.gap_minor, c.gap) << v.label;
  }
}

// Every TEST_F gets its own workspace and clock, so ids start again at 1 and the tests can write
// paths such as comp-items/1 outright. The clock is held still because the tests compare stored
// timestamps and the default observation date as exact text.
class CompItems : public ::testing::Test {
 protected:
  RndWorkspace ws;
  test::FixedClock clock{"2027-02-10T09:00:00Z"};

  // Takes the body by value because it adds the marketer as actor. The status check is an EXPECT
  // since gtest's ASSERT macros cannot be used in a function that returns a value, so after a
  // failed create the caller carries on with whatever the reply holds.
  Json post(Json body) {
    body["actor_id"] = RndWorkspace::kMarketer;
    ApiReply reply = ws.call("POST", "/api/v1/rnd/comp-items", body);
    EXPECT_EQ(reply.status, 201) << reply.body.dump();
    return reply.body["item"];
  }
  // Sends the body untouched, without an actor, unlike post(). A caller that wants the editing
  // user recorded puts actor_id in the body itself.
  ApiReply price(int64_t item, const std::string& slot, Json body) {
    return ws.call("PUT", "/api/v1/rnd/comp-items/" + text::int_to_text(item) + "/prices/" + slot,
                   body);
  }
};

TEST_F(CompItems, OurPriceAndTheGridRow) {
  // Styles hold their price as decimal taka while the grid works in minor units, so 1500.0 here
  // comes back as 150000 below.
  int64_t priced = ws.style("PJ-01", RndWorkspace::kEid, std::nullopt, 1500.0, "Panjabi");
  int64_t unpriced = ws.style("PJ-02", RndWorkspace::kEid, std::nullopt, std::nullopt, "Kurta");
  Json from_style = post({{"name", "  Aarong panjabi "}, {"style_id", priced}});
  EXPECT_EQ(from_style["name"], "Aarong panjabi");
  EXPECT_EQ(from_style["ours_minor"], 150000);
  EXPECT_EQ(from_style["ours_source"], "style");
  EXPECT_EQ(from_style["verdict"], "no_data");
  EXPECT_EQ(from_style["verdict_label"], "—");
  EXPECT_EQ(from_style["prices"], Json::array());
  // An override of 0 still counts as an override and wins over the linked style's 150000. Code
  // that tested the number for truth instead of presence would fall back to the style here.
  Json overridden =
      post({{"name", "Yellow kurta"}, {"style_id", priced}, {"ours_override_minor", 0}});
  EXPECT_EQ(overridden["ours_source"], "override");
  EXPECT_EQ(overridden["style"].dump(), R"({"code":"PJ-01","id":1,"name":"Panjabi"})");
  Json none = post({{"name", "Lubnan shirt"}, {"style_id", unpriced}});
  EXPECT_EQ(none["ours_source"], "none");
  // On create, optional fields of the wrong kind, here a style id sent as text and a fractional
  // price, are read as left out and the item is still stored. Numbers too large to hold are
  // refused instead, as RefusalsWriteNothing shows.
  Json loose = post({{"name", "Ecstasy tee"}, {"style_id", "1"}, {"ours_override_minor", 12.5}});
  EXPECT_EQ(loose["style_id"], nullptr);
  EXPECT_EQ(loose["ours_override_minor"], nullptr);

  const int64_t id = from_style["id"];
  // Slots are filled in the order 3, 1, 2 on purpose: price row ids then differ from slot order,
  // which lets the checks below tell sorting by slot from sorting by id.
  ASSERT_EQ(price(id, "3", {{"price_minor", 142000}, {"observed_on", "2025-03-01"}}).status, 200);
  // Moving the clock a day on separates the item's creation stamp from the stamps of later edits.
  // It also fixes the date that a price without observed_on receives.
  clock.set("2027-02-11T10:00:00Z");
  ApiReply set =
      price(id, "1", {{"price_minor", 145000}, {"observed_on", "2024-12-31"}, {"actor_id", 3}});
  ASSERT_EQ(set.status, 200);
  // The reply is of the item as it stood before this request touched it.
  EXPECT_EQ(set.body["item"]["updated_at"], "2027-02-10 09:00:00");
  // Slot 2 is written twice, first by the CEO and then with no actor. The second write reuses the
  // row, which keeps id 3, but replaces the user, so the column ends as NULL and not as the CEO.
  ASSERT_EQ(price(id, "2", {{"price_minor", 141000}, {"actor_id", RndWorkspace::kCeo}}).status,
            200);
  Json row = price(id, "2", {{"price_minor", 141000}}).body["item"];
  EXPECT_EQ(row["updated_at"], "2027-02-11 10:00:00");
  // The lowest of 145000, 141000 and 142000 is 141000, and 150000 - 141000 = 9000 lies inside the
  // band. The stalest date is the earliest over all slots, here that of slot 1, and need not
  // belong to the cheapest price.
  EXPECT_EQ(row["min_competitor_minor"], 141000);
  EXPECT_EQ(row["verdict"], "within_band");
  EXPECT_EQ(row["gap_minor"], 9000);
  EXPECT_EQ(row["stalest_observation"], "2024-12-31");
  ASSERT_EQ(row["prices"].size(), 3u);
  // Index 1 holds slot 2 although its row has the highest id, so the list is ordered by slot. With
  // no observed_on sent, the date is the clock's current day.
  EXPECT_EQ(row["prices"][1].dump(),
            R"({"id":3,"item_id":1,"observed_on":"2027-02-11","price_minor":141000,"slot":2,)"
            R"("updated_at":"2027-02-11 10:00:00"})");
  // quote() prints NULL as a word, so an unset user cannot be mistaken for an empty string.
  EXPECT_EQ(ws.sqlite("SELECT slot, quote(updated_by_user_id) FROM rnd_comp_prices ORDER BY slot"),
            "1|3\n2|NULL\n3|NULL\n");

  // With 141000 gone, the minimum falls back to the 142000 of slot 3. This reply already reflects
  // the removal, and the emptied slot is left out of the list instead of appearing as a blank.
  ApiReply cleared = ws.call("DELETE", "/api/v1/rnd/comp-items/1/prices/2");
  ASSERT_EQ(cleared.status, 200);
  EXPECT_EQ(cleared.body["item"]["min_competitor_minor"], 142000);
  EXPECT_EQ(cleared.body["item"]["prices"].size(), 2u);

  ApiReply items = ws.call("GET", "/api/v1/rnd/comp-items");
  ASSERT_EQ(items.status, 200);
  // Neither a style without a price nor an item without a style supplies a price of ours, and with
  // no competitor entry the minimum stays null.
  ASSERT_EQ(items.body["items"].size(), 4u);
  EXPECT_EQ(items.body["items"][2]["verdict"], "not_in_range");
  EXPECT_EQ(items.body["items"][2]["min_competitor_minor"], nullptr);

  ApiReply deleted = ws.call("DELETE", "/api/v1/rnd/comp-items/1", Json{{"actor_id", 2}});
  EXPECT_EQ(deleted.body.dump(), R"({"deleted":1})");
  // Item 1 was the only one with prices, so an empty table proves that deleting an item takes its
  // price rows along.
  EXPECT_EQ(ws.count("SELECT count(*) FROM rnd_comp_prices"), 0);
  EXPECT_EQ(error_message(ws.call("DELETE", "/api/v1/rnd/comp-items/1")),
            "rnd comp item not found: id 1");
  EXPECT_EQ(ws.sqlite("SELECT action, detail FROM audit_log WHERE action LIKE 'rnd.comp_price%' "
                      "ORDER BY id LIMIT 1"),
            "rnd.comp_price_set|{\"item_id\":1,\"observed_on\":\"2025-03-01\",\"price_minor\":"
            "142000,\"slot\":3}\n");
}

// The cases run in order against one item and each expected row builds on the one before, so they
// cannot be reordered or run alone.
TEST_F(CompItems, EditsKeepClearOrSet) {
  int64_t priced = ws.style("PJ-01", RndWorkspace::kEid, std::nullopt, 1500.0);
  post({{"name", "Aarong panjabi"}, {"style_id", priced}, {"ours_override_minor", 120000}});
  struct Case {
    Json body;
    const char* stored;  // name|style_id|ours_override_minor
  };
  // A key that is absent or of the wrong type, such as "7" or true, keeps the stored value, null
  // clears it, and a valid value replaces it. The third row clears only the override and the fifth
  // only the style link, showing that the two fields change independently.
  const Case cases[] = {
      {Json::object(), "Aarong panjabi|1|120000"},
      {{{"style_id", "7"}, {"ours_override_minor", true}}, "Aarong panjabi|1|120000"},
      {{{"ours_override_minor", nullptr}}, "Aarong panjabi|1|NULL"},
      {{{"name", " Aarong kurta "}, {"ours_override_minor", 99}}, "Aarong kurta|1|99"},
      {{{"style_id", nullptr}}, "Aarong kurta|NULL|99"},
      {{{"style_id", priced}}, "Aarong kurta|1|99"},
  };
  for (const Case& c : cases) {
    ApiReply reply = ws.call("PUT", "/api/v1/rnd/comp-items/1", c.body);
    EXPECT_EQ(reply.status, 200) << c.body.dump();
    EXPECT_EQ(ws.sqlite("SELECT name, quote(style_id), quote(ours_override_minor) FROM "
                        "rnd_comp_items"),
              std::string(c.stored) + "\n")
        << c.body.dump();
  }
  // Every accepted edit is logged, even the empty body that changes nothing, so the count equals
  // the number of cases.
  EXPECT_EQ(ws.count("SELECT count(*) FROM audit_log WHERE action = 'rnd.comp_item_updated'"),
            static_cast<int64_t>(std::size(cases)));
}

TEST_F(CompItems, RefusalsWriteNothing) {
  // The negative style price is harmless until an item links to the style. The item made next has
  // no link, and the end of the test adds it.
  ws.style("PJ-01", RndWorkspace::kEid, std::nullopt, -3.0);
  post({{"name", "Aarong panjabi"}});
  // Taken after the setup, so any later difference comes from a request that should have been
  // refused.
  const std::string before = ws.lab_rows();
  struct Case {
    const char* method;
    const char* path;
    std::optional<Json> body;
    int status;
    const char* message;
  };
  // The money bound is 10^15 either way. INT64_MAX still fits 64 bits and gets the range message,
  // while 9223372036854775808, one more, cannot be held and is called non-integer, as is 1e308. A
  // fractional price_minor is refused because that field is required, whereas the optional
  // override is ignored on create when fractional. The delete of slot 3 relies on no price having
  // been stored by the rows above it.
  const Case cases[] = {
      {"POST", "comp-items", Json("x"), 400, "request body must be a JSON object"},
      {"POST", "comp-items", Json{{"name", " "}}, 400, "missing or empty field: name"},
      {"POST", "comp-items", Json{{"name", "A"}, {"style_id", 9}}, 404, "style not found: id 9"},
      {"POST", "comp-items", Json{{"name", "A"}, {"ours_override_minor", -1}}, 400,
       "validation error: your price cannot be negative"},
      {"POST", "comp-items", Json{{"name", "A"}, {"ours_override_minor", 1'000'000'000'000'001}},
       400,
       "validation error: ours_override_minor must be between -1000000000000000 and "
       "1000000000000000"},
      // Our price past the money bound or past 64 bits, never read as left out.
      {"POST", "comp-items", Json{{"name", "A"}, {"ours_override_minor", INT64_MAX}}, 400,
       "validation error: ours_override_minor must be between -1000000000000000 and "
       "1000000000000000"},
      {"POST", "comp-items", Json{{"name", "A"}, {"ours_override_minor", 9223372036854775808ULL}},
       400, "non-integer field: ours_override_minor"},
      {"POST", "comp-items", Json{{"name", "A"}, {"ours_override_minor", 1e308}}, 400,
       "non-integer field: ours_override_minor"},
      {"POST", "comp-items", Json{{"name", "A"}, {"ours_override_minor", -1e308}}, 400,
       "non-integer field: ours_override_minor"},
      {"PUT", "comp-items/1", Json{{"ours_override_minor", INT64_MAX}}, 400,
       "validation error: ours_override_minor must be between -1000000000000000 and "
       "1000000000000000"},
      {"PUT", "comp-items/1", Json{{"ours_override_minor", 9223372036854775808ULL}}, 400,
       "non-integer field: ours_override_minor"},
      {"PUT", "comp-items/1", Json{{"ours_override_minor", 1e308}}, 400,
       "non-integer field: ours_override_minor"},
      {"POST", "comp-items", Json{{"name", "A"}, {"actor_id", RndWorkspace::kDesigner}}, 403,
       "forbidden: rafi (Designer) cannot edit the R&D Lab — the core grants R&D edits to the "
       "CEO, the Project Manager and the Marketer"},
      {"PUT", "comp-items/x", Json::object(), 400, "invalid id: x"},
      {"PUT", "comp-items/1", Json{{"name", nullptr}}, 400, "field 'name' must be a string"},
      {"PUT", "comp-items/1", Json{{"name", "  "}}, 400,
       "validation error: a comparison item needs a name"},
      {"PUT", "comp-items/1", Json{{"ours_override_minor", -5}}, 400,
       "validation error: your price cannot be negative"},
      {"PUT", "comp-items/1", Json{{"style_id", 42}}, 404, "style not found: id 42"},
      {"PUT", "comp-items/2", Json::object(), 404, "rnd comp item not found: id 2"},
      {"PUT", "comp-items/1/prices/A", Json{{"price_minor", 1}}, 400, "invalid id: A"},
      {"PUT", "comp-items/1/prices/0", Json{{"price_minor", 1}}, 400,
       "validation error: competitor slot must be 1–4 (A–D), not 0"},
      {"PUT", "comp-items/1/prices/5", Json{{"price_minor", 1}}, 400,
       "validation error: competitor slot must be 1–4 (A–D), not 5"},
      {"PUT", "comp-items/1/prices/1", Json{{"price_minor", -1}}, 400,
       "validation error: a competitor price cannot be negative"},
      {"PUT", "comp-items/1/prices/1", Json{{"price_minor", INT64_MAX}}, 400,
       "validation error: price_minor must be between -1000000000000000 and 1000000000000000"},
      {"PUT", "comp-items/1/prices/1", Json{{"price_minor", 1500.5}}, 400,
       "missing or non-integer field: price_minor"},
      {"PUT", "comp-items/1/prices/1", Json{{"price_minor", "1500"}}, 400,
       "missing or non-integer field: price_minor"},
      {"PUT", "comp-items/1/prices/1", Json{{"price_minor", 1}, {"observed_on", "2025-02-30"}}, 400,
       "validation error: observed_on must be a real date (YYYY-MM-DD), not '2025-02-30'"},
      {"PUT", "comp-items/1/prices/1", Json{{"price_minor", 1}, {"observed_on", ""}}, 400,
       "validation error: observed_on must be a real date (YYYY-MM-DD), not ''"},
      {"PUT", "comp-items/9/prices/1", Json{{"price_minor", 1}}, 404,
       "rnd comp item not found: id 9"},
      {"DELETE", "comp-items/1/prices/3", std::nullopt, 400,
       "validation error: no price is entered in slot 3 for this item"},
      {"DELETE", "comp-items/1/prices/B", std::nullopt, 400, "invalid id: B"},
      {"DELETE", "comp-items/1/prices/5", std::nullopt, 400,
       "validation error: competitor slot must be 1–4 (A–D), not 5"},
      {"DELETE", "comp-items/3", std::nullopt, 404, "rnd comp item not found: id 3"},
  };
  for (const Case& c : cases) {
    ApiReply reply = ws.call(c.method, std::string("/api/v1/rnd/") + c.path, c.body);
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(error_message(reply), c.message) << c.method << " " << c.path;
  }
  // One comparison covers the whole table, so a stray write fails here without naming the case
  // that made it.
  EXPECT_EQ(ws.lab_rows(), before);

  // Linking a style whose price the reply cannot show is refused and, the
  // reply being built before the commit, leaves the item as it was.
  ASSERT_EQ(ws.call("PUT", "/api/v1/rnd/comp-items/1", Json{{"style_id", 1}}).status, 400);
  EXPECT_EQ(ws.lab_rows(), before);
  // Such a link stored all the same fails the row, and with it the whole list.
  ws.db().exec("UPDATE rnd_comp_items SET style_id = 1 WHERE id = 1");
  ApiReply list = ws.call("GET", "/api/v1/rnd/comp-items");
  EXPECT_EQ(list.status, 400);
  EXPECT_EQ(error_message(list),
            "validation error: style PJ-01 carries a negative price on its Style record");

  // Slot 1 holds no price, yet the delete below answers with the switch's code, so the switch is
  // checked before the slot is looked up.
  ws.db().exec("INSERT INTO module_settings (key, switched_off) VALUES ('rnd-lab', 1)");
  EXPECT_EQ(error_code(ws.call("POST", "/api/v1/rnd/comp-items", Json{{"name", "A"}})),
            "module_switched_off");
  EXPECT_EQ(error_code(ws.call("DELETE", "/api/v1/rnd/comp-items/1/prices/1")),
            "module_switched_off");
}

}  // namespace
}  // namespace loomaris
