// The version routes through the request driver program, on a workspace whose
// packs were written with the sqlite3 shell.
#include <gtest/gtest.h>

#include <sstream>

#include "json/strict_reader.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

// Pipes the input into one run of loomaris-api and returns what it printed. printf '%s' passes the
// text on unchanged and adds no newline, so callers end each request line themselves. A shell
// pipeline reports the status of its last command, so the status checked is the program's and not
// printf's.
std::string driver(const testing::TempDir& dir, const std::string& input) {
  // Starts as a failure value, so a status that was never written cannot pass the check below.
  int status = -1;
  std::string out = testing::run_command("printf '%s' " + testing::shell_quote(input) + " | " +
                                             std::string(LOOMARIS_BIN_DIR) + "/loomaris-api " +
                                             testing::shell_quote(dir.path().string()),
                                         &status);
  // An EXPECT because gtest's ASSERT macros return without a value, which does not compile in a
  // function returning a string.
  EXPECT_EQ(status, 0);
  return out;
}

// Reaches the database file without the program under test. 2>&1 merges error text into the
// result, so comparing with an empty string shows that the statements neither printed rows nor
// reported an error.
std::string sqlite(const testing::TempDir& dir, const std::string& sql) {
  return testing::run_command("sqlite3 " +
                              testing::shell_quote((dir.path() / "loomaris.db").string()) + " " +
                              testing::shell_quote(sql) + " 2>&1");
}

TEST(LabDriver, TheVersionRoutesAnswerThroughTheDriver) {
  testing::TempDir dir;
  driver(dir, "");  // makes the workspace and its schema
  // Pack 1 has v1, issued and so frozen, and v2, unissued and current and so working; pack 2 owns
  // version 9; pack 3 has none. Pack and versions point at each other, so updates set those links
  // once both ends exist.
  EXPECT_EQ(sqlite(dir, R"SQL(
INSERT INTO seasons (id, name) VALUES (1, 'Eid');
INSERT INTO styles (id, season_id, code, name) VALUES (1, 1, 'A', 'a'), (2, 1, 'B', 'b'), (3, 1, 'C', 'c');
INSERT INTO tech_packs (id, style_id) VALUES (1, 1), (2, 2), (3, 3);
INSERT INTO tech_pack_versions (id, tech_pack_id, version_no, version_label, lifecycle_status,
  source, size_set_json, snapshot_json, snapshot_hash, change_summary, created_at, issued_at,
  superseded_by_version_id)
VALUES (1, 1, 1, 'v1', 'Draft', 'ai', '["S"]', '{"b":1.0,"a":"x"}', 'aa', 'First', 't0', 't1', NULL),
       (2, 1, 2, 'v2', 'Draft', 'ai', '["S"]', 'not json', '', 'Working draft', 't2', NULL, NULL),
       (9, 2, 1, 'v1', 'Draft', 'ai', '[]', '{}', '', 'Working draft', 't3', NULL, NULL);
UPDATE tech_pack_versions SET superseded_by_version_id = 2 WHERE id = 1;
UPDATE tech_packs SET current_version_id = 2, draft_version_no = 2 WHERE id = 1;
)SQL"),
            "");
  struct Step {
    const char* request;
    // Text that must occur somewhere in the reply line: the whole reply, or just the part a step
    // is about. Keys come out sorted, so the snapshot stored with b before a is expected with a
    // first.
    const char* reply;
  } steps[] = {
      {R"({"method":"GET","path":"/api/v1/tech-packs/1/versions"})",
       R"({"body":{"versions":[{"base_size":null,"change_summary":"First","chart_id":null,"chart_name":null,"chart_version":null,"created_at":"t0","created_by_user_id":null,"id":1,"is_frozen":true,"is_working":false,"issued_at":"t1","lifecycle_status":"Draft","locked_at":null,"pdf_asset_id":null,"size_set":["S"],"snapshot_hash":"aa","source":"ai","superseded_by_version_id":2,"tech_pack_id":1,"version_label":"v1","version_no":1},{"base_size":null,"change_summary":"Working draft","chart_id":null,"chart_name":null,"chart_version":null,"created_at":"t2","created_by_user_id":null,"id":2,"is_frozen":false,"is_working":true,"issued_at":null,"lifecycle_status":"Draft","locked_at":null,"pdf_asset_id":null,"size_set":["S"],"snapshot_hash":"","source":"ai","superseded_by_version_id":null,"tech_pack_id":1,"version_label":"v2","version_no":2}]},"status":200})"},
      {R"({"method":"GET","path":"/api/v1/tech-packs/1/versions/1"})",
       R"({"body":{"snapshot":{"a":"x","b":1.0},"version":{"base_size":null,"change_summary":"First","chart_id":null,"chart_name":null,"chart_version":null,"created_at":"t0","created_by_user_id":null,"id":1,"is_frozen":true,"is_working":false,"issued_at":"t1","lifecycle_status":"Draft","locked_at":null,"pdf_asset_id":null,"size_set":["S"],"snapshot_hash":"aa","source":"ai","superseded_by_version_id":2,"tech_pack_id":1,"version_label":"v1","version_no":1}},"status":200})"},
      // A stored snapshot that does not parse answers null.
      {R"({"method":"GET","path":"/api/v1/tech-packs/1/versions/2"})", R"("snapshot":null)"},
      // Version 9 belongs to pack 2.
      {R"({"method":"GET","path":"/api/v1/tech-packs/1/versions/9"})",
       R"({"body":{"error":{"code":"not_found","message":"tech pack 1 has no version 9"}},"status":404})"},
      {R"({"method":"GET","path":"/api/v1/tech-packs/2/versions/9"})", R"("status":200)"},
      {R"({"method":"GET","path":"/api/v1/tech-packs/x/versions"})",
       R"({"body":{"error":{"code":"validation","message":"invalid id: x"}},"status":400})"},
      {R"({"method":"GET","path":"/api/v1/tech-packs/1/versions/+"})",
       R"({"body":{"error":{"code":"validation","message":"invalid id: +"}},"status":400})"},
      {R"({"method":"GET","path":"/api/v1/tech-packs/404/versions"})",
       R"({"body":{"error":{"code":"not_found","message":"tech pack not found: id 404"}},"status":404})"},
      // A pack without versions lists none, and listing makes none.
      {R"({"method":"GET","path":"/api/v1/tech-packs/3/versions"})",
       R"({"body":{"versions":[]},"status":200})"},
  };
  std::string input;
  for (const auto& s : steps) input += std::string(s.request) + "\n";
  std::istringstream lines(driver(dir, input));
  std::string line;
  size_t i = 0;
  while (std::getline(lines, line)) {
    // An extra output line ends the test here instead of indexing past the table.
    ASSERT_LT(i, std::size(steps));
    EXPECT_NE(line.find(steps[i].reply), std::string::npos) << steps[i].request << "\n" << line;
    // The search above proves only that a fragment occurs; this checks that the whole line parses
    // as JSON.
    EXPECT_NO_THROW(json::parse_strict(line));
    ++i;
  }
  // Catches missing replies: a driver that stopped after four requests would leave i at 4 of 9.
  EXPECT_EQ(i, std::size(steps));
  EXPECT_EQ(sqlite(dir, "SELECT COUNT(*) FROM tech_pack_versions WHERE tech_pack_id = 3"), "0\n");
}

}  // namespace
}  // namespace loomaris
