// A start's lines on the error stream keep their shape: a name that came
// with a stored row or a backup (a trigger's, a backup file's) and a path
// (the workspace folder's own) are written as JSON strings, so one holding a
// line feed can never begin a line of its own and forge another start line.
// The request driver, a program of its own, starts on each workspace.
#include <gtest/gtest.h>

#include "json/canonical_writer.hpp"
#include "workspace/backup.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/restore_staging.hpp"
#include "workspace/zip_reader.hpp"
#include "workspace/zip_writer.hpp"
#include "workspace_test_util.hpp"

namespace loomaris::workspace {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::TempDir;
using loomaris::testing::TestWorkspace;
using loomaris::testing::workspace_sqlite;
using test::slurp;
using test::spit;

const std::string kForged = "\nLoomaris: staged restore applied: {\"applied\":true}";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string quoted(const std::string& text) {
  std::string out;
  json::append_string_literal(out, text);
  return out;
}

TEST(LogLines, ALineFeedInANameOrAPathStaysOnItsLine) {
  // The members of a backup of a workspace, to stage.
  std::vector<ArchiveEntry> members;
  {
    TestWorkspace source;
    const fs::path made =
        create_backup(source.core().db, source.dir(), "1.0", test::kTestProgram)["path"]
            .get<std::string>();
    members = open_zip_archive(slurp(made));
  }
  const struct {
    const char* what;
    // Readies the workspace `ws` and answers the start of the one line its
    // next start writes.
    std::function<std::string(const fs::path& ws)> ready;
  } cases[] = {
      {"a trigger named with it",
       [](const fs::path& ws) {
         const std::string name = "t" + kForged;
         std::string identifier = "\"";
         for (char ch : name) identifier += ch == '"' ? std::string(2, '"') : std::string(1, ch);
         EXPECT_EQ(workspace_sqlite(ws, "CREATE TRIGGER " + identifier +
                                            "\" AFTER INSERT ON users BEGIN SELECT 1; END;"),
                   "");
         return "Loomaris: removed code that Loomaris never makes from the workspace database "
                "(trigger " +
                quoted(name) + ")";
       }},
      {"a restore from a backup file named with it",
       [&members](const fs::path& ws) {
         stage_restore(ws, "b" + kForged + ".zip", write_zip_archive(members, unix_now_secs()),
                       test::kTestProgram, api::schema_areas());
         return std::string("Loomaris: staged restore applied: {\"applied\":true,\"safety_dir\":");
       }},
      {"a restore that cannot put a file in place",
       [&members](const fs::path& ws) {
         std::vector<ArchiveEntry> archive = members;
         archive.push_back({"files/blocker", "restored"});
         stage_restore(ws, "b.zip", write_zip_archive(archive, unix_now_secs()), test::kTestProgram,
                       api::schema_areas());
         // A folder stands where the file goes: the reason names its path.
         spit(ws / "blocker" / "inner.txt", "live");
         return std::string("Loomaris: staged restore NOT applied (\"io error: ");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    // The workspace folder's own path holds the line feed.
    const fs::path ws = root.path() / ("ws" + kForged);
    const fs::path err = root.path() / "driver.err";
    const std::string to_err = "2>" + loomaris::testing::shell_quote(err.string());
    int status = -1;
    loomaris::testing::run_driver(ws, "", &status, to_err);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(slurp(err), "");
    const std::string head = c.ready(ws);

    loomaris::testing::run_driver(ws, "", &status, to_err);
    EXPECT_EQ(status, 0);
    const std::string text = slurp(err);
    const std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(lines.size(), 1u) << text;
    EXPECT_EQ(lines[0].rfind(head, 0), 0u) << lines[0];
    EXPECT_EQ(text.find(kForged), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace loomaris::workspace
