// A damaged backup through the restore route: a database SQLite cannot read,
// one cut short, a file name this file system refuses, a file where the
// workspace keeps a folder, or two entries of one name (ZIP tools show the
// last, a reader of the first restores the other) is
// answered 400 with a sentence that says so; nothing of it stays staged, and
// a restore that was already waiting is kept as it was.
#include <gtest/gtest.h>

#include "json/canonical_writer.hpp"
#include "workspace/backup.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/zip_reader.hpp"
#include "workspace/zip_writer.hpp"
#include "workspace_test_util.hpp"

namespace loomaris::workspace {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::TestWorkspace;
using test::slurp;
using test::spit;
using test::tree;

// The members of a real backup of the workspace, the database replaced or
// more members added as a case needs.
std::vector<ArchiveEntry> backup_members(TestWorkspace& ws) {
  const fs::path path =
      create_backup(ws.core().db, ws.dir(), "1.0", test::kTestProgram)["path"].get<std::string>();
  std::vector<ArchiveEntry> members = open_zip_archive(slurp(path));
  fs::remove(path);
  return members;
}

std::string with_database(std::vector<ArchiveEntry> members, std::string bytes) {
  for (ArchiveEntry& m : members) {
    if (m.name == kDatabaseMember) m.data = std::move(bytes);
  }
  return write_zip_archive(members, unix_now_secs());
}

std::string with_files(std::vector<ArchiveEntry> members, std::vector<ArchiveEntry> extra) {
  for (ArchiveEntry& e : extra) members.push_back(std::move(e));
  return write_zip_archive(members, unix_now_secs());
}

TEST(DamagedBackup, IsARefusalThatKeepsTheWaitingRestore) {
  TestWorkspace ws;
  ws.core().db.exec(
      "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES (1, 'ceo', 'CEO', "
      "'x', 1)");
  const std::vector<ArchiveEntry> members = backup_members(ws);
  std::string good_db;
  for (const ArchiveEntry& m : members) {
    if (m.name == kDatabaseMember) good_db = m.data;
  }
  ASSERT_GT(good_db.size(), 8192u);

  const std::string damaged_db = "the database inside this backup is damaged — restore refused";
  const std::string damaged_file = "this backup is damaged — a file in it cannot be unpacked here";
  struct Case {
    const char* what;
    std::string archive;
    std::string message;  // the start of the refusal after "validation error: "
  };
  std::string broken_pages = good_db;
  for (size_t i = 4096; i < broken_pages.size(); ++i) broken_pages[i] = '\x5a';
  std::vector<Case> cases = {
      {"not a database", with_database(members, std::string(8192, 'j')), damaged_db},
      {"cut short", with_database(members, good_db.substr(0, good_db.size() / 2)), damaged_db},
      {"its pages broken", with_database(members, broken_pages), damaged_db},
      {"a name too long", with_files(members, {{"files/" + std::string(300, 'n') + ".pdf", "x"}}),
       damaged_file},
      {"a file where a folder goes",
       with_files(members, {{"files/exports/a", "x"}, {"files/exports/a/b.pdf", "y"}}),
       damaged_file},
      {"a second database", with_files(members, {{"loomaris.db", std::string(8192, 'o')}}),
       "invalid archive: duplicate entry name: loomaris.db"},
      {"a second manifest", with_files(members, {{"manifest.json", "{}"}}),
       "invalid archive: duplicate entry name: manifest.json"},
      {"a file twice",
       with_files(members, {{"files/exports/a.pdf", "x"}, {"files/exports/a.pdf", "y"}}),
       "invalid archive: duplicate entry name: files/exports/a.pdf"},
  };
  // A file where the workspace keeps a folder: put in place, it would stop
  // every start applying the restore, or every writer of that folder.
  for (const char* folder : {"pending-restore", "programs", "backups", "support", "models",
                             "exports", "generations", "board"}) {
    const std::string entry = std::string("files/") + folder;
    cases.insert(cases.begin(), {folder, with_files(members, {{entry, "x"}}),
                                 "the backup holds a file where the workspace keeps a folder (" +
                                     entry + ") — restore refused"});
  }
  {
    // The same crafted by another ZIP writer: Python's zipfile adds the entry.
    testing::TempDir other;
    const fs::path crafted = other.path() / "crafted.zip";
    spit(crafted, write_zip_archive(members, unix_now_secs()));
    testing::run_command(
        "python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], \"a\")"
        ".writestr(\"files/exports\", \"x\")' " +
        testing::shell_quote(crafted.string()));
    cases.insert(cases.begin(),
                 {"files/exports added by Python's zipfile", slurp(crafted),
                  "the backup holds a file where the workspace keeps a folder (files/exports) "
                  "— restore refused"});
  }
  // The restore already waiting, staged from a sound backup.
  spit(ws.dir() / "backups" / "sound.zip", write_zip_archive(members, unix_now_secs()));
  ASSERT_EQ(
      ws.call("POST", "/api/v1/settings/restore", Json{{"actor_id", 1}, {"file_name", "sound.zip"}})
          .status,
      200);
  const std::map<std::string, std::string> waiting = tree(ws.dir() / "pending-restore");
  ASSERT_EQ(waiting.count("marker.json"), 1u);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spit(ws.dir() / "backups" / "damaged.zip", c.archive);
    ApiReply reply = ws.call("POST", "/api/v1/settings/restore",
                             Json{{"actor_id", 1}, {"file_name", "damaged.zip"}});
    EXPECT_EQ(reply.status, 400) << reply.body.dump();
    EXPECT_EQ(reply.body["error"]["code"], "validation");
    EXPECT_EQ(reply.body["error"]["message"].get<std::string>().rfind(
                  "validation error: " + c.message, 0),
              0u)
        << reply.body.dump();
    EXPECT_EQ(tree(ws.dir() / "pending-restore"), waiting);
    // Nothing of the damaged backup is left beside the archives.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(ws.dir() / "backups")) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"damaged.zip", "sound.zip"}));
  }
  // The list does not offer the last of them as a backup.
  const ApiReply listed = ws.call("GET", "/api/v1/settings/backups");
  for (const Json& item : listed.body["backups"]) {
    EXPECT_EQ(item["valid"], item["file_name"] == "sound.zip") << item.dump();
  }
}

}  // namespace
}  // namespace loomaris::workspace
