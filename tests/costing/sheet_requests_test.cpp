// Making, reading and recalculating cost sheets through the router.
#include <gtest/gtest.h>

#include "costing_fixture.hpp"
#include "json/canonical_writer.hpp"

namespace loomaris {
namespace {

using testing::BomRow;
using testing::CostingWorkspace;

// The same path serves both the list of a style's sheets and the creation of a new one, depending
// on the method.
std::string sheet_path(int64_t style) {
  return "/api/v1/styles/" + std::to_string(style) + "/cost-sheets";
}

// The rows go in through SQL so that ids, times and amounts are fixed and the reply can be
// compared as exact text, including the alphabetical order of the keys.
TEST(CostSheetViews, TheSheetWithItsLinesAsCanonicalText) {
  CostingWorkspace ws;
  int64_t style = ws.style("PJ-01");
  // The stored direct cost of 1153 deliberately differs from the line sum 455 + 124 + 500 = 1079,
  // and the suggested price is empty despite a factor. Both must come back as stored, which shows
  // that reading does not recalculate. The lines are inserted with ids 3, 2, 1 to test the order
  // of the reply.
  ws.db().exec(
      "INSERT INTO cost_sheets (id, style_id, sheet_no, currency, quantity_basis, "
      "direct_cost_minor, overhead_per_pc_minor, total_cost_per_pc_minor, price_factor_bps, "
      "created_at, updated_at) VALUES (7, 1, 2, 'BDT', 600, 1153, 2000, 3153, 25000, 't0', 't1');"
      "INSERT INTO cost_lines (id, cost_sheet_id, line_type, description, consumption, unit, "
      "wastage_pct, unit_cost_minor, amount_minor, sort_order) VALUES "
      "(3, 7, 'CM', 'Sewing \"basic\"', NULL, NULL, 0, NULL, 500, 5), "
      "(2, 7, 'fabric', 'Shell', 1.25, 'yd', 4, 350, 455, 1), "
      "(1, 7, 'trim', 'Zip', 1, 'pc', 3, 120, 124, 5);");
  // The SQL above names style 1 directly, so the first style made in a new workspace must have
  // that id.
  ASSERT_EQ(style, 1);
  auto reply = ws.sheet_call("GET", 7);
  ASSERT_EQ(reply.status, 200);
  // Lines come by sort_order and then by id: Shell at 1, then Zip (id 1) before Sewing (id 3),
  // both at 5. Quantities and wastage keep a decimal point even when whole, as in 4.0 and 1.0,
  // while money amounts are plain integers.
  EXPECT_EQ(
      reply.body_text,
      R"({"approved_at":null,"approved_by_user_id":null,"created_at":"t0","created_by_user_id":null,)"
      R"("currency":"BDT","direct_cost_minor":1153,"id":7,"lines":[)"
      R"({"amount_minor":455,"bom_line_code":null,"bom_line_id":null,"consumption":1.25,"cost_sheet_id":7,)"
      R"("description":"Shell","id":2,"line_type":"fabric","sort_order":1,"supplier_name":null,"unit":"yd",)"
      R"("unit_cost_minor":350,"vendor_id":null,"wastage_pct":4.0},)"
      R"({"amount_minor":124,"bom_line_code":null,"bom_line_id":null,"consumption":1.0,"cost_sheet_id":7,)"
      R"("description":"Zip","id":1,"line_type":"trim","sort_order":5,"supplier_name":null,"unit":"pc",)"
      R"("unit_cost_minor":120,"vendor_id":null,"wastage_pct":3.0},)"
      R"({"amount_minor":500,"bom_line_code":null,"bom_line_id":null,"consumption":null,"cost_sheet_id":7,)"
      R"("description":"Sewing \"basic\"","id":3,"line_type":"CM","sort_order":5,"supplier_name":null,)"
      R"("unit":null,"unit_cost_minor":null,"vendor_id":null,"wastage_pct":0.0}],)"
      R"("margin_bps":null,"moq_per_colour_snapshot":null,"overhead_base_per_pc_minor":null,)"
      R"("overhead_base_volume":null,"overhead_per_pc_minor":2000,"price_factor_bps":25000,)"
      R"("quantity_basis":600,"sell_through_bps":null,"sheet_no":2,"source_bom_hash":null,"stale":false,)"
      R"("stale_reason":null,"status":"draft","style_id":1,"suggested_price_minor":null,)"
      R"("target_price_minor":null,"tech_pack_id":null,"total_cost_per_pc_minor":3153,"updated_at":"t1",)"
      R"("user_volume":null,"version_id":null})");
  // The count includes the lines and the two stale members. A column added to the reply must be
  // reflected here and in the other tests that count members.
  EXPECT_EQ(reply.body.size(), 29u);
  EXPECT_EQ(reply.body["lines"][0].size(), 14u);

