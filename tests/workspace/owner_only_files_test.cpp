// Everything the system writes into a workspace is its user's alone (folders
// 0700, files 0600), whatever the mask it was started with; and what a killed
// backup or restore left in the backups folder is gone at the next start or
// the next backup.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "api/open_workspace.hpp"
#include "frame/program_hold.hpp"
#include "workspace/backup.hpp"
#include "workspace/restore_staging.hpp"
#include "workspace/support_bundle.hpp"
#include "workspace_test_util.hpp"

namespace loomaris::workspace {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::TempDir;
using test::slurp;
using test::spit;

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

TEST(OwnerOnlyFiles, EverythingWrittenIsTheOwnersAlone) {
  TempDir parent;
  const fs::path dir = parent.path() / "ws";
  const mode_t before = umask(022);
  {
    CoreState core = api::open_workspace(dir);
    core.db.exec("CREATE TABLE notes (x); INSERT INTO notes VALUES ('hashes live here');");
    const fs::path backup =
        create_backup(core.db, dir, "1.0", test::kTestProgram)["path"].get<std::string>();
    create_support_bundle(core.db, dir, "1.0", Json::object());
    stage_restore(dir, "b.zip", slurp(backup), test::kTestProgram, api::schema_areas());
  }
  umask(before);
  // The folders and files of each kind the system writes.
  size_t folders = 0, files = 0;
  EXPECT_EQ(mode_of(dir), 0700u);
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    const mode_t mode = mode_of(it->path());
    if (it->is_directory()) {
      ++folders;
      EXPECT_EQ(mode, 0700u) << it->path();
    } else {
      ++files;
      EXPECT_EQ(mode, 0600u) << it->path();
    }
  }
  // backups, support, pending-restore, pending-restore/files; the database,
  // the archive, the bundle, the staged database and marker.
  EXPECT_GE(folders, 4u);
  EXPECT_GE(files, 5u);
}

TEST(OwnerOnlyFiles, AWorkspaceFolderMadeWiderIsClosed) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  api::open_workspace(dir.path());
  EXPECT_EQ(mode_of(dir.path()), 0700u);
}

// A workspace copied in with wider modes: its database files and folders are
// closed when it is opened; what a link inside points at is left alone.
TEST(OwnerOnlyFiles, ACopiedWorkspaceIsClosedWhenOpened) {
  TempDir dir;
  TempDir outside;
  api::open_workspace(dir.path()).db.exec("CREATE TABLE notes (x)");
  for (const char* folder : {"exports", "backups", "board"}) {
    fs::create_directory(dir.path() / folder);
    ASSERT_EQ(chmod((dir.path() / folder).c_str(), 0755), 0);
  }
  spit(dir.path() / "loomaris.db-journal", "");
  for (const char* file : {"loomaris.db", "loomaris.db-journal"}) {
    ASSERT_EQ(chmod((dir.path() / file).c_str(), 0644), 0);
  }
  ASSERT_EQ(chmod(outside.path().c_str(), 0755), 0);
  fs::create_directory_symlink(outside.path(), dir.path() / "generations");
  spit(dir.path() / "notes.txt", "not the system's");
  ASSERT_EQ(chmod((dir.path() / "notes.txt").c_str(), 0644), 0);

  api::open_workspace(dir.path());
  for (const char* folder : {"exports", "backups", "board"}) {
    EXPECT_EQ(mode_of(dir.path() / folder), 0700u) << folder;
  }
  for (const char* file : {"loomaris.db", "loomaris.db-journal"}) {
    EXPECT_EQ(mode_of(dir.path() / file), 0600u) << file;
  }
  EXPECT_EQ(mode_of(outside.path()), 0755u);
  EXPECT_EQ(mode_of(dir.path() / "notes.txt"), 0644u);
}

// What a backup or a restore killed part way leaves behind, and what is not
// theirs and stays.
void plant_leftovers(const fs::path& backups) {
  spit(backups / ".snapshot-1766800000000000000.db", "users and their hashes");
  spit(backups / ".snapshot-1766800000000000000.db-journal", "journal");
  spit(backups / ".archive-1766800000000000001.zip.part", "PK half");
  spit(backups / ".restore-incoming-1766800000000000002" / "files" / "notes.txt", "half");
  spit(backups / ".restore-replaced-1766800000000000003" / "marker.json", "{}");
  spit(backups / "Loomaris-Backup-20261227-090000.zip", "kept");
  spit(backups / "safety-20261227-090000" / "safety.json", "{}");
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OwnerOnlyFiles, AKilledBackupLeavesNothingPastTheNextStartOrBackup) {
  TempDir dir;
  const fs::path backups = dir.path() / "backups";
  const std::vector<std::string> kept = {"Loomaris-Backup-20261227-090000.zip",
                                         "safety-20261227-090000"};
  plant_leftovers(backups);
  CoreState core = api::open_workspace(dir.path());
  EXPECT_EQ(names_in(backups), kept);

  plant_leftovers(backups);
  const std::string name =
      create_backup(core.db, dir.path(), "1.0", test::kTestProgram)["file_name"];
  std::vector<std::string> after = kept;
  after.push_back(name);
  std::sort(after.begin(), after.end());
  EXPECT_EQ(names_in(backups), after);
}

// Two programs on one workspace: a backup removes its own program's
// temporaries and those of programs that no longer run, never those of a
// program whose backup or restore is under way beside it.
TEST(OwnerOnlyFiles, ABackupLeavesARunningProgramsTemporariesAlone) {
  TempDir dir;
  const fs::path backups = dir.path() / "backups";
  CoreState core = api::open_workspace(dir.path());
  std::optional<CoreState> other(api::open_workspace(dir.path()));
  const std::string own = core.program->name();
  const std::string running = other->program->name();
  const std::vector<std::string> others = {".restore-incoming-" + running + "-2",
                                           ".snapshot-" + running + "-1.db"};
  spit(backups / others[1], "the other program's copy");
  spit(backups / others[0] / "files" / "a.txt", "half unpacked");
  spit(backups / (".snapshot-4242-00112233445566aa-3.db"), "left by a killed program");
  spit(backups / (".archive-" + own + "-4.zip.part"), "this program's own");

  const std::string name = create_backup(core.db, dir.path(), "1.0", own)["file_name"];
  std::vector<std::string> expected = others;
  expected.push_back(name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(backups), expected);

  // Once the other program has ended, the next start removes them.
  other.reset();
  api::open_workspace(dir.path());
  EXPECT_EQ(names_in(backups), std::vector<std::string>{name});
}

}  // namespace
}  // namespace loomaris::workspace
