// Every request member that becomes a path or a file name is whole text: a
// NUL in it, which the file system would stop at, is refused with 400 naming
// the member before anything is staged, written or opened. The same requests
// without the NUL pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"
#include "text/base64.hpp"

namespace loomaris {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::TestWorkspace;
using testing::workspace_sqlite;

// `head`, a NUL, then `tail`: the text a request carries as "\u0000".
std::string cut(const std::string& head, const std::string& tail) {
  return head + std::string(1, '\0') + tail;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t files_in(const fs::path& folder) {
  std::error_code ec;
  size_t n = 0;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    n += it->is_regular_file() ? 1 : 0;
  }
  return n;
}

TEST(WholePathMembers, ANulInAMemberNamingAFileIsRefusedByEveryRouteThatTakesOne) {
  TestWorkspace ws;
  ws.core().db.exec(
      "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES "
      "(1, 'nadia', 'CEO', 'x', 1)");
  ApiReply made = ws.call("POST", "/api/v1/settings/backups", Json{{"actor_id", 1}});
  ASSERT_EQ(made.status, 201) << made.body.dump();
  const std::string backup = made.body["backup"]["file_name"];
  // The backup outside the workspace twice: under a name without ".zip", as
  // the text before a NUL names it, and as a picked file would be.
  TempDir outside;
  const std::string archive = slurp(made.body["backup"]["path"].get<std::string>());
  std::ofstream(outside.path() / "backup", std::ios::binary) << archive;
  std::ofstream(outside.path() / "backup.zip", std::ios::binary) << archive;
  const std::string picture = text::base64_encode(std::string("\x89PNG\r\n\x1a\n", 8) + "pic");
  const Json pack = Json::parse(R"({"pack": "Festive 2027", "trends": [{"title": "Jamdani"}]})");
  const std::string generations = (ws.dir() / "generations").string();
  const std::string audit_before = workspace_sqlite(ws.dir(), "SELECT count(*) FROM audit_log");

  struct Case {
    const char* what;
    const char* path;
    const char* member;
    Json cut_body;    // the member holding a NUL
    Json whole_body;  // the same request as it should be
  };
  const Case cases[] = {
      {"a backup of the list",
       "/settings/restore",
       "file_name",
       {{"file_name", cut(backup, "junk")}},
       {{"file_name", backup}}},
      {"a backup picked elsewhere, named by the text before the NUL",
       "/settings/restore/import",
       "path",
       {{"path", cut((outside.path() / "backup").string(), ".zip")}},
       {{"path", (outside.path() / "backup.zip").string()}}},
      {"a file that is no backup",
       "/settings/restore/import",
       "path",
       {{"path", cut("/etc/passwd", ".zip")}},
       {{"path", (outside.path() / "backup.zip").string()}}},
      {"a board file's name",
       "/studio/board",
       "name",
       {{"name", cut("moodboard", ".png")}, {"data_base64", picture}},
       {{"name", "moodboard.png"}, {"data_base64", picture}}},
      {"a trend pack's file",
       "/rnd/trend-packs/import",
       "source_file",
       {{"source_file", cut("ss27.json", "/../x")}, {"pack", pack}},
       {{"source_file", "ss27.json"}, {"pack", pack}}},
      {"a job's output",
       "/jobs",
       "output_path",
       {{"kind", "match"},
        {"core", "LMR\u00b7M1"},
        {"payload", {{"output_path", cut(generations + "/a.png", "/../../loomaris.db")}}}},
       {{"kind", "match"},
        {"core", "LMR\u00b7M1"},
        {"payload", {{"output_path", generations + "/a.png"}}}}},
      {"a job's outline picture",
       "/jobs",
       "control_image",
       {{"kind", "match"},
        {"core", "LMR\u00b7M1"},
        {"payload", {{"control_image", cut("/etc/passwd", ".png")}}}},
       {{"kind", "match"},
        {"core", "LMR\u00b7M1"},
        {"payload", {{"control_image", (outside.path() / "shape.png").string()}}}}},
  };
  // The request as the CEO sends it.
  auto post = [&ws](const char* path, Json body) {
    body["actor_id"] = 1;
    return ws.call("POST", std::string("/api/v1") + path, std::move(body));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApiReply refused = post(c.path, c.cut_body);
    EXPECT_EQ(refused.status, 400) << refused.body.dump();
    EXPECT_EQ(testing::error_code(refused), "validation");
    // A job's output path is held to the generations folder, which a path
    // holding a NUL never names.
    EXPECT_EQ(testing::error_message(refused),
              std::string(c.member) == "output_path"
                  ? "output_path must name a new file directly inside the workspace's "
                    "generations folder"
                  : std::string("field '") + c.member + "' cannot hold a NUL character");
  }
  // Nothing staged, written or recorded.
  EXPECT_FALSE(fs::exists(ws.dir() / "pending-restore"));
  EXPECT_EQ(files_in(ws.dir() / "board"), 0u);
  EXPECT_EQ(workspace_sqlite(ws.dir(), "SELECT count(*) FROM audit_log"), audit_before);
  EXPECT_EQ(workspace_sqlite(ws.dir(),
                             "SELECT (SELECT count(*) FROM rnd_trend_packs) || ' ' || "
                             "(SELECT count(*) FROM jobs)"),
            "0 0\n");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApiReply passed = post(c.path, c.whole_body);
    EXPECT_LT(passed.status, 300) << passed.body.dump();
  }
  EXPECT_EQ(workspace_sqlite(ws.dir(), "SELECT source_file FROM rnd_trend_packs"), "ss27.json\n");
  EXPECT_EQ(workspace_sqlite(ws.dir(), "SELECT name FROM studio_board"), "moodboard.png\n");
}

}  // namespace
}  // namespace loomaris
