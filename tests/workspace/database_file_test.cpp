// The workspace database as a file: it waits for another program's lock, it
// commits through a write-ahead log, and every copy the system takes of it
// (the backup, the safety copy of a restore) holds the last commit.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

#include "api/open_workspace.hpp"
#include "workspace/backup.hpp"
#include "workspace/restore_apply.hpp"
#include "workspace/restore_staging.hpp"
#include "workspace/support_bundle.hpp"
#include "workspace/zip_reader.hpp"
#include "workspace_test_util.hpp"

namespace loomaris::workspace {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::run_command;
using loomaris::testing::shell_quote;
using loomaris::testing::TempDir;
using test::slurp;
using test::spit;

std::string shell(const fs::path& db, const std::string& sql) {
  return run_command("sqlite3 " + shell_quote(db.string()) + " " + shell_quote(sql) + " 2>&1");
}

// Another program's connection to the same file, holding its lock until let go.
class LockHolder {
 public:
  LockHolder(const fs::path& db, const char* sql) {
    EXPECT_EQ(sqlite3_open(db.c_str(), &db_), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
    sqlite3_free(error);
  }
  ~LockHolder() { sqlite3_close(db_); }
  void release() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
};

// A start while another program reads or writes the file waits for it
// instead of failing with "database is locked".
TEST(DatabaseFile, StartWaitsForAnotherProgramsLock) {
  struct Case {
    const char* what;
    bool already_a_workspace;  // false: a database in rollback-journal mode, as a restore leaves it
    const char* held;
  };
  const std::vector<Case> cases = {
      {"a reader of a journal-mode file", false, "BEGIN; SELECT count(*) FROM sqlite_master;"},
      {"a writer of a workspace", true,
       "BEGIN EXCLUSIVE; INSERT INTO schema_meta VALUES ('probe', '1');"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path db = dir.path() / "loomaris.db";
    if (c.already_a_workspace) {
      api::open_workspace(dir.path());
    } else {
      shell(db, "CREATE TABLE notes (x); INSERT INTO notes VALUES (1);");
    }
    LockHolder other(db, c.held);
    std::future<void> let_go = std::async(std::launch::async, [&other] {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      other.release();
    });
    try {
      CoreState core = api::open_workspace(dir.path());
      EXPECT_EQ(core.db.query_int64("SELECT count(*) FROM schema_meta WHERE key = "
                                    "'schema_version'"),
                1)
          << c.what;
    } catch (const CoreError& e) {
      ADD_FAILURE() << c.what << ": " << e.display();
    }
    let_go.get();
  }
}

TEST(DatabaseFile, WorkspaceCommitsThroughAWriteAheadLogWithFullSyncs) {
  TempDir dir;
  CoreState core = api::open_workspace(dir.path());
  EXPECT_EQ(shell(dir.path() / "loomaris.db", "PRAGMA journal_mode"), "wal\n");
  EXPECT_EQ(core.db.query_int64("PRAGMA synchronous"), 2);  // FULL
  core.db.exec("CREATE TABLE notes (x); INSERT INTO notes VALUES ('last');");
  EXPECT_TRUE(fs::exists(dir.path() / "loomaris.db-wal"));
}

// The last commit lives in the log, not yet in the database file; the copies
// must hold it and carry no log of their own.
TEST(DatabaseFile, BackupAndBundleHoldTheLastCommitAndNoLogFiles) {
  TempDir dir;
  CoreState core = api::open_workspace(dir.path());
  core.db.exec("CREATE TABLE notes (x); INSERT INTO notes VALUES ('in the log');");
  spit(dir.path() / "exports" / "a.pdf", "%PDF-1.7 pretend");
  // A stray log of another database in the workspace is no workspace file either.
  spit(dir.path() / "exports" / "other.db-wal", "log");
  spit(dir.path() / "exports" / "other.db-shm", "shared");
  // Rows name all three: the logs stay out all the same.
  for (const char* name : {"exports/a.pdf", "exports/other.db-wal", "exports/other.db-shm"}) {
    test::name_in_a_row(core.db, name);
  }
  ASSERT_GT(fs::file_size(dir.path() / "loomaris.db-wal"), 0u);

  const fs::path backup =
      create_backup(core.db, dir.path(), "1.0", test::kTestProgram)["path"].get<std::string>();
  const fs::path bundle =
      create_support_bundle(core.db, dir.path(), "1.0", Json::object())["path"].get<std::string>();
  struct Case {
    fs::path archive;
    std::string members;  // as unzip lists them
  };
  const std::vector<Case> cases = {
      {backup, "manifest.json\nloomaris.db\nfiles/exports/a.pdf\n"},
      {bundle, "support.json\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_command("unzip -Z1 " + shell_quote(c.archive.string())), c.members) << c.archive;
  }
  TempDir out;
  for (const ArchiveEntry& e : open_zip_archive(slurp(backup))) {
    if (e.name == kDatabaseMember) spit(out.path() / "copy.db", e.data);
  }
  EXPECT_EQ(shell(out.path() / "copy.db", "PRAGMA journal_mode; SELECT x FROM notes;"),
            "delete\nin the log\n");
  EXPECT_FALSE(fs::exists(out.path() / "copy.db-wal"));
}

// A start after the program was killed finds the last commits in the log
// beside the database: a restore sets that log aside with the safety copy,
// where it still belongs to that copy, and never replays it into the restored
// database.
TEST(DatabaseFile, RestoreAfterAKillKeepsTheLogWithTheSafetyCopy) {
  TempDir live, killed;
  std::string archive;
  {
    CoreState core = api::open_workspace(live.path());
    core.db.exec("INSERT INTO seasons (name) VALUES ('backed up');");
    archive = slurp(
        create_backup(core.db, live.path(), "1.0", test::kTestProgram)["path"].get<std::string>());
    core.db.exec("INSERT INTO seasons (name) VALUES ('after the backup');");
    // The files as a kill -9 leaves them: the database and its log.
    for (const char* name : {"loomaris.db", "loomaris.db-wal"}) {
      fs::copy_file(live.path() / name, killed.path() / name);
    }
  }
  stage_restore(killed.path(), "before.zip", archive, test::kTestProgram, api::schema_areas());
  ASSERT_TRUE(apply_staged_restore(killed.path()));
  EXPECT_FALSE(fs::exists(killed.path() / "loomaris.db-wal"));
  EXPECT_EQ(shell(killed.path() / "loomaris.db", "SELECT name FROM seasons ORDER BY id"),
            "backed up\n");
  std::vector<fs::path> safety;
  for (const auto& e : fs::directory_iterator(killed.path() / "backups")) {
    if (e.path().filename().string().rfind("safety-", 0) == 0) safety.push_back(e.path());
  }
  ASSERT_EQ(safety.size(), 1u);
  EXPECT_EQ(shell(safety[0] / "loomaris.db", "SELECT name FROM seasons ORDER BY id"),
            "backed up\nafter the backup\n");
  CoreState reopened = api::open_workspace(killed.path());
  EXPECT_EQ(reopened.db.query_int64("SELECT count(*) FROM seasons"), 1);
}

}  // namespace
}  // namespace loomaris::workspace
