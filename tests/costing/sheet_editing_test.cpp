// Editing a draft: the line reader's messages, the line and sheet rules, what
// is stored, and the currency check against the source BOM.
#include <gtest/gtest.h>

#include "costing_fixture.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"

namespace loomaris {
namespace {

using testing::CostingWorkspace;

// A BDT draft of a working version with two BOM lines, one priced in BDT.
struct Draft {
  // Members are initialised in the order they are declared, and each initialiser below uses the
  // ones above it. The workspace has to stay first and the ids have to keep this order, or an
  // initialiser would read an id that is not set yet.
  CostingWorkspace ws;
  int64_t style = ws.style("PJ-01");
  int64_t pack = ws.pack(style);
  int64_t version = ws.version(pack, 2, true);
  // Consumption 1.25 at 350 with 4 percent wastage gives 1.25 × 350 × 1.04 = 455, the share of
  // this line in the totals checked later.
  int64_t fabric = ws.bom(version, {"F-01", "fabric", "Shell", "", 1.25, "m", 4, 350, "BDT"});
  // This line carries no currency of its own, so only F-01 can clash with the sheet's currency. It
  // adds 1.0 × 20 = 20 to the direct cost.
  int64_t thread = ws.bom(version, {"T-01", "thread", "Thread", "", 1.0, "cone", 0, 20, {}, 1});
  int64_t sheet = 0;

