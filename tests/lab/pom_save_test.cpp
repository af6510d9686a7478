// The POM section save as the interface sends it: rows kept by code keep
// their ids wherever they stand in the list, new rows get ids no row held,
// and the list reads back in its own order, each row with its own values,
// each value with the text typed for it (refusals: section_refusals_test).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lab/section_fixture.hpp"
#include "text/number_text.hpp"

namespace loomaris {
namespace {

// The value a code's POM holds at S (and one more at M), so that each value
// row shows which POM it belongs to.
int value_of(const std::string& code) {
  static const std::map<std::string, int> values = {{"A", 10}, {"B", 20}, {"C", 30},
                                                    {"X", 70}, {"Y", 80}, {"Z", 90}};
  return values.at(code);
}

// {"poms": [...]} with one POM per code, in that order. With `sort_orders`
// each carries its place as its sort order, as the interface sends it.
std::string poms_body(const std::vector<std::string>& codes, bool sort_orders) {
  std::string out = "{\"poms\":[";
  for (size_t i = 0; i < codes.size(); ++i) {
    const std::string& code = codes[i];
    const int s = value_of(code);
    if (i > 0) out += ",";
    out += "{\"code\":\"" + code + "\",\"name\":\"Point " + code +
           "\",\"values\":{\"S\":" + std::to_string(s) + ",\"M\":" + std::to_string(s + 1) + "}";
    if (sort_orders) out += ",\"sort_order\":" + std::to_string(i);
    out += "}";
  }
  return out + "]}";
}

std::string joined(const std::vector<std::string>& codes) {
  std::string out;
  for (const auto& code : codes) out += (out.empty() ? "" : ",") + code;
  return out;
}

struct SaveOrder {
  const char* name;
  std::vector<std::string> codes;  // the list saved over A, B, C
  bool sort_orders = true;
};

TEST(PomSave, KeptRowsKeepTheirIdsAndNewRowsGetFreshOnesWhateverTheOrder) {
  const SaveOrder orders[] = {
      {"a new POM first", {"Z", "A", "B", "C"}},
      {"a new POM first, the rest sent as read", {"Z", "A", "B", "C"}, false},
      {"a new POM last", {"A", "B", "C", "Z"}},
      {"a new POM between", {"A", "Z", "B", "C"}},
      {"two new POMs", {"Y", "A", "B", "Z", "C"}},
      {"a code renamed", {"A", "X", "C"}},
      {"a code renamed and moved first", {"X", "A", "C"}},
  };
  for (const auto& order : orders) {
    SCOPED_TRACE(order.name);
    testing::SectionBench bench;
    // Another pack's POM is written first: the database's own pick for a new
    // row, one above the largest id left once the version's rows are deleted,
    // is then the id of the version's first row.
    const int64_t other = testing::insert_pack(bench.db());
    ASSERT_EQ(bench.outcome("poms", poms_body({"A"}, true), other), "ok");
    ASSERT_EQ(bench.outcome("poms", poms_body({"A", "B", "C"}, true)), "ok");
    const std::string version = text::int_to_text(bench.version());
    auto ids_by_code = [&] {
      std::map<std::string, int64_t> ids;
      bench.db().query_rows(
          "SELECT code, id FROM tech_pack_poms WHERE version_id = ?1",
          [&](const db::Statement& row) { return ids[row.get_text(0)] = row.get_int64(1); },
          bench.version());
      return ids;
    };
    const std::map<std::string, int64_t> before = ids_by_code();
    const int64_t largest = bench.db().query_int64("SELECT MAX(id) FROM tech_pack_poms");
    if (order.sort_orders) {
      ASSERT_EQ(bench.outcome("poms", poms_body(order.codes, true)), "ok");
    } else {
      // The interface's list as read: the kept rows with their stored sort
      // orders, the new one first without any.
      ASSERT_EQ(
          bench.outcome(
              "poms", R"({"poms":[{"code":"Z","name":"Point Z","values":{"S":90,"M":91}},)"
                      R"({"code":"A","name":"Point A","values":{"S":10,"M":11},"sort_order":0},)"
                      R"({"code":"B","name":"Point B","values":{"S":20,"M":21},"sort_order":1},)"
                      R"({"code":"C","name":"Point C","values":{"S":30,"M":31},"sort_order":2}]})"),
          "ok");
    }

    const std::map<std::string, int64_t> after = ids_by_code();
    ASSERT_EQ(after.size(), order.codes.size());
    for (const auto& code : order.codes) {
      SCOPED_TRACE(code);
      if (before.contains(code)) {
        EXPECT_EQ(after.at(code), before.at(code));
      } else {
        EXPECT_GT(after.at(code), largest);
      }
    }
    // Read back in the list's order through the sqlite3 shell and the pack view,
    // each row with its own values and nothing pointing at a row that is gone.
    EXPECT_EQ(bench.shell("SELECT group_concat(code, ',') FROM (SELECT code FROM tech_pack_poms "
                          "WHERE version_id = " +
                          version + " ORDER BY sort_order, id)"),
              "'" + joined(order.codes) + "'\n");
    std::string values;
    for (const auto& code : order.codes) {
      values += "'" + code + "','M','" + std::to_string(value_of(code) + 1) + ".0'\n'" + code +
                "','S','" + std::to_string(value_of(code)) + ".0'\n";
    }
    EXPECT_EQ(bench.shell("SELECT p.code, v.size_label, v.value || '' FROM tech_pack_pom_values v "
                          "JOIN tech_pack_poms p ON p.id = v.pom_id WHERE p.version_id = " +
                          version + " ORDER BY p.sort_order, p.id, v.size_label"),
              values);
    EXPECT_EQ(bench.shell("PRAGMA foreign_key_check"), "");
    ApiReply view = bench.ws().call("GET", "/api/v1/tech-packs/" + text::int_to_text(bench.pack()));
    ASSERT_EQ(view.status, 200);
    std::vector<std::string> shown;
    for (const auto& pom : view.body.at("poms")) {
      shown.push_back(pom.at("code").get<std::string>());
      EXPECT_EQ(pom.at("id").get<int64_t>(), after.at(shown.back()));
    }
    EXPECT_EQ(shown, order.codes);
    // The other pack's POM is untouched.
    EXPECT_EQ(bench.shell("SELECT count(*) FROM tech_pack_poms p JOIN tech_pack_versions v ON "
                          "v.id = p.version_id WHERE v.tech_pack_id = " +
                          text::int_to_text(other)),
              "1\n");
  }
}

// Each value as the measurement inputs send it: a plain number, or the number
// a fraction reads as with the typed text as its display form.
TEST(PomSave, AFractionIsStoredAsItsNumberWithTheTypedTextAsItsDisplayForm) {
  struct Typed {
    const char* sent;
    const char* stored;  // value, display_value as the sqlite3 shell quotes them
  };
  const Typed cases[] = {
      {"16.5", "16.5,NULL"},
      {R"({"value":16.5,"display_value":"16 1/2"})", "16.5,'16 1/2'"},
      {R"({"value":17.25,"display_value":"17-1/4"})", "17.25,'17-1/4'"},
      {R"({"value":18.75,"display_value":"18¾"})", "18.75,'18¾'"},
      {R"({"value":0.5,"display_value":"½"})", "0.5,'½'"},
      {R"({"value":16.5,"display_value":"16.5"})", "16.5,'16.5'"},
      {R"({"value":16,"display_value":""})", "16.0,''"},
      {R"({"value":16,"display_value":null})", "16.0,NULL"},
  };
  for (const auto& typed : cases) {
    SCOPED_TRACE(typed.sent);
    testing::SectionBench bench;
    ASSERT_EQ(
        bench.outcome("poms", std::string(R"({"poms":[{"code":"A","name":"Chest",)") +
                                  R"("tolerance_value":0.25,"values":{"M":)" + typed.sent + "}}]}"),
        "ok");
    EXPECT_EQ(bench.shell("SELECT value, display_value FROM tech_pack_pom_values"),
              std::string(typed.stored) + "\n");
  }
}

}  // namespace
}  // namespace loomaris
