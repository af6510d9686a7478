// Message templates through the router: the four seeded ones, edits that
// weigh both fields before storing either (checked with the sqlite3 shell),
// and the render, whose every unstateable fill-in is "◆".
#include <gtest/gtest.h>

#include "marketing/template_render.hpp"
#include "marketing_fixture.hpp"
#include "support/fixed_clock.hpp"

namespace loomaris {
namespace {

using testing::error_message;
using testing::MarketingWorkspace;

// Each test gets a new workspace. Requests go through the router, and stored rows are read back
// through the sqlite3 shell, so a reply that differs from the database shows up.
class Templates : public ::testing::Test {
 protected:
  // Declared before ws, so the fixed time already stands while the workspace is constructed and
  // outlasts it on teardown.
  test::FixedClock clock{"2027-02-01T09:00:00Z"};
  MarketingWorkspace ws;

  ApiReply put(int64_t id, Json body) {
    return ws.call("PUT", "/api/v1/message-templates/" + std::to_string(id), std::move(body));
  }
  ApiReply render(int64_t id, Json body) {
    return ws.call("POST", "/api/v1/message-templates/" + std::to_string(id) + "/render",
                   std::move(body));
  }
  // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns a
  // value. A refused render falls back to an empty string, so the caller's comparison fails as
  // well.
  std::string rendered(int64_t id, Json body) {
    ApiReply reply = render(id, std::move(body));
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    return reply.body.value("rendered", "");
  }
};

TEST_F(Templates, FourAreSeededOnceInTheirOrder) {
  ApiReply reply = ws.call("GET", "/api/v1/message-templates");
  ASSERT_EQ(reply.status, 200);
  std::vector<std::string> names;
  for (const Json& t : reply.body["templates"]) names.push_back(t["name"]);
  // The order matters beyond this test: the render cases address these templates as ids 1 to 4 in
  // this same sequence.
  EXPECT_EQ(names,
            (std::vector<std::string>{"Vendor follow-up — sampling", "Customer — price reply",
                                      "Customer — COD confirmation", "Vendor — QC fail notice"}));
  EXPECT_EQ(ws.sqlite("SELECT value FROM app_settings WHERE key = 'marketing.templates_seeded'"),
            "1\n");
}

TEST_F(Templates, CreateEditAndDelete) {
  // The two fields are treated differently: the name loses its outer spaces, while the text is
  // stored exactly as typed, since its spacing belongs to the message.
  ApiReply created = ws.call("POST", "/api/v1/message-templates",
                             Json{{"name", "  Restock  "}, {"text", " {style} is back "}});
  ASSERT_EQ(created.status, 201) << created.body.dump();
  const int64_t id = created.body["template"]["id"];
  // The brackets make leading and trailing spaces visible in the shell's output, where they would
  // be easy to miss.
  EXPECT_EQ(ws.sqlite("SELECT '[' || name || ']', '[' || text || ']' FROM message_templates "
                      "WHERE id = " +
                      std::to_string(id)),
            "[Restock]|[ {style} is back ]\n");

  // The clock moves on before the edit, so updated_at can only match if the edit stamps its own
  // time.
  clock.set("2027-02-03T08:00:00Z");
  // A text that is not a string counts as not given: the 5 is ignored, the stored text stays, and
  // the name in the same request is still changed and trimmed.
  ApiReply edited = put(id, Json{{"name", " Back in stock "}, {"text", 5}});
  ASSERT_EQ(edited.status, 200);
  EXPECT_EQ(edited.body["template"]["name"], "Back in stock");
  EXPECT_EQ(edited.body["template"]["text"], " {style} is back ");
  EXPECT_EQ(edited.body["template"]["updated_at"], "2027-02-03 08:00:00");

  ApiReply deleted = ws.call("DELETE", "/api/v1/message-templates/" + std::to_string(id));
  EXPECT_EQ(deleted.body, (Json{{"deleted", id}}));
  // Deleting the same id again is a 404, not a silent success.
  ApiReply again = ws.call("DELETE", "/api/v1/message-templates/" + std::to_string(id));
  EXPECT_EQ(again.status, 404);
  EXPECT_EQ(error_message(again), "message template not found: id " + std::to_string(id));
}

// A blank text must not leave the new name stored behind its refusal.
TEST_F(Templates, EditRefusalsStoreNothing) {
  // One snapshot is compared after all the refused requests, so a write left behind by any of them
  // fails the last check.
  const std::string before = ws.marketing_rows();
  struct Case {
    int64_t id;
    Json body;
    uint16_t status;
    std::string message;
  };
  // The first case pairs a good name with a blank text, which would expose a name stored before
  // the text is weighed. The second shows that an ideographic space counts as blank, not only
  // ASCII whitespace.
  const Case cases[] = {
      {1, Json{{"name", "Vendor chase"}, {"text", " \t\n"}}, 400,
       "validation error: a template keeps its text"},
      {1, Json{{"name", "\u3000"}, {"text", "fine"}}, 400,
       "validation error: a template keeps a name"},
      {9, Json{{"name", "x"}}, 404, "message template not found: id 9"},
      {1, Json{{"name", "x"}, {"actor_id", MarketingWorkspace::kDesigner}}, 403,
       "forbidden: sara (Designer) cannot edit marketing — the core grants marketing edits to the "
       "CEO, the Project Manager and the Marketer"},
  };
  for (const Case& c : cases) {
    ApiReply reply = put(c.id, c.body);
    EXPECT_EQ(reply.status, c.status) << c.body.dump();
    EXPECT_EQ(error_message(reply), c.message) << c.body.dump();
  }
  // Creating words its refusal differently from editing: a blank text here is a missing field, not
  // a template that must keep its text.
  ApiReply post = ws.call("POST", "/api/v1/message-templates", Json{{"name", "x"}, {"text", " "}});
  EXPECT_EQ(error_message(post), "missing or empty field: text");
  EXPECT_EQ(ws.marketing_rows(), before);
}

TEST_F(Templates, RenderFillsWhatItKnowsAndMarksTheRest) {
  // The two prices cover both number forms: 1250.0 prints as 1,250 with no decimals, and 1250.5 as
  // 1,250.50 with two.
  int64_t priced = ws.style("PJ-01", 1250.0);
  int64_t half = ws.style("PJ-02", 1250.5, 1, "Cotton Kurta");
  // This style has no price, sits in the season without a showroom date, and carries a fill-in
  // inside its own name, so one render covers all three.
  int64_t unpriced = ws.style("WS-03", std::nullopt, 2, "Wool Shawl {date}");
  ws.db().execute("INSERT INTO app_settings (key, value) VALUES ('brand_name', 'Loomaris')");
  struct Case {
    int64_t template_id;
    Json body;
    std::string rendered;
  };
  // A date is taken from the body first, then from the season's showroom date, and otherwise
  // becomes the mark. A brand in the body likewise wins over the setting once trimmed. Dates print
  // without a leading zero, so 2026-03-05 becomes 5 Mar 2026.
  const Case cases[] = {
      {2, Json{{"style_id", priced}},
       "Thank you for asking! Linen Panjabi is ৳1,250, sizes S–XXL, cash on delivery available. "
       "Shall I confirm your order? — Loomaris"},
      {3, Json{{"style_id", half}, {"brand_name", " Aarong "}},
       "Your order for Cotton Kurta (৳1,250.50) is confirmed. Our courier will call before "
       "delivery. — Aarong"},
      // No style: style, price and date are unconfirmed; a blank brand falls back to the setting.
      {1, Json{{"brand_name", "  "}},
       "Assalamu Alaikum, following up on ◆ sample — expected by ◆. Please confirm today. — "
       "Loomaris"},
      // The season's showroom date stands in for a date that is only spaces.
      {1, Json{{"style_id", priced}, {"date", "  "}},
       "Assalamu Alaikum, following up on Linen Panjabi sample — expected by 10 Mar 2027. Please "
       "confirm today. — Loomaris"},
      {1, Json{{"style_id", priced}, {"date", "2026-03-05"}},
       "Assalamu Alaikum, following up on Linen Panjabi sample — expected by 5 Mar 2026. Please "
       "confirm today. — Loomaris"},
      // A season without a showroom date; {date} inside the style's name is filled too;
      // {reason} and {count} are no fill-ins.
      {4, Json{{"style_id", unpriced}},
       "Wool Shawl ◆ sample failed QC: {reason}. Please rework and resend by ◆. This is QC fail "
       "#{count} on our record. — Loomaris"},
      // A style id given as text counts as none.
      {2, Json{{"style_id", "1"}},
       "Thank you for asking! ◆ is ৳◆, sizes S–XXL, cash on delivery available. Shall I confirm "
       "your order? — Loomaris"},
  };
  for (const Case& c : cases) EXPECT_EQ(rendered(c.template_id, c.body), c.rendered) << c.body;

  // With the setting gone and an empty body, nothing is left to supply the brand, so it gets the
  // mark like the style and the price.
  ws.db().exec("DELETE FROM app_settings WHERE key = 'brand_name'");
  EXPECT_EQ(rendered(3, Json::object()),
            "Your order for ◆ (৳◆) is confirmed. Our courier will call before delivery. — ◆");
}

TEST_F(Templates, RenderRefusals) {
  // The fixture inserts with plain SQL, so the negative price reaches the table without passing a
  // route, and the refusal has to come from the render.
  int64_t negative = ws.style("NG-01", -5.0);
  struct Case {
    int64_t template_id;
    Json body;
    uint16_t status;
    std::string message;
  };
  const Case cases[] = {
      {2, Json{{"style_id", 99}}, 404, "style not found: id 99"},
      {9, Json{{"style_id", 99}}, 404, "message template not found: id 9"},  // template first
      {2, Json{{"style_id", negative}}, 400,
       "validation error: style NG-01 carries a negative price on its Style record"},
      {2, Json::array(), 400, "request body must be a JSON object"},
  };
  for (const Case& c : cases) {
    ApiReply reply = render(c.template_id, c.body);
    EXPECT_EQ(reply.status, c.status) << c.body.dump();
    EXPECT_EQ(error_message(reply), c.message) << c.body.dump();
  }
}

// In "aaa" the match at 0 uses up two letters and the search goes on at the third, giving "ba".
// The last case replaces a pattern with itself: the inserted value must not be searched again, or
// the replacement would never end.
TEST(ReplaceText, EveryOccurrenceLeftToRightWithoutOverlap) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* value;
    const char* out;
  };
  const Case cases[] = {
      {"{style} and {style}", "{style}", "Kurta", "Kurta and Kurta"},
      {"aaa", "aa", "b", "ba"},
      {"no fill-in", "{price}", "1", "no fill-in"},
      {"{price}{price}", "{price}", "{price}", "{price}{price}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(marketing::replace_text(c.text, c.pattern, c.value), c.out) << c.text;
  }
}

}  // namespace
}  // namespace loomaris