  // The check is an EXPECT because gtest's ASSERT macros return from the function, which a
  // constructor does not allow. Tests can therefore go on after a failed creation.
  Draft() {
    auto made = ws.create(style, Json{{"currency", "BDT"}, {"version_id", version}});
    EXPECT_EQ(made.status, 201);
    sheet = made.body["id"];
  }
  ApiReply put(Json body) { return ws.sheet_call("PUT", sheet, "", std::move(body)); }
  // Returns the whole sheet with its lines, totals and updated_at, so comparing two views shows
  // whether a refused request changed any of them.
  Json view() { return ws.sheet_call("GET", sheet).body; }
};

// Builds a line with just the two fields the reader insists on. The extra members are merged last,
// so a key repeated in extra replaces the value given here.
Json line(const std::string& type, const std::string& description, Json extra = Json::object()) {
  Json l = {{"line_type", type}, {"description", description}};
  l.update(extra);
  return l;
}

// Each case sends one malformed value for the lines and expects the exact wording. The last one
// puts a bad element behind a good one, so reading must not stop at the first element.
TEST(CostSheetEditing, TheLineReaderNamesTheFirstProblem) {
  Draft d;
  Json before = d.view();
  // The lines are kept as raw JSON text so that the parser decides the kind of each number. 1.5
  // arrives as floating point, and 18446744073709551615 arrives as an integer above the signed
  // 64-bit maximum of 9223372036854775807.
  struct Case {
    const char* lines;
    const char* problem;
  } cases[] = {
      {"null", "invalid type: null, expected a sequence"},
      {R"({"line_type":"CM"})", "invalid type: map, expected a sequence"},
      {"[5]", "invalid type: integer `5`, expected struct CostLineInput"},
      {R"([["CM","Sewing"]])", "invalid type: sequence, expected struct CostLineInput"},
      {"[{}]", "missing field `line_type`"},
      {R"([{"line_type":"CM"}])", "missing field `description`"},
      {R"([{"description":"x"}])", "missing field `line_type`"},
      {R"([{"line_type":5,"description":"x"}])", "invalid type: integer `5`, expected a string"},
      // Keys are read in ascending order, before any missing key is named.
      {R"([{"amount_minor":"9"}])", R"(invalid type: string "9", expected i64)"},
      {R"([{"line_type":"CM","description":"x","consumption":"1"}])",
       R"(invalid type: string "1", expected f64)"},
      {R"([{"line_type":"CM","description":"x","unit_cost_minor":1.5}])",
       "invalid type: floating point `1.5`, expected i64"},
      {R"([{"line_type":"CM","description":"x","unit_cost_minor":18446744073709551615}])",
       "invalid value: integer `18446744073709551615`, expected i64"},
      {R"([{"line_type":"CM","description":"x","wastage_pct":null}])",
       "invalid type: null, expected f64"},
      {R"([{"line_type":"CM","description":"x","sort_order":null}])",
       "invalid type: null, expected i64"},
      {R"([{"line_type":"CM","description":"x","bom_line_code":7}])",
       "invalid type: integer `7`, expected a string"},
      {R"([{"line_type":"CM","description":"x"},true])",
       "invalid type: boolean `true`, expected struct CostLineInput"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    // USD would itself be refused here, because F-01 is priced in BDT. Getting the line reader's
    // message instead shows that the lines are read before the currency is compared. The price
    // factor is a valid change that would show up in the view if it were stored.
    Json body = {{"currency", "USD"}, {"price_factor_bps", 20000}};
    body["lines"] = json::parse_strict(c.lines);
    auto r = d.put(body);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(testing::error_code(r), "validation");
    EXPECT_EQ(testing::error_message(r), std::string("invalid cost lines: ") + c.problem);
  }
  // One comparison after the loop covers all cases, since a write by any of them would remain in
  // the sheet.
  EXPECT_EQ(d.view(), before);
}

TEST(CostSheetEditing, RulesAreCheckedBeforeAnythingIsWritten) {
  Draft d;
  // A second version of the same pack. Its BOM line shares the pack and the code F-01 with the
  // draft's own line, so neither of these may be enough to accept the reference.
  int64_t other_version = d.ws.version(d.pack, 1);
  int64_t foreign = d.ws.bom(other_version, {"F-01", "fabric", "Shell", "", 1.0, "m", 0, 1});
  Json before = d.view();
  Json good = line("CM", "Sewing", {{"amount_minor", 900}});
  // The allowed types in the order the message lists them. The match is exact: a capital letter or
  // a leading space is refused, and the message quotes the sent value with its special characters
  // escaped.
  const std::string types =
      "fabric, trim, embroidery/print, CM, finishing, packaging, transport, other";
  struct Case {
    Json bad_line;  // sent third, after two good lines
    std::string message;
  } cases[] = {
      {line("Fabric", "x"), "line_type must be one of " + types + ", got \"Fabric\""},
      {line("a\"b\\\n", "x"), "line_type must be one of " + types + ", got \"a\\\"b\\\\\\n\""},
      {line(" CM", "x"), "line_type must be one of " + types + ", got \" CM\""},
      {line("CM", " \t "), "a cost line needs a description"},
      {line("CM", "x", {{"wastage_pct", -0.5}}), "wastage_pct cannot be negative"},
      {line("CM", "x", {{"consumption", -1}}), "consumption cannot be negative"},
      {line("CM", "x", {{"unit_cost_minor", -1}}), "unit_cost_minor cannot be negative"},
      {line("CM", "x", {{"amount_minor", -1}}), "amount_minor cannot be negative"},
      {line("CM", "x", {{"unit_cost_minor", 1'000'000'000'000'001}}),
       "unit_cost_minor must be between -1000000000000000 and 1000000000000000"},
      {line("CM", "x", {{"amount_minor", INT64_MAX}}),
       "amount_minor must be between -1000000000000000 and 1000000000000000"},
      {line("fabric", "x", {{"bom_line_id", foreign}}),
       "BOM line " + std::to_string(foreign) + " does not belong to this sheet's source version"},
      {line("fabric", "x", {{"bom_line_id", 999}}),
       "BOM line 999 does not belong to this sheet's source version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The currency is the one the sheet already has, so the bad line is the only reason for
    // refusal. The two good lines and the new price factor would be visible afterwards if anything
    // were stored before the third line was checked.
    auto r = d.put(Json{
        {"currency", "BDT"}, {"price_factor_bps", 20000}, {"lines", {good, good, c.bad_line}}});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(testing::error_message(r), "validation error: " + c.message);
  }
  // These cases vary the body as a whole, so each has its own status. The last one pairs a valid
  // price factor with a refused null, and the factor must not be stored either.
  struct SheetCase {
    Json body;
    int status;
    std::string message;
  } sheet_cases[] = {
      {Json("x"), 400, "request body must be a JSON object"},
      {Json{{"actor_id", 3}}, 403,
       "rahim (Designer) cannot edit cost sheets — the core grants costing edits to the CEO and "
       "the Project Manager"},
      {Json{{"actor_id", 77}}, 404, "user not found: id 77"},
      {Json{{"currency", "  "}, {"lines", {good}}}, 400,
       "validation error: currency cannot be blank"},
      {Json{{"price_factor_bps", 1'000'000'000'000'001}}, 400,
       "validation error: price_factor_bps must be between -1000000000000000 and "
       "1000000000000000"},
      {Json{{"overhead_per_pc_minor", -1'000'000'000'000'001}}, 400,
       "validation error: overhead_per_pc_minor must be between -1000000000000000 and "
       "1000000000000000"},
      {Json{{"user_volume", INT64_MIN}}, 400,
       "validation error: user_volume must be between -1000000000000000 and 1000000000000000"},
      // A volume within the bound can still spread the overhead past it.
      {Json{{"overhead_base_per_pc_minor", 1'000'000'000'000'000},
            {"overhead_base_volume", 1'000'000'000'000'000},
            {"user_volume", 1}},
       400,
       "validation error: cost sheet 1: the overhead per piece comes out beyond "
       "±1000000000000000 minor units — check the quantities, prices, volumes and price factor "
       "behind it"},
      {Json{{"lines", {line("CM", "x", {{"vendor_id", 999}})}}}, 409, ""},
      {Json{{"price_factor_bps", 30000}, {"overhead_per_pc_minor", nullptr}}, 400,
       "field 'overhead_per_pc_minor' cannot be null — send 0 for none"},
  };
  for (const auto& c : sheet_cases) {
    // The body identifies the case in a failure report, because the expected message can be empty.
    SCOPED_TRACE(json::to_compact(c.body));
    auto r = d.put(c.body);
    EXPECT_EQ(r.status, c.status);
    // An empty message means that only the status is compared, as for the vendor_id 999 case with
    // its 409.
    if (!c.message.empty()) {
      EXPECT_EQ(testing::error_message(r), c.message);
    }
  }
  // Covers both tables above: the view was taken before the first bad line was sent.
  EXPECT_EQ(d.view(), before);
  auto missing = d.ws.sheet_call("PUT", 999, "", Json::object());
  EXPECT_EQ(testing::error_message(missing), "cost sheet not found: id 999");

  // A sheet without a source version takes no BOM reference at all.
  auto loose = d.ws.create(d.style, Json{{"currency", "BDT"}});
  // The BOM line exists and belongs to a pack of the same style, but without a source version
  // there is nothing to match it against, so the message differs from the one for a foreign line.
  auto r = d.ws.sheet_call("PUT", loose.body["id"], "",
                           Json{{"lines", {line("fabric", "x", {{"bom_line_id", d.fabric}})}}});
  EXPECT_EQ(testing::error_message(r), "validation error: cost line references BOM line " +
                                           std::to_string(d.fabric) +
                                           " but the sheet has no source pack version");
}

// The steps build on one another: later expectations rely on the overhead of 250 and the factor of
// 20000 set here, so moving or removing a request changes the numbers further down.
TEST(CostSheetEditing, KeysLeftOutStayAndTheLinesAreReplaced) {
  Draft d;
  // Backdating the row makes the change of updated_at visible even when the sheet is created and
  // edited within the same tick of the clock.
  d.ws.db().execute("UPDATE cost_sheets SET updated_at = '2000-01-01' WHERE id = ?1", d.sheet);
  auto empty = d.put(Json::object());
  ASSERT_EQ(empty.status, 200);
  EXPECT_NE(empty.body["updated_at"], "2000-01-01");
  // Leaving out the key keeps the two lines taken from the BOM, unlike the empty array sent
  // further down.
  EXPECT_EQ(empty.body["lines"].size(), 2u);

  // Mixes accepted members with ones that an edit ignores. The status and target price are sent
  // but must not change, and the quantity basis of 10^18 is accepted although it is beyond the
  // 10^15 bound that applies to the price factor.
  auto set = d.put(Json{{"currency", " bdt "},
                        {"price_factor_bps", 20000},
                        {"quantity_basis", 1'000'000'000'000'000'000},
                        {"sell_through_bps", -3},
                        {"overhead_per_pc_minor", 250},
                        {"actor_id", 2},
                        {"status", "approved"},
                        {"target_price_minor", 5}});
  ASSERT_EQ(set.status, 200) << json::to_compact(set.body);
  EXPECT_EQ(set.body["currency"], "BDT");
  EXPECT_EQ(set.body["status"], "draft");
  EXPECT_EQ(set.body["target_price_minor"], nullptr);
  EXPECT_EQ(set.body["quantity_basis"], 1'000'000'000'000'000'000);  // stored, never computed with
  EXPECT_EQ(set.body["sell_through_bps"], -3);
  // Fabric 455 plus thread 20 plus overhead 250 makes 725.
  EXPECT_EQ(set.body["total_cost_per_pc_minor"], 455 + 20 + 250);
  // The factor is in basis points, so 725 × 20000 / 10000 = 1450.
  EXPECT_EQ(set.body["suggested_price_minor"], 1450);
  // Values of another kind leave the column; null clears it.
  for (Json kept : {Json(12500.5), Json("12500"), Json(true), Json::array()}) {
    // The null currency travels with each value and does not fail the request, whereas a blank
    // currency string is refused.
    EXPECT_EQ(
        d.put(Json{{"price_factor_bps", kept}, {"currency", nullptr}}).body["price_factor_bps"],
        20000);
  }
  auto cleared = d.put(Json{{"price_factor_bps", nullptr}});
  EXPECT_EQ(cleared.body["price_factor_bps"], nullptr);
  // The suggested price and the margin depend on the factor, so clearing it must empty both and
  // not leave the old results behind.
  EXPECT_EQ(cleared.body["suggested_price_minor"], nullptr);
  EXPECT_EQ(cleared.body["margin_bps"], nullptr);

  // The lines cover a calculated amount, a hand-entered one, one with a quantity but no price, and
  // one that only refers to the BOM. Where sort_order is left out it counts as 0.
  auto lines = d.put(
      Json{{"lines",
            {line("fabric", "  Shell  ",
                  {{"consumption", 1.5},
                   {"unit_cost_minor", 200},
                   {"wastage_pct", 10},
                   {"amount_minor", 5},
                   {"bom_line_id", d.fabric},
                   {"sort_order", 2},
                   {"id", 77},
                   {"cost_sheet_id", 99}}),
             line("CM", "Sewing", {{"amount_minor", 900}, {"sort_order", 2}}),
             line("other", "Testing", {{"consumption", 3}}),
             line("trim", "Thread", {{"bom_line_id", d.thread}, {"bom_line_code", "X-9"}})}}});
  ASSERT_EQ(lines.status, 200) << json::to_compact(lines.body);
  const Json& got = lines.body["lines"];
  ASSERT_EQ(got.size(), 4u);
  // sort_order 0 first, then the two at 2 in the order they were sent.
  EXPECT_EQ(got[0]["description"], "Testing");
  // A consumption without a unit cost gives nothing to multiply and no amount was sent, so the
  // line costs 0.
  EXPECT_EQ(got[0]["amount_minor"], 0);
  // A code that is sent wins over the T-01 of the referenced BOM line. The Shell line sends none
  // and gets F-01 from the BOM.
  EXPECT_EQ(got[1]["bom_line_code"], "X-9");
  EXPECT_EQ(got[2]["description"], "Shell");
  // 1.5 × 200 × 1.10 = 330.
  EXPECT_EQ(got[2]["amount_minor"], 330);  // calculated, the 5 sent is ignored
  EXPECT_EQ(got[2]["bom_line_code"], "F-01");
  EXPECT_EQ(got[2]["cost_sheet_id"], d.sheet);
  // The id and cost_sheet_id inside a line are not taken from the request; the line gets its own
  // id and the sheet being edited.
  EXPECT_NE(got[2]["id"], 77);
  EXPECT_EQ(got[3]["amount_minor"], 900);
  // 330 for Shell plus 900 for Sewing; the other two lines add 0.
  EXPECT_EQ(lines.body["direct_cost_minor"], 1230);

  auto none = d.put(Json{{"lines", Json::array()}});
  EXPECT_EQ(none.body["lines"], Json::array());
  // With no lines the direct cost is 0, and the overhead of 250 is all that remains.
  EXPECT_EQ(none.body["total_cost_per_pc_minor"], 250);

  // The status is set in the database because an edit ignores the status member, as checked above.
  d.ws.db().execute("UPDATE cost_sheets SET status = 'approved' WHERE id = ?1", d.sheet);
  auto approved = d.put(Json::object());
  EXPECT_EQ(approved.status, 409);
  EXPECT_EQ(testing::error_message(approved),
            "invalid status transition: cost sheet 1 is approved — only a draft can be edited");
}

// A null clears a number input whose column may be empty; the direct
// overhead's may not (0 is none), so its null is refused naming the member,
// never with the database's words, and nothing is written.
TEST(CostSheetEditing, ANullClearsOnlyAColumnThatMayBeEmpty) {
  const struct {
    const char* key;
    bool clears;
  } cases[] = {
      {"quantity_basis", true},
      {"overhead_per_pc_minor", false},
      {"overhead_base_per_pc_minor", true},
      {"overhead_base_volume", true},
      {"user_volume", true},
      {"price_factor_bps", true},
      {"sell_through_bps", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // A fresh draft for each key keeps one case from affecting the next. It also means there is
    // just one sheet, which the query below relies on, having no WHERE clause.
    Draft d;
    // A value is stored first so that both outcomes can be seen: the null replaces the 40, or the
    // 40 survives the refusal.
    ASSERT_EQ(d.put(Json{{c.key, 40}}).status, 200);
    // SQLite's quote() prints a null as the word NULL, which sets it apart from an empty string. A
    // column name cannot be bound as a parameter, so it is joined into the text.
    const std::string column = "SELECT quote(" + std::string(c.key) + ") FROM cost_sheets";
    ApiReply reply = d.put(Json{{c.key, nullptr}});
    if (c.clears) {
      ASSERT_EQ(reply.status, 200) << json::to_compact(reply.body);
      EXPECT_EQ(reply.body[c.key], nullptr);
      // Looks at the stored column as well, so the test does not depend on the reply alone.
      EXPECT_EQ(testing::workspace_sqlite(d.ws.dir(), column), "NULL\n");
    } else {
      EXPECT_EQ(reply.status, 400);
      EXPECT_EQ(testing::error_code(reply), "validation");
      EXPECT_EQ(testing::error_message(reply),
                std::string("field '") + c.key + "' cannot be null — send 0 for none");
      EXPECT_EQ(testing::workspace_sqlite(d.ws.dir(), column), "40\n");
    }
  }
}

TEST(CostSheetEditing, ACurrencyChangeMeetsTheOneCurrencyCheck) {
  Draft d;
  Json before = d.view();
  // The currency is brought to upper case before it is compared, which is why the message says
  // USD.
  auto usd = d.put(Json{{"currency", "usd"}});
  EXPECT_EQ(usd.status, 400);
  EXPECT_EQ(testing::error_message(usd),
            "validation error: BOM line F-01 (id " + std::to_string(d.fabric) +
                ") is priced in BDT but this sheet is in USD — one sheet, one currency");
  EXPECT_EQ(d.view(), before);
  // The same currency again is no change.
  EXPECT_EQ(d.put(Json{{"currency", " bdt"}}).status, 200);
  // With no line priced in a currency, the sheet may change its own.
  d.ws.db().exec("UPDATE tech_pack_bom_lines SET currency = '  '");
  // Recalculates after the BOM rows were edited directly and before the currency changes. The
  // reply to that change must then report the sheet as not stale.
  d.ws.sheet_call("POST", d.sheet, "/calculate");
  // The same request that was refused at the start now passes, because the blank currencies left
  // on the BOM lines do not count as a currency.
  auto moved = d.put(Json{{"currency", "usd"}});
  EXPECT_EQ(moved.status, 200);
  EXPECT_EQ(moved.body["currency"], "USD");
  EXPECT_EQ(moved.body["stale"], false);
  // So may a sheet without a source version.
  auto loose = d.ws.create(d.style, Json{{"currency", "BDT"}});
  EXPECT_EQ(
      d.ws.sheet_call("PUT", loose.body["id"], "", Json{{"currency", "EUR"}}).body["currency"],
      "EUR");
}

}  // namespace
}  // namespace loomaris