  // The style's list, in sheet_no order; a style without sheets lists none.
  ws.db().exec(
      "INSERT INTO cost_sheets (id, style_id, sheet_no, currency) VALUES (8, 1, 1, 'BDT')");
  auto list = ws.call("GET", sheet_path(1));
  ASSERT_EQ(list.body["cost_sheets"].size(), 2u);
  // Sheet 8 was inserted later and has the higher id but carries sheet_no 1, so it comes first.
  EXPECT_EQ(list.body["cost_sheets"][0]["id"], 8);
  // An entry in the list is the complete sheet with its lines, identical to what reading it alone
  // returns.
  EXPECT_EQ(list.body["cost_sheets"][1], reply.body);
  EXPECT_EQ(ws.call("GET", sheet_path(ws.style("PJ-02"))).body_text, R"({"cost_sheets":[]})");

  struct Case {
    std::string path;
    int status;
    const char* message;
  } cases[] = {
      {"/api/v1/cost-sheets/abc", 400, "invalid id: abc"},
      {"/api/v1/cost-sheets/-5", 404, "cost sheet not found: id -5"},
      {"/api/v1/styles/x/cost-sheets", 400, "invalid id: x"},
      {"/api/v1/styles/999/cost-sheets", 404, "style not found: id 999"},
  };
  // Text that is no integer is a malformed id and gives 400. A negative number is a well-formed id
  // that matches nothing, so -5 gives 404.
  for (const auto& c : cases) {
    auto r = ws.call("GET", c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(testing::error_message(r), c.message) << c.path;
  }
}

TEST(CostSheetCreation, NumbersTheSheetAndTakesTheStyleFacts) {
  CostingWorkspace ws;
  // The price of 12.5 and the minimum quantity of 300 are the style facts that the new sheet is
  // expected to copy.
  int64_t style = ws.style("PJ-01", 12.5, 300);
  auto first =
      ws.create(style, Json{{"currency", " bdt "}, {"quantity_basis", 600}, {"actor_id", 2}});
  ASSERT_EQ(first.status, 201) << json::to_compact(first.body);
  EXPECT_EQ(first.body["sheet_no"], 1);
  EXPECT_EQ(first.body["currency"], "BDT");
  EXPECT_EQ(first.body["status"], "draft");
  // The style keeps its price in major units and the sheet in minor ones: 12.5 × 100 = 1250.
  EXPECT_EQ(first.body["target_price_minor"], 1250);
  EXPECT_EQ(first.body["moq_per_colour_snapshot"], 300);
  EXPECT_EQ(first.body["quantity_basis"], 600);
  EXPECT_EQ(first.body["created_by_user_id"], 2);
  EXPECT_EQ(first.body["tech_pack_id"], nullptr);
  EXPECT_EQ(first.body["lines"], Json::array());
  // Without a source version there is no BOM to take a hash of, so this stays null along with the
  // empty lines.
  EXPECT_EQ(first.body["source_bom_hash"], nullptr);
  EXPECT_EQ(first.body.size(), 29u);
  // The note appears only when a price was left behind because of the currency, and here it was
  // copied.
  EXPECT_FALSE(first.body.contains("target_price_note"));

  // Numbers go on from the highest, and are not reused below it.
  EXPECT_EQ(ws.create(style, Json{{"currency", "BDT"}}).body["sheet_no"], 2);
  // Leaves a gap at 2. The next number has to be the highest plus one, 3 + 1 = 4; counting the two
  // sheets would give 3, which is already taken.
  ws.db().exec("UPDATE cost_sheets SET sheet_no = 3 WHERE sheet_no = 2");
  EXPECT_EQ(ws.create(style, Json{{"currency", "BDT"}}).body["sheet_no"], 4);

  // Optional integers that are no JSON integers count as absent.
  int64_t pack = ws.pack(style);
  int64_t version = ws.version(pack, 1);
  ws.bom(version, {"F-01", "fabric", "Shell", "", 1.0, "m", 0, 100});
  // A version id sent as text, a pack id sent as 1.0 and a null are all passed over without an
  // error. Even a floating-point number with a whole value is not accepted as an id.
  auto loose = ws.create(style, Json{{"currency", "BDT"},
                                     {"version_id", std::to_string(version)},
                                     {"tech_pack_id", 1.0},
                                     {"quantity_basis", nullptr}});
  EXPECT_EQ(loose.body["version_id"], nullptr);
  EXPECT_EQ(loose.body["tech_pack_id"], nullptr);
  // The version has a BOM line, so an empty list confirms that the text id was not converted and
  // used.
  EXPECT_EQ(loose.body["lines"], Json::array());
  EXPECT_EQ(loose.body["quantity_basis"], nullptr);
  // The version alone names its pack.
  auto sourced = ws.create(style, Json{{"currency", "BDT"}, {"version_id", version}});
  EXPECT_EQ(sourced.body["tech_pack_id"], pack);
  EXPECT_EQ(sourced.body["lines"].size(), 1u);
  // One line of 1.0 × 100 without wastage, and no overhead, makes 100.
  EXPECT_EQ(sourced.body["total_cost_per_pc_minor"], 100);

  // A style without a price or minimum quantity yields nulls, not zeros, so an unknown target
  // cannot be mistaken for a target of 0.
  auto bare = ws.create(ws.style("PJ-02"), Json{{"currency", "BDT"}});
  EXPECT_EQ(bare.body["target_price_minor"], nullptr);
  EXPECT_EQ(bare.body["moq_per_colour_snapshot"], nullptr);
}

TEST(CostSheetCreation, AStylePriceInTheWorkspaceCurrencyIsNotCopiedOntoAnotherCurrency) {
  CostingWorkspace ws;
  // 19.99 has no exact binary form, and 19.99 × 100 comes out just below 1999. The conversion must
  // round, because cutting off the fraction would give 1998.
  int64_t style = ws.style("PJ-01", 19.99);
  auto usd = ws.create(style, Json{{"currency", "usd"}});
  ASSERT_EQ(usd.status, 201);
  // The sheet is still created; the price is left empty because no conversion takes place and a
  // BDT amount would read as USD.
  EXPECT_EQ(usd.body["target_price_minor"], nullptr);
  EXPECT_EQ(usd.body["target_price_note"],
            "the style's target price is kept in BDT and this sheet is in USD — it was not copied "
            "onto the sheet");
  // The usual 29 members plus the note.
  EXPECT_EQ(usd.body.size(), 30u);
  // The note belongs to the reply, not to the sheet.
  EXPECT_FALSE(ws.sheet_call("GET", usd.body["id"]).body.contains("target_price_note"));
  auto bdt = ws.create(style, Json{{"currency", "BDT"}});
  EXPECT_EQ(bdt.body["target_price_minor"], 1999);
  // Without a price there is nothing to skip.
  EXPECT_FALSE(
      ws.create(ws.style("PJ-02"), Json{{"currency", "USD"}}).body.contains("target_price_note"));
}

// Two styles, each with its own pack and version, allow ids that exist but belong to the wrong
// owner. An unknown id gives 404, while an existing one from another style or pack gives 400.
TEST(CostSheetCreation, RefusalsWriteNothing) {
  CostingWorkspace ws;
  int64_t a = ws.style("A-1");
  int64_t b = ws.style("B-1");
  int64_t pack_a = ws.pack(a);
  int64_t pack_b = ws.pack(b);
  int64_t va = ws.version(pack_a, 1);
  int64_t vb = ws.version(pack_b, 1);
  // Priced in EUR so that a sheet in USD for the same style meets the currency check.
  int64_t eur = ws.bom(vb, {"F-01", "fabric", "Shell", "", 1.0, "m", 0, 100, "EUR"});
  int64_t big = ws.version(pack_a, 2);
  // Twice the largest 64-bit integer does not fit in 64 bits, so the calculation has to notice the
  // excess and refuse, not wrap around to a plausible amount.
  ws.bom(big, {"F-01", "fabric", "Shell", "", 2.0, "m", 0, INT64_MAX});
  std::string id_a = std::to_string(a);
  // Each case carries its own path, because some of the refusals come from the style id and others
  // from the body.
  struct Case {
    std::string path;
    Json body;
    int status;
    std::string message;
  } cases[] = {
      {"/api/v1/styles/abc/cost-sheets", Json{{"currency", "BDT"}}, 400, "invalid id: abc"},
      {sheet_path(a), Json{{"currency", "BDT"}, {"actor_id", 99}}, 404, "user not found: id 99"},
      {sheet_path(a), Json{{"currency", "BDT"}, {"actor_id", 3}}, 403,
       "rahim (Designer) cannot edit cost sheets — the core grants costing edits to the CEO and "
       "the Project Manager"},
      {sheet_path(a), Json("BDT"), 400, "request body must be a JSON object"},
      {sheet_path(a), Json::object(), 400, "missing or empty field: currency"},
      {sheet_path(a), Json{{"currency", " \t"}}, 400, "missing or empty field: currency"},
      {sheet_path(a), Json{{"currency", 5}}, 400, "missing or empty field: currency"},
      {sheet_path(999), Json{{"currency", "BDT"}}, 404, "style not found: id 999"},
      {sheet_path(a), Json{{"currency", "BDT"}, {"version_id", 999}}, 404,
       "tech pack version not found: id 999"},
      {sheet_path(a), Json{{"currency", "BDT"}, {"version_id", vb}}, 400,
       "validation error: version v1 belongs to the pack of style " + std::to_string(b) +
           ", not style " + id_a},
      {sheet_path(a), Json{{"currency", "BDT"}, {"version_id", va}, {"tech_pack_id", pack_b}}, 400,
       "validation error: tech_pack_id " + std::to_string(pack_b) + " does not own version " +
           std::to_string(va)},
      {sheet_path(a), Json{{"currency", "BDT"}, {"tech_pack_id", 999}}, 404,
       "tech pack not found: id 999"},
      {sheet_path(a), Json{{"currency", "BDT"}, {"tech_pack_id", pack_b}}, 400,
       "validation error: tech pack " + std::to_string(pack_b) + " belongs to style " +
           std::to_string(b) + ", not style " + id_a},
      {sheet_path(b), Json{{"currency", "usd"}, {"version_id", vb}}, 400,
       "validation error: BOM line F-01 (id " + std::to_string(eur) +
           ") is priced in EUR but this sheet is in USD — one sheet, one currency"},
      {sheet_path(a), Json{{"currency", "BDT"}, {"version_id", big}}, 400,
       "validation error: cost sheet 1: the amount of line \"Shell\" comes out beyond "
       "±1000000000000000 minor units — check the quantities, prices, volumes and price factor "
       "behind it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = ws.call("POST", c.path, c.body);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(testing::error_message(r), c.message);
  }
  // Counted once after all cases. This matters most for the oversized amount, which is found only
  // when the BOM line is costed, so neither a sheet nor a line may remain from that attempt.
  EXPECT_EQ(ws.count("SELECT COUNT(*) FROM cost_sheets"), 0);
  EXPECT_EQ(ws.count("SELECT COUNT(*) FROM cost_lines"), 0);
  // No number was used up.
  EXPECT_EQ(ws.create(a, Json{{"currency", "BDT"}, {"actor_id", 1}}).body["sheet_no"], 1);
}

// The sheet stays the same throughout, so the approval at the end must come after all the
// successful calculations.
TEST(CostSheetRecalculation, RecalculatesDraftsOnly) {
  CostingWorkspace ws;
  int64_t style = ws.style("PJ-01");
  // Made without a version, so recalculation has no BOM to work from and must use the stored
  // lines.
  auto made = ws.create(style, Json{{"currency", "BDT"}});
  int64_t id = made.body["id"];
  // A sheet without a source version keeps its hand-made lines.
  ws.db().execute(
      "INSERT INTO cost_lines (cost_sheet_id, line_type, description, consumption, wastage_pct, "
      "unit_cost_minor, amount_minor) VALUES (?1, 'CM', 'Sewing', NULL, 0, NULL, 900), "
      "(?1, 'trim', 'Zip', 2, 10, 50, 1)",
      id);
  ws.db().execute(
      "UPDATE cost_sheets SET price_factor_bps = 20000, updated_at = '2000-01-01' WHERE id = ?1",
      id);
  // Manager rights are checked only when an actor is named: actor 1 passes here, the call without
  // a body passes below, and actor 3 is refused.
  auto first = ws.sheet_call("POST", id, "/calculate", Json{{"actor_id", 1}});
  ASSERT_EQ(first.status, 200) << json::to_compact(first.body);
  // 2 × 50 × 1.10 = 110 replaces the stored amount of 1. The Sewing line has neither consumption
  // nor unit cost, so its 900 stands.
  EXPECT_EQ(first.body["lines"][1]["amount_minor"], 110);
  // 900 + 110 = 1010.
  EXPECT_EQ(first.body["direct_cost_minor"], 1010);
  // A factor of 20000 basis points doubles the cost: 1010 × 2 = 2020.
  EXPECT_EQ(first.body["suggested_price_minor"], 2020);
  // The margin is measured against the price, not the cost: (2020 - 1010) / 2020 is one half, or
  // 5000 basis points.
  EXPECT_EQ(first.body["margin_bps"], 5000);
  EXPECT_NE(first.body["updated_at"], "2000-01-01");
  // Twice in a row changes nothing but the time.
  auto again = ws.sheet_call("POST", id, "/calculate");
  // The time is removed from both replies, since it is the one member that may differ between two
  // calculations.
  again.body.erase("updated_at");
  first.body.erase("updated_at");
  EXPECT_EQ(again.body, first.body);
  // Any body, or none, is taken.
  EXPECT_EQ(ws.sheet_call("POST", id, "/calculate", Json("anything")).status, 200);

  auto designer = ws.sheet_call("POST", id, "/calculate", Json{{"actor_id", 3}});
  EXPECT_EQ(designer.status, 403);
  EXPECT_EQ(testing::error_message(designer),
            "rahim (Designer) cannot edit cost sheets — the core grants costing edits to the CEO "
            "and the Project Manager");
  // 404 is simply an id that no sheet has here; the check is on the message.
  auto missing = ws.sheet_call("POST", 404, "/calculate");
  EXPECT_EQ(testing::error_message(missing), "cost sheet not found: id 404");
  ws.db().execute("UPDATE cost_sheets SET status = 'approved' WHERE id = ?1", id);
  auto approved = ws.sheet_call("POST", id, "/calculate");
  EXPECT_EQ(approved.status, 409);
  // The error code lets a caller tell a wrong status apart from other conflicts without reading
  // the message.
  EXPECT_EQ(testing::error_code(approved), "invalid_transition");
  EXPECT_EQ(testing::error_message(approved),
            "invalid status transition: cost sheet 1 is approved — only a draft can be "
            "recalculated");
}

}  // namespace
}  // namespace loomaris
