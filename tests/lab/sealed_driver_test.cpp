// A pack edited, frozen, locked and approved through the request driver, and
// every sealed version's stored bytes hashed again by sha256sum outside the
// program.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "json/strict_reader.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

// Error output is folded into the result, so comparing with an empty string proves that the
// statements ran without complaint. The quoting keeps the quotes and line breaks in the SQL away
// from the shell.
std::string sqlite(const testing::TempDir& dir, const std::string& sql) {
  return testing::run_command("sqlite3 " +
                              testing::shell_quote((dir.path() / "loomaris.db").string()) + " " +
                              testing::shell_quote(sql) + " 2>&1");
}

// The body is pasted in as raw JSON, so a request without one passes the text `null`. The closing
// newline ends the request, since the driver reads one per line.
std::string request(const char* method, const std::string& path, const std::string& body) {
  return std::string(R"({"method":")") + method + R"(","path":"/api/v1/tech-packs/1)" + path +
         R"(","body":)" + body + "}\n";
}

TEST(SealedDriver, APackIsEditedFrozenLockedAndApprovedAndItsSealsHoldOutside) {
  testing::TempDir dir;
  int status = -1;
  // A run with no requests creates the database, so the tables exist before the SQL below fills
  // them.
  testing::run_driver(dir.path(), "", &status);
  ASSERT_EQ(sqlite(dir, R"SQL(
INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES
  (1, 'rina', 'CEO', 'x', 1), (2, 'pm1', 'Project Manager', 'x', 0), (3, 'dara', 'Designer', 'x', 0);
INSERT INTO seasons (id, name) VALUES (1, 'Eid');
INSERT INTO styles (id, season_id, code, name) VALUES (1, 1, 'LS-1', 'Linen shirt');
INSERT INTO tech_packs (id, style_id) VALUES (1, 1);
)SQL"),
            "");
  // Reply i is checked against step i, and the two listings are later picked out by position. A
  // step added before them shifts the indexes 7 and 8 used further down.
  struct Step {
    std::string request;
    const char* reply;  // a part of the reply line
  } steps[] = {
      {request(
           "PUT", "",
           R"({"actor_id":3,"size_set":["S","M","L"],"base_size":"M","measurement_condition":"flat"})"),
       R"("status":200)"},
      {request(
           "PUT", "/poms",
           R"({"actor_id":3,"poms":[{"code":"A","name":"Chest","base_size":"M","grade_value":1,"values":{"S":49,"M":50,"L":51}}]})"),
       R"("status":200)"},
      {request("PUT", "/colourways",
               R"({"colourways":[{"name":"Sand","standard_code":"13-1008"}]})"),
       R"("status":200)"},
      {request("POST", "/versions", R"({"actor_id":3,"change_summary":"Proto"})"),
       R"("status":201)"},
      {request("POST", "/lock", R"({"actor_id":2})"), R"("locked":true)"},
      {request("PUT", "/poms", R"({"actor_id":3,"poms":[]})"),
       R"({"body":{"error":{"code":"locked","message":"tech pack is locked"}},"status":409})"},
      {request("POST", "/approve", R"({"actor_id":1,"for":"bulk"})"),
       R"("lifecycle_status":"Approved for Bulk")"},
      {request("GET", "/versions", "null"), R"("status":200)"},
      {request("GET", "/revisions", "null"), R"("status":200)"},
  };
  std::string input;
  for (const auto& s : steps) input += s.request;
  auto lines = testing::run_driver(dir.path(), input, &status);
  // The refused save in the middle answers 409 but neither stops the run nor changes the exit
  // status, so there is still one reply per step.
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), std::size(steps));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(steps[i].reply), std::string::npos) << steps[i].request << lines[i];
  }

  Json versions = json::parse_strict(lines[7])["body"]["versions"];
  // The explicit freeze leaves "Proto", the approval freezes a second version, and the working
  // version comes last.
  ASSERT_EQ(versions.size(), 3u);
  EXPECT_EQ(versions[0]["change_summary"], "Proto");
  EXPECT_EQ(versions[1]["change_summary"], "Approved for bulk");
  EXPECT_EQ(versions[2]["is_working"], true);
  std::vector<std::string> events;
  const Json log = json::parse_strict(lines[8]);
  for (const auto& r : log["body"]["revisions"]) {
    events.push_back(r["event_type"]);
  }
  // The refused save leaves no row. After the two content changes, `frozen` comes from POST
  // /versions and `locked` from POST /lock. The last four come from the approval alone: it opens
  // the locked pack, sets the status, freezes and locks again.
  EXPECT_EQ(events,
            (std::vector<std::string>{"content_changed", "content_changed", "frozen", "locked",
                                      "unlocked", "status_changed", "frozen", "locked"}));

  // Each frozen version's stored text, hashed by the tool, is its stored seal,
  // and the text is the document Python reads.
  const std::string db_path = testing::shell_quote((dir.path() / "loomaris.db").string());
  // The loop takes the working version as well as the two frozen ones, so its seal must match its
  // stored text too.
  for (const auto& version : versions) {
    const std::string id = std::to_string(version["id"].get<int64_t>());
    // sqlite3 prints a newline after the value, and `head -c -1` drops it. With that extra byte
    // the hash would not match the seal. `cut` keeps the 64 hex digits and leaves off the file
    // name that sha256sum prints after them.
    std::string hashed = testing::run_command(
        "sqlite3 " + db_path + " \"SELECT snapshot_json FROM tech_pack_versions WHERE id = " + id +
        "\" | head -c -1 | sha256sum | cut -c1-64");
    EXPECT_EQ(hashed, version["snapshot_hash"].get<std::string>() + "\n") << id;
    // Python parses the text on its own and prints three fields and the number of top-level keys,
    // 27. The first version was frozen before the approval and so still says "Draft", while the
    // other two carry the approved status.
    std::string label = testing::run_command(
        "sqlite3 " + db_path + " \"SELECT snapshot_json FROM tech_pack_versions WHERE id = " + id +
        "\" | python3 -c 'import json,sys; d=json.load(sys.stdin); print(d[\"format\"], "
        "d[\"version_label\"], d[\"lifecycle_status\"], len(d))'");
    EXPECT_EQ(label,
              "loomaris-tech-pack " + version["version_label"].get<std::string>() + " " +
                  (id == std::to_string(versions[0]["id"].get<int64_t>()) ? "Draft"
                                                                          : "Approved for Bulk") +
                  " 27\n");
  }
  // The check prints one row for each broken reference, so empty output means that the steps left
  // none behind.
  EXPECT_EQ(sqlite(dir, "PRAGMA foreign_key_check"), "");
}

}  // namespace
}  // namespace loomaris
