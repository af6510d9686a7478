// Approval with supersede, the style's target price and its audit row, the
// currency rule between them, and the style's cost summary.
#include <gtest/gtest.h>

#include "costing_fixture.hpp"
#include "json/canonical_writer.hpp"

namespace loomaris {
namespace {

using testing::CostingWorkspace;

// Drives cost sheet approval and the cost summary through API calls on a test workspace, then
// checks the replies against the stored rows. A Priced owns one workspace with one style; a test
// creates drafts on it, approves them as some actor and reads the sheet status, style price and
// audit rows straight from the tables, past the API. Sheet ids run from 1 in creation order and
// several expected messages spell them out, so adding or moving a draft() call changes them.
struct Priced {
  // Must stay declared above style: members are initialised in declaration order, and style's
  // initialiser calls into ws.
  CostingWorkspace ws;
  int64_t style;
  explicit Priced(std::optional<double> target_price = std::nullopt)
      : style(ws.style("PJ-01", target_price)) {}

  // A draft in `currency` costing 100 per piece with a price factor of 1.5x.
  int64_t draft(const std::string& currency = "BDT", bool with_factor = true) {
    auto made = ws.create(style, Json{{"currency", currency}});
    int64_t id = made.body["id"];
    Json edit = {
        {"lines", {{{"line_type", "CM"}, {"description", "Sewing"}, {"amount_minor", 100}}}}};
    // 15000 basis points are 1.5, so a cost of 100 gives a suggested price of 100 * 15000 / 10000
    // = 150.
    if (with_factor) edit["price_factor_bps"] = 15000;
    // EXPECT and not ASSERT: an ASSERT macro returns without a value, which does not compile in a
    // function that returns the id.
    EXPECT_EQ(ws.sheet_call("PUT", id, "", edit).status, 200);
    return id;
  }
  ApiReply approve(int64_t id, Json body = Json{{"actor_id", 1}}) {
    return ws.sheet_call("POST", id, "/approve", std::move(body));
  }
  std::string status(int64_t id) {
    return ws.text("SELECT status FROM cost_sheets WHERE id = " + std::to_string(id));
  }
  // quote() turns a missing price into the text NULL and keeps a REAL recognisable, so 1500 reads
  // back as 1500.0.
  std::string style_price() {
    return ws.text("SELECT quote(target_price) FROM styles WHERE id = " + std::to_string(style));
  }
  int64_t audit_rows() {
    return ws.count("SELECT COUNT(*) FROM audit_log WHERE action = 'style.target_price_update'");
  }
};

TEST(CostSheetSignOff, ApprovingOneSupersedesTheOtherApprovedSheet) {
  Priced p(19.99);
  int64_t first = p.draft();
  int64_t second = p.draft();
  int64_t third = p.draft();
  auto one = p.approve(first, Json{{"actor_id", 2}});
  ASSERT_EQ(one.status, 200) << json::to_compact(one.body);
  EXPECT_EQ(one.body["status"], "approved");
  EXPECT_EQ(one.body["approved_by_user_id"], 2);
  EXPECT_NE(one.body["approved_at"], nullptr);
  // The style keeps 19.99 in major units and the sheet copies it in minor units: 19.99 * 100 =
  // 1999.
  EXPECT_EQ(one.body["target_price_minor"], 1999);
  EXPECT_FALSE(one.body.contains("target_price_note"));
  // Backdated so that the supersede below must visibly change updated_at; with real times both
  // writes could fall within the same second.
  p.ws.db().execute("UPDATE cost_sheets SET updated_at = '2000-01-01' WHERE id = ?1", first);

  ASSERT_EQ(p.approve(second).status, 200);
  EXPECT_EQ(p.status(first), "superseded");
  EXPECT_NE(p.ws.text("SELECT updated_at FROM cost_sheets WHERE id = " + std::to_string(first)),
            "2000-01-01");
  EXPECT_EQ(p.status(second), "approved");
  // Superseding reaches only the approved sheet of the style; a draft beside it stays open.
  EXPECT_EQ(p.status(third), "draft");
  // No flag: the style keeps its price and nothing is audited.
  EXPECT_EQ(p.style_price(), "19.99");
  EXPECT_EQ(p.audit_rows(), 0);

  struct Case {
    int64_t sheet;
    const char* message;
  } cases[] = {
      {second,
       "invalid status transition: cost sheet 2 is approved — only a draft can be approved"},
      {first,
       "invalid status transition: cost sheet 1 is superseded — only a draft can be approved"},
  };
  for (const auto& c : cases) {
    auto r = p.approve(c.sheet);
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(testing::error_message(r), c.message);
  }
  auto edit = p.ws.sheet_call("PUT", second, "", Json::object());
  EXPECT_EQ(testing::error_message(edit),
            "invalid status transition: cost sheet 2 is approved — only a draft can be edited");
}

TEST(CostSheetSignOff, TheFlagWritesTheSuggestedPriceToTheStyle) {
  Priced p;  // no target price yet
  int64_t id = p.draft();
  // Stored directly and far from the 150 that the factor gives, so the price on the style shows
  // that approval takes the stored figure and does not work it out again.
  p.ws.db().execute("UPDATE cost_sheets SET suggested_price_minor = 150000 WHERE id = ?1", id);
  // Only the JSON value true is the flag.
  for (Json off : {Json("true"), Json(1), Json(nullptr), Json(false)}) {
    // Each value needs a fresh draft, since an approved sheet cannot be approved again. These four
    // take ids 2 to 5, which is why the later draft is sheet 6.
    int64_t other = p.draft();
    p.ws.db().execute("UPDATE cost_sheets SET suggested_price_minor = 150000 WHERE id = ?1", other);
    ASSERT_EQ(p.approve(other, Json{{"actor_id", 1}, {"update_style_target_price", off}}).status,
              200);
    EXPECT_EQ(p.style_price(), "NULL");
  }
  EXPECT_EQ(p.audit_rows(), 0);
  auto done = p.approve(id, Json{{"actor_id", 1}, {"update_style_target_price", true}});
  ASSERT_EQ(done.status, 200) << json::to_compact(done.body);
  EXPECT_EQ(p.style_price(), "1500.0");
  // The sheet records the price from before the approval.
  EXPECT_EQ(done.body["target_price_minor"], nullptr);
  EXPECT_EQ(p.ws.text("SELECT detail FROM audit_log WHERE action = 'style.target_price_update'"),
            "Cost sheet #1 approved: style PJ-01 target price unset -> 150000 (minor units, BDT)");
  EXPECT_EQ(p.ws.count("SELECT user_id FROM audit_log WHERE action = 'style.target_price_update'"),
            1);  // the approver

  // A second approval names the price it replaces.
  int64_t next = p.draft();
  auto again = p.approve(next, Json{{"actor_id", 2}, {"update_style_target_price", true}});
  EXPECT_EQ(again.body["target_price_minor"], 150000);
  EXPECT_EQ(again.body["suggested_price_minor"], 150);
  EXPECT_EQ(p.style_price(), "1.5");
  EXPECT_EQ(p.ws.text("SELECT detail FROM audit_log WHERE action = 'style.target_price_update' "
                      "ORDER BY id DESC LIMIT 1"),
            "Cost sheet #6 approved: style PJ-01 target price 150000 -> 150 (minor units, BDT)");
}

TEST(CostSheetSignOff, ASheetInAnotherCurrencyLeavesTheStylePriceAlone) {
  Priced p(19.99);
  int64_t usd = p.draft("USD");
  // A currency mismatch does not refuse the approval: the sheet is approved, and the note reports
  // what was left out.
  auto done = p.approve(usd, Json{{"actor_id", 1}, {"update_style_target_price", true}});
  ASSERT_EQ(done.status, 200) << json::to_compact(done.body);
  EXPECT_EQ(done.body["status"], "approved");
  EXPECT_EQ(done.body["target_price_minor"], nullptr);
  EXPECT_EQ(done.body["target_price_note"],
            "the style's target price is kept in BDT and this sheet is in USD — it was not copied "
            "onto the sheet, and the suggested price was not written to the style");
  EXPECT_EQ(p.style_price(), "19.99");
  EXPECT_EQ(p.audit_rows(), 0);

  // The note has two parts that come and go on their own: the missing copy is mentioned when the
  // style has a price, the missing write when the flag is set. With neither there is no note at
  // all.
  struct Case {
    std::optional<double> style_price;
    bool flag;
    const char* note;  // null: no note
  } cases[] = {
      {19.99, false,
       "the style's target price is kept in BDT and this sheet is in USD — it was not copied onto "
       "the sheet"},
      {std::nullopt, true,
       "the style's target price is kept in BDT and this sheet is in USD — the suggested price was "
       "not written to the style"},
      {std::nullopt, false, nullptr},
  };
  for (const auto& c : cases) {
    Priced q(c.style_price);
    // The lower-case usd still yields notes that say USD, so the code is put in upper case on its
    // way there.
    auto r =
        q.approve(q.draft("usd"), Json{{"actor_id", 1}, {"update_style_target_price", c.flag}});
    ASSERT_EQ(r.status, 200);
    if (c.note) {
      EXPECT_EQ(r.body["target_price_note"], c.note);
    } else {
      EXPECT_FALSE(r.body.contains("target_price_note"));
    }
    EXPECT_EQ(q.style_price(), c.style_price ? "19.99" : "NULL");
  }
}

TEST(CostSheetSignOff, RefusalsWriteNothing) {
  Priced p(10.0);
  // Without a price factor there is no suggested price, so the last case below, which asks to
  // write one, has to fail.
  int64_t id = p.draft("BDT", false);
  // User 4 has the CEO role but is disabled, and is refused with the same 403 as user 3.
  p.ws.db().exec(
      "INSERT INTO users (id, username, role, password_hash, disabled, is_ceo) VALUES "
      "(4, 'old', 'CEO', 'x', 1, 1)");
  const char* required =
      "field 'actor_id' is required: only the CEO and the Project Manager can approve a cost sheet";
  // The cases that reach sheet 1 share one draft and depend on each being refused: an approval
  // slipping through would turn the later ones into 409. An actor_id counts only as a JSON
  // integer, so the text 1 and the number 1.0 are treated like a missing one.
  struct Case {
    std::string path;
    std::optional<Json> body;
    int status;
    std::string message;
  } cases[] = {
      {"/api/v1/cost-sheets/x/approve", Json{{"actor_id", 1}}, 400, "invalid id: x"},
      {"/api/v1/cost-sheets/1/approve", std::nullopt, 400, required},
      {"/api/v1/cost-sheets/1/approve", Json("x"), 400, required},
      {"/api/v1/cost-sheets/1/approve", Json::object(), 400, required},
      {"/api/v1/cost-sheets/1/approve", Json{{"actor_id", "1"}}, 400, required},
      {"/api/v1/cost-sheets/1/approve", Json{{"actor_id", 1.0}}, 400, required},
      {"/api/v1/cost-sheets/1/approve", Json{{"actor_id", 42}}, 404, "user not found: id 42"},
      {"/api/v1/cost-sheets/1/approve", Json{{"actor_id", 3}}, 403,
       "only the CEO and the Project Manager can approve a cost sheet"},
      {"/api/v1/cost-sheets/1/approve", Json{{"actor_id", 4}}, 403,
       "only the CEO and the Project Manager can approve a cost sheet"},
      {"/api/v1/cost-sheets/9/approve", Json{{"actor_id", 1}}, 404, "cost sheet not found: id 9"},
      {"/api/v1/cost-sheets/1/approve", Json{{"actor_id", 1}, {"update_style_target_price", true}},
       400,
       "validation error: no suggested price to write to the Style — set a price factor on the "
       "sheet first"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = p.ws.call("POST", c.path, c.body);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(testing::error_message(r), c.message);
  }
  EXPECT_EQ(p.status(id), "draft");
  EXPECT_EQ(p.style_price(), "10.0");

  // A stale draft is approved only once recalculated.
  int64_t pack = p.ws.pack(p.style);
  int64_t version = p.ws.version(pack, 1, true);
  p.ws.bom(version, {"F-01", "fabric", "Shell", "", 1.0, "m", 0, 100});
  auto sourced = p.ws.create(p.style, Json{{"currency", "BDT"}, {"version_id", version}});
  int64_t sid = sourced.body["id"];
  // Written straight to the table, so nothing recalculates the sheet, which still rests on the old
  // cost of 100.
  p.ws.db().exec("UPDATE tech_pack_bom_lines SET unit_cost_minor = 120");
  auto stale = p.approve(sid);
  EXPECT_EQ(stale.status, 400);
  EXPECT_EQ(testing::error_message(stale),
            "validation error: cost sheet 2 is stale — the pack BOM changed after it was "
            "generated; recalculate before approving");
  EXPECT_EQ(p.ws.sheet_call("POST", sid, "/calculate").status, 200);
  auto approved = p.approve(sid);
  EXPECT_EQ(approved.status, 200);
  EXPECT_EQ(approved.body["total_cost_per_pc_minor"], 120);
  // An approved sheet is never stale, whatever its BOM does next.
  p.ws.db().exec("UPDATE tech_pack_bom_lines SET unit_cost_minor = 130");
  EXPECT_EQ(p.ws.sheet_call("GET", sid).body["stale"], false);
}

TEST(CostSummary, DigestsTheStyleSheets) {
  Priced p(19.99);
  std::string path = "/api/v1/styles/" + std::to_string(p.style) + "/cost-summary";
  // The whole text is compared, with its keys in alphabetical order, so an added or renamed field
  // fails here too. Without sheets the currency is null.
  EXPECT_EQ(p.ws.call("GET", path).body_text,
            R"({"currency":null,"draft_sheets":0,"latest_approved":null,"sheet_count":0,)"
            R"("stale_drafts":0,"style_code":"PJ-01","style_id":1,"target_price_minor":1999})");
  p.draft("BDT");
  p.draft("USD");
  auto drafts = p.ws.call("GET", path).body;
  // With nothing approved the summary takes the currency of the later draft, USD.
  EXPECT_EQ(drafts["currency"], "USD");
  EXPECT_EQ(drafts["draft_sheets"], 2);
  EXPECT_EQ(drafts["latest_approved"], nullptr);

  ASSERT_EQ(p.approve(1).status, 200);
  int64_t pack = p.ws.pack(p.style);
  int64_t version = p.ws.version(pack, 1);
  p.ws.bom(version, {"F-01", "fabric", "Shell", "", 1.0, "m", 0, 100});
  p.ws.create(p.style, Json{{"currency", "BDT"}, {"version_id", version}});
  // A draft with a version but no stored hash counts as stale. Sheet 2 has no version and does
  // not, so of the two drafts one is stale.
  p.ws.db().exec("UPDATE cost_sheets SET source_bom_hash = NULL WHERE id = 3");
  auto summary = p.ws.call("GET", path);
  ASSERT_EQ(summary.status, 200);
  // The approval time comes from the running clock, so it is read back and spliced into the
  // expected text.
  std::string approved_at = p.ws.text("SELECT approved_at FROM cost_sheets WHERE id = 1");
  // Margin is taken on the price, not on the cost: (150 - 100) / 150 = 0.3333, or 3333 basis
  // points. Sheet 1 is approved and sheets 2 and 3 are drafts, hence 3 sheets and 2 drafts.
  EXPECT_EQ(summary.body_text,
            R"({"currency":"BDT","draft_sheets":2,"latest_approved":{"approved_at":")" +
                approved_at +
                R"(","currency":"BDT","margin_bps":3333,"sheet_id":1,"sheet_no":1,)"
                R"("suggested_price_minor":150,"total_cost_per_pc_minor":100,"version_id":null},)"
                R"("sheet_count":3,"stale_drafts":1,"style_code":"PJ-01","style_id":1,)"
                R"("target_price_minor":1999})");
  EXPECT_EQ(testing::error_message(p.ws.call("GET", "/api/v1/styles/x/cost-summary")),
            "invalid id: x");
  EXPECT_EQ(testing::error_message(p.ws.call("GET", "/api/v1/styles/8/cost-summary")),
            "style not found: id 8");
}

}  // namespace
}  // namespace loomaris
