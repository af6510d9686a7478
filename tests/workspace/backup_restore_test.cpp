// Backups, restore staging and the start-up side of a staged restore.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "api/open_workspace.hpp"
#include "base/core_error.hpp"
#include "base/digest.hpp"
#include "frame/program_hold.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "seasons/studio_board.hpp"
#include "workspace/backup.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/restore_apply.hpp"
#include "workspace/restore_files.hpp"
#include "workspace/restore_staging.hpp"
#include "workspace/zip_reader.hpp"
#include "workspace/zip_writer.hpp"
#include "workspace_test_util.hpp"

namespace loomaris::workspace {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::run_command;
using loomaris::testing::shell_quote;
using loomaris::testing::TempDir;
using loomaris::testing::TestWorkspace;
using test::slurp;
using test::spit;
using test::tree;

// Rows of the program's own tables: only those cross a restore.
const char* kBusinessSql =
    "INSERT INTO seasons (name, target_market) VALUES ('SS27-001', 'linen — summer'), "
    "('SS27-002', 'it''s quoted');";

// A workspace with data, a session, a machine id, ordinary files, files its
// rows name and files a backup must leave out (one in exports/ that no row
// names among them).
struct FilledWorkspace {
  TestWorkspace ws;
  FilledWorkspace() {
    db::Connection& db = ws.core().db;
    db.exec(kBusinessSql);
    db.exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES (1, 'ceo', 'CEO', "
        "'x', 1);"
        "INSERT INTO workspace_session (id, user_id, token) VALUES (1, 1, 'tok');"
        "INSERT INTO app_settings (key, value) VALUES ('machine_id', 'LMR-AAAA-BBBB-CCCC'),"
        " ('session.enabled', '1');");
    spit(ws.dir() / "notes.txt", "notes");
    spit(ws.dir() / "exports" / "b.pdf", "%PDF-1.7 pretend");
    spit(ws.dir() / "generations" / "img.png", std::string(3000, 'p'));
    test::name_in_a_row(db, "exports/b.pdf");
    test::name_in_a_row(db, "generations/img.png");
    spit(ws.dir() / "models" / "lmr-l1" / "langcore.gguf", "model");
    spit(ws.dir() / "support" / "old.zip", "bundle");
    spit(ws.dir() / "exports" / "download.part", "partial");
    spit(ws.dir() / "exports" / "stray.pdf", "%PDF-1.7 no row names it");
  }
};

std::string stage_error(const fs::path& workspace, std::string_view archive) {
  try {
    stage_restore(workspace, "x.zip", archive, test::kTestProgram, api::schema_areas());
    return "";
  } catch (const CoreError& e) {
    return e.display();
  }
}

TEST(Backup, ArchiveHoldsManifestScrubbedDatabaseAndFiles) {
  FilledWorkspace f;
  Json result = create_backup(f.ws.core().db, f.ws.dir(), "1.1.8", test::kTestProgram);
  const fs::path path = result["path"].get<std::string>();
  const std::string bytes = slurp(path);
  EXPECT_EQ(path.parent_path(), f.ws.dir() / "backups");
  EXPECT_EQ(result["bytes"], bytes.size());
  EXPECT_EQ(result["sha256"], sha256_hex(bytes));
  EXPECT_EQ(result["file_count"], 3);
  EXPECT_EQ(result["schema_version"], "2");
  EXPECT_EQ(result["app_version"], "1.1.8");
  EXPECT_EQ(result["includes_models"], false);
  EXPECT_EQ(result["file_name"].get<std::string>().rfind("Loomaris-Backup-", 0), 0u);

  std::vector<ArchiveEntry> members = open_zip_archive(bytes);
  std::vector<std::string> names;
  for (const ArchiveEntry& m : members) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"manifest.json", "loomaris.db", "files/exports/b.pdf",
                                             "files/generations/img.png", "files/notes.txt"}));
  Json manifest = json::parse_strict(members[0].data);
  EXPECT_EQ(members[0].data, json::to_pretty(manifest));
  EXPECT_EQ(manifest["files"], (Json{"exports/b.pdf", "generations/img.png", "notes.txt"}));
  EXPECT_EQ(manifest["format"], "loomaris-backup");
  EXPECT_EQ(manifest["format_version"], 1);
  EXPECT_EQ(manifest["core_version"], "0.1.0");
  EXPECT_EQ(manifest["created_at"], result["created_at"]);
  EXPECT_EQ(members[4].data, "notes");

  // The database member, checked with the sqlite3 shell.
  TempDir out;
  spit(out.path() / "extracted.db", members[1].data);
  const std::string q = "sqlite3 " + shell_quote((out.path() / "extracted.db").string()) + " ";
  EXPECT_EQ(run_command(q + "'PRAGMA integrity_check'"), "ok\n");
  EXPECT_EQ(run_command(q + "'SELECT count(*) FROM workspace_session'"), "0\n");
  EXPECT_EQ(run_command(q + "\"SELECT count(*) FROM app_settings WHERE key = 'machine_id'\""),
            "0\n");
  EXPECT_EQ(run_command(q + "'SELECT name FROM seasons ORDER BY id'"), "SS27-001\nSS27-002\n");
  // The live database keeps both, and only the archive is left in backups/.
  EXPECT_EQ(f.ws.core().db.query_int64("SELECT count(*) FROM workspace_session"), 1);
  EXPECT_EQ(
      f.ws.core().db.query_int64("SELECT count(*) FROM app_settings WHERE key = 'machine_id'"), 1);
  EXPECT_EQ(tree(f.ws.dir() / "backups").size(), 1u);

  int status = -1;
  run_command("unzip -tq " + shell_quote(path.string()), &status);
  EXPECT_EQ(status, 0);
}

// The database copy is scrubbed without being rebuilt: the session token, the
// machine id and a row deleted from the live database before the backup
// (left in its file's free space) are nowhere in the database member's bytes
// nor in the archive's.
TEST(Backup, NoScrubbedSecretIsLeftInTheArchive) {
  FilledWorkspace f;
  db::Connection& db = f.ws.core().db;
  db.exec(
      "PRAGMA secure_delete = OFF;"
      "UPDATE workspace_session SET token = 'SESSION-SECRET-7f3a9c';"
      "INSERT INTO seasons (name, target_market) VALUES ('SS27-099', 'DELETED-SECRET-51e2');"
      "DELETE FROM seasons WHERE name = 'SS27-099';");
  Json result = create_backup(db, f.ws.dir(), "1.1.8", test::kTestProgram);
  const std::string archive = slurp(result["path"].get<std::string>());
  std::string database;
  for (const ArchiveEntry& m : open_zip_archive(archive)) {
    if (m.name == "loomaris.db") database = m.data;
  }
  ASSERT_FALSE(database.empty());
  for (const char* secret :
       {"SESSION-SECRET-7f3a9c", "LMR-AAAA-BBBB-CCCC", "DELETED-SECRET-51e2"}) {
    EXPECT_EQ(database.find(secret), std::string::npos) << secret;
    EXPECT_EQ(archive.find(secret), std::string::npos) << secret;
  }
  const std::string live =
      slurp(f.ws.dir() / "loomaris.db") + slurp(f.ws.dir() / "loomaris.db-wal");
  EXPECT_NE(live.find("DELETED-SECRET-51e2"), std::string::npos);
  EXPECT_NE(live.find("LMR-AAAA-BBBB-CCCC"), std::string::npos);
  EXPECT_NE(database.find("SS27-002"), std::string::npos);
  // No journal or other copy is left beside the archive.
  EXPECT_EQ(tree(f.ws.dir() / "backups").size(), 1u);
}

// Of the folders rows govern, a backup holds what the rows name and can be
// read there: a file still under a part name goes in under its row's name
// (of two, the one whose bytes the row records), and a row naming a link, a
// missing file, a place outside the workspace or no readable text names
// nothing, the backup going through all the same.
TEST(Backup, HoldsTheFilesItsRowsNameAndPassesOverWhatTheyCannotName) {
  FilledWorkspace f;
  db::Connection& db = f.ws.core().db;
  const fs::path ws = f.ws.dir();
  TempDir outside;
  spit(outside.path() / "secret.txt", "outside the workspace");
  fs::create_directories(ws / "board");
  fs::create_symlink(outside.path() / "secret.txt", ws / "board" / "link.png");
  spit(ws / "board" / ".waiting.png.other-1234-00112233aabbccdd.part", "a renamed-late picture");
  // An invoice replaced: the row describes the new bytes, still in their part.
  spit(ws / "exports" / "Invoice-SO-7.pdf", "%PDF old invoice");
  spit(ws / "exports" / ".Invoice-SO-7.pdf.7-0011223344556677.part", "%PDF new invoice");
  // A part a killed program left before its commit: the row describes the file in place.
  spit(ws / "exports" / "Invoice-SO-8.pdf", "%PDF invoice in place");
  spit(ws / "exports" / ".Invoice-SO-8.pdf.8-8899aabbccddeeff.part", "%PDF never committed");
  spit(ws / "exports" / ("raw-" + std::string("\xff") + ".pdf"), "%PDF raw");
  seasons::ensure_studio_board_table(db);
  db.execute(
      "INSERT INTO studio_board (kind, name, path, mime, bytes) VALUES ('reference', 'a', ?1, "
      "'image/png', 22), ('reference', 'b', ?2, 'image/png', 5)",
      (fs::absolute(ws) / "board" / "waiting.png").string(), (ws / "board" / "link.png").string());
  for (const char* path : {"exports/gone.pdf", "../secret.txt", "exports/../../secret.txt"}) {
    test::name_in_a_row(db, path);
  }
  db.execute("INSERT INTO assets (kind, path) VALUES ('test_file', ?1)",
             "exports/raw-" + std::string("\xff") + ".pdf");
  db.exec("INSERT INTO assets (kind, path) VALUES ('test_file', 42)");
  // A done job names its picture; a running one's may be half written.
  const fs::path generations = fs::absolute(ws) / "generations";
  spit(generations / "job-1.png", "done picture");
  spit(generations / "job-2.png", "half a pict");
  for (const auto& [n, status] : {std::pair{1, "done"}, std::pair{2, "running"}}) {
    const std::string path = (generations / ("job-" + std::to_string(n) + ".png")).string();
    db.execute("INSERT INTO jobs (kind, core, payload_json, status) VALUES ('design', 'c', ?1, ?2)",
               json::to_compact(Json{{"output_path", path}}), status);
  }
  db.execute(
      "INSERT INTO assets (kind, path, sha256) VALUES ('sales_invoice', ?1, ?2), "
      "('sales_invoice', ?3, ?4)",
      "exports/Invoice-SO-7.pdf", sha256_hex("%PDF new invoice"), "exports/Invoice-SO-8.pdf",
      sha256_hex("%PDF invoice in place"));

  Json result = create_backup(db, ws, "1.1.8", test::kTestProgram);
  std::map<std::string, std::string> carried;
  for (const ArchiveEntry& m : open_zip_archive(slurp(result["path"].get<std::string>()))) {
    if (m.name.starts_with("files/")) carried[m.name.substr(6)] = m.data;
  }
  EXPECT_EQ(carried, (std::map<std::string, std::string>{
                         {"board/waiting.png", "a renamed-late picture"},
                         {"exports/Invoice-SO-7.pdf", "%PDF new invoice"},
                         {"exports/Invoice-SO-8.pdf", "%PDF invoice in place"},
                         {"exports/b.pdf", "%PDF-1.7 pretend"},
                         {"generations/img.png", std::string(3000, 'p')},
                         {"generations/job-1.png", "done picture"},
                         {"notes.txt", "notes"},
                     }));
  EXPECT_EQ(result["file_count"], carried.size());
  // The links the backup read through are gone with it; the workspace is as it was.
  EXPECT_EQ(tree(ws / "backups").size(), 1u);
  EXPECT_EQ(slurp(ws / "exports" / "Invoice-SO-7.pdf"), "%PDF old invoice");
}

// The archive is written on several threads; its bytes are exactly what the
// one-thread writer makes of the same members at the same instant.
TEST(Backup, ArchiveBytesAreThoseOfTheOneThreadWriter) {
  FilledWorkspace f;
  std::string text;
  while (text.size() < 2'000'000) text += "pleat, seam and cuff — " + std::to_string(text.size());
  spit(f.ws.dir() / "exports" / "long.txt", text);
  spit(f.ws.dir() / "generations" / "noise.png", sha256_hex(text));  // a short member
  test::name_in_a_row(f.ws.core().db, "exports/long.txt");
  test::name_in_a_row(f.ws.core().db, "generations/noise.png");
  for (int i = 0; i < 30; ++i) {
    const std::string name = "n" + std::to_string(i) + ".txt";
    spit(f.ws.dir() / "board" / name, std::string(i * 500, 'a' + i % 26));
    test::name_in_a_row(f.ws.core().db, "board/" + name);
  }
  const int64_t before = unix_now_secs();
  Json result = create_backup(f.ws.core().db, f.ws.dir(), "1.1.8", test::kTestProgram);
  const int64_t after = unix_now_secs();
  const std::string bytes = slurp(result["path"].get<std::string>());
  const std::vector<ArchiveEntry> members = open_zip_archive(bytes);
  EXPECT_EQ(members.size(), 2u + 3u + 1u + 1u + 30u);
  bool same = false;
  for (int64_t t = before; t <= after && !same; ++t) same = write_zip_archive(members, t) == bytes;
  EXPECT_TRUE(same);
}

// A file that cannot be read fails the backup, and nothing is left behind:
// no archive, no snapshot, no half-written file.
TEST(Backup, FailureLeavesNothingInTheBackupsFolder) {
  FilledWorkspace f;
  // Larger than a member may be (a hole, so nothing is written or read).
  spit(f.ws.dir() / "exports" / "huge.bin", "");
  fs::resize_file(f.ws.dir() / "exports" / "huge.bin", uint64_t{3} << 30);
  test::name_in_a_row(f.ws.core().db, "exports/huge.bin");
  try {
    create_backup(f.ws.core().db, f.ws.dir(), "1.1.8", test::kTestProgram);
    ADD_FAILURE() << "the backup went through";
  } catch (const CoreError& e) {
    EXPECT_EQ(e.display(),
              "io error: the file files/exports/huge.bin is too large to be put in an "
              "archive");
  }
  EXPECT_TRUE(fs::is_empty(f.ws.dir() / "backups"));
}

// A FIFO in the workspace would block the backup for good on its first read.
TEST(Backup, FinishesPastAFifoAndLeavesItOut) {
  FilledWorkspace f;
  const fs::path fifo = f.ws.dir() / "exports" / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  test::name_in_a_row(f.ws.core().db, "exports/pipe");
  auto backup = std::async(std::launch::async, [&] {
    return create_backup(f.ws.core().db, f.ws.dir(), "1.1.8", test::kTestProgram);
  });
  if (backup.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the backup is stuck on the FIFO";
    // Give the blocked reader an end of file so the test can end.
    int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  }
  Json result = backup.get();
  std::vector<std::string> names;
  for (const ArchiveEntry& m : open_zip_archive(slurp(result["path"].get<std::string>()))) {
    names.push_back(m.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"manifest.json", "loomaris.db", "files/exports/b.pdf",
                                             "files/generations/img.png", "files/notes.txt"}));
}

TEST(Backup, TakenNamesGetACounterAndBlankVersionsAreUnknown) {
  FilledWorkspace f;
  const int64_t now = unix_now_secs();
  for (int64_t s = now; s < now + 3; ++s) {
    fs::create_directories(f.ws.dir() / "backups" /
                           ("Loomaris-Backup-" + compact_utc_stamp(s) + ".zip"));
  }
  Json first = create_backup(f.ws.core().db, f.ws.dir(),
                             app_version_of(Json{{"app_version", "  "}}), test::kTestProgram);
  Json second = create_backup(f.ws.core().db, f.ws.dir(), app_version_of(Json{{"app_version", 7}}),
                              test::kTestProgram);
  const std::string name1 = first["file_name"], name2 = second["file_name"];
  EXPECT_EQ(name1.substr(name1.size() - 6), "-2.zip");
  EXPECT_TRUE(name2.substr(name2.size() - 6) == "-3.zip" ||
              name2.substr(name2.size() - 6) == "-2.zip")
      << name2;
  EXPECT_NE(name1, name2);
  EXPECT_EQ(first["app_version"], "unknown");
  EXPECT_EQ(second["app_version"], "unknown");
  EXPECT_EQ(app_version_of(Json{{"app_version", " 1.2 "}}), " 1.2 ");
}

// The archive of a backup of a database made from `sql`, with extra members.
std::string backup_archive(const Json& manifest, const std::string& sql,
                           std::vector<ArchiveEntry> extra = {}) {
  TempDir dir;
  test::make_database(dir.path() / "db", sql);
  std::vector<ArchiveEntry> members = {{"manifest.json", json::to_pretty(manifest)},
                                       {"loomaris.db", slurp(dir.path() / "db")}};
  for (ArchiveEntry& e : extra) members.push_back(std::move(e));
  return write_zip_archive(members, unix_now_secs());
}

const Json kManifest = {{"app_version", "1.1.8"}, {"created_at", "2026-12-16T09:48:00Z"},
                        {"files", Json::array()}, {"format", "loomaris-backup"},
                        {"format_version", 1},    {"schema_version", "2"}};
const std::string kGoodDbSql =
    "CREATE TABLE schema_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "INSERT INTO schema_meta VALUES ('schema_version', '2');";

Json with(const Json& base, const std::string& key, const Json& value) {
  Json j = base;
  if (value.is_discarded()) {
    j.erase(key);
  } else {
    j[key] = value;
  }
  return j;
}

TEST(StageRestore, RefusesBeforeTouchingAnything) {
  TempDir ws;
  const Json gone = Json(Json::value_t::discarded);
  const std::string v = "validation error: ";
  struct Case {
    std::string archive;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"not a zip", v + "invalid archive: bad signature — not a ZIP archive"},
      {write_zip_archive({{"loomaris.db", "x"}}, 0),
       v + "this file is not a Loomaris backup — it has no manifest"},
      {write_zip_archive({{"manifest.json", "{"}}, 0), v + "the backup's manifest cannot be read"},
      {backup_archive(with(kManifest, "format", "loomaris-support"), kGoodDbSql),
       v + "this file is not a Loomaris backup"},
      {backup_archive(Json::array(), kGoodDbSql), v + "this file is not a Loomaris backup"},
      {backup_archive(with(kManifest, "format_version", 1.0), kGoodDbSql),
       v + "this backup's format is not recognised"},
      {backup_archive(with(kManifest, "format_version", "1"), kGoodDbSql),
       v + "this backup's format is not recognised"},
      {backup_archive(with(kManifest, "format_version", 0), kGoodDbSql),
       v + "this backup's format is not recognised"},
      {backup_archive(with(kManifest, "format_version", gone), kGoodDbSql),
       v + "this backup's format is not recognised"},
      {backup_archive(with(kManifest, "format_version", 2), kGoodDbSql),
       v + "this backup was made by a newer Loomaris — update the app first, then restore"},
      {backup_archive(with(kManifest, "schema_version", 2), kGoodDbSql),
       v + "the backup does not say which schema it holds"},
      {backup_archive(with(kManifest, "schema_version", "2a"), kGoodDbSql),
       v + "the backup does not say which schema it holds"},
      {backup_archive(with(kManifest, "schema_version", "3"), kGoodDbSql),
       v + "this backup was made by a newer Loomaris (newer data format) — update the app first, "
           "then restore"},
      {write_zip_archive({{"manifest.json", json::to_pretty(kManifest)}}, 0),
       v + "the backup holds no database"},
  };
  // A waiting restore survives every one of these refusals.
  spit(ws.path() / "pending-restore" / "marker.json", "{\"source_file\": \"earlier.zip\"}");
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(stage_error(ws.path(), cases[i].archive), cases[i].error) << "case " << i;
    EXPECT_EQ(tree(ws.path() / "pending-restore").size(), 1u) << "case " << i;
  }
  // A signed or zero schema version goes on.
  EXPECT_EQ(
      stage_error(ws.path(), backup_archive(with(kManifest, "schema_version", "+1"), kGoodDbSql)),
      "");
}

TEST(StageRestore, RefusesDamagedOrMismatchedDatabasesAndClearsTheStaging) {
  TempDir ws;
  const std::string v = "validation error: ";
  struct Case {
    std::string sql;
    std::string error;
  };
  const std::string mismatch =
      v + "the database inside this backup does not match its manifest — restore refused";
  const std::vector<Case> cases = {
      {"CREATE TABLE t (x);", mismatch},
      {"CREATE TABLE schema_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
       "INSERT INTO schema_meta VALUES ('schema_version', 'two');",
       mismatch},
      {"CREATE TABLE schema_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
       "INSERT INTO schema_meta VALUES ('schema_version', '3');",
       mismatch},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stage_error(ws.path(), backup_archive(kManifest, c.sql)), c.error) << c.sql;
    EXPECT_FALSE(fs::exists(ws.path() / "pending-restore")) << c.sql;
  }
  // An integer 3 stored without text affinity is still too new.
  EXPECT_EQ(stage_error(ws.path(),
                        backup_archive(kManifest,
                                       "CREATE TABLE schema_meta (key TEXT, value);"
                                       "INSERT INTO schema_meta VALUES ('schema_version', 3);")),
            mismatch);
  // A database that says 1 under a manifest saying 2 is accepted, and so is
  // one whose version is stored as the integer 2.
  EXPECT_EQ(stage_error(ws.path(),
                        backup_archive(kManifest,
                                       "CREATE TABLE schema_meta (key TEXT, value);"
                                       "INSERT INTO schema_meta VALUES ('schema_version', 2);")),
            "");
  EXPECT_EQ(
      stage_error(ws.path(),
                  backup_archive(kManifest,
                                 "CREATE TABLE schema_meta (key TEXT PRIMARY KEY, value TEXT);"
                                 "INSERT INTO schema_meta VALUES ('schema_version', '1');")),
      "");
  // Bytes SQLite cannot read as a database: a damaged backup, refused; the
  // restore staged just before stays waiting as it was.
  const std::map<std::string, std::string> waiting = tree(ws.path() / "pending-restore");
  ASSERT_EQ(waiting.count("marker.json"), 1u);
  std::string junk = write_zip_archive(
      {{"manifest.json", json::to_pretty(kManifest)}, {"loomaris.db", std::string(8192, 'j')}}, 0);
  EXPECT_EQ(stage_error(ws.path(), junk),
            v + "the database inside this backup is damaged — restore refused");
  EXPECT_EQ(tree(ws.path() / "pending-restore"), waiting);
}

// A restore may plant nothing the workspace walk leaves out: the next start
// would move it into the live workspace (a planted -wal is replayed by SQLite).
TEST(StageRestore, RefusesPathsTheWorkspaceWalkLeavesOut) {
  TempDir ws;
  const std::string unsafe =
      "validation error: the backup holds an unsafe file path — restore refused";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"files/loomaris.db", unsafe},
      {"files/loomaris.db-wal", unsafe},
      {"files/loomaris.db-shm", unsafe},
      {"files/loomaris.db-journal", unsafe},
      {"files/loomaris.db.pre-v2-backup", unsafe},
      {"files/pending-restore/marker.json", unsafe},
      {"files/pending-restore/loomaris.db", unsafe},
      {"files/backups/Loomaris-Backup-1.zip", unsafe},
      {"files/models/lmr-l1/langcore.gguf", unsafe},
      {"files/support/x.zip", unsafe},
      {"files/exports/a.part", unsafe},
      {"files/deep/down/cache-wal", unsafe},
      {"files/../escape", "validation error: invalid archive: unsafe entry name: files/../escape"},
      {"files/", "validation error: invalid archive: unsafe entry name: files/"},
      {"Manifest.json",
       "validation error: the backup holds an unexpected entry (Manifest.json) — restore refused"},
      {"notes.txt",
       "validation error: the backup holds an unexpected entry (notes.txt) — restore refused"},
      {"files", "validation error: the backup holds an unexpected entry (files) — restore refused"},
  };
  for (const auto& [name, error] : cases) {
    spit(ws.path() / "pending-restore" / "marker.json", "{}");
    std::string archive =
        backup_archive(kManifest, kGoodDbSql, {{"files/ok.txt", "ok"}, {name, "planted"}});
    EXPECT_EQ(stage_error(ws.path(), archive), error) << name;
    // Nothing of the refused backup is staged; the waiting restore stays.
    EXPECT_EQ(tree(ws.path() / "pending-restore"),
              (std::map<std::string, std::string>{{"marker.json", "{}"}}))
        << name;
  }
  // Left out only at the top: the same names deeper down are ordinary files.
  std::string fine = backup_archive(kManifest, kGoodDbSql,
                                    {{"files/exports/backups/a.pdf", "a"},
                                     {"files/x/models/b", "b"},
                                     {"files/report.PART", "c"}});
  EXPECT_EQ(stage_error(ws.path(), fine), "");
  EXPECT_EQ(tree(ws.path() / "pending-restore" / "files").size(), 3u);
}

TEST(StageRestore, StagesABackupWithItsMarker) {
  FilledWorkspace f;
  Json result = create_backup(f.ws.core().db, f.ws.dir(), "1.1.8", test::kTestProgram);
  const std::string archive = slurp(result["path"].get<std::string>());
  Json staged =
      stage_restore(f.ws.dir(), "Mine.zip", archive, test::kTestProgram, api::schema_areas());
  EXPECT_EQ(staged, (Json{{"backup_app_version", "1.1.8"},
                          {"backup_created_at", result["created_at"]},
                          {"backup_schema_version", "2"},
                          {"restart_required", true},
                          {"source_file", "Mine.zip"},
                          {"staged", true}}));
  const std::string marker_text = slurp(f.ws.dir() / "pending-restore" / "marker.json");
  Json marker = json::parse_strict(marker_text);
  EXPECT_EQ(marker_text, json::to_pretty(marker));
  EXPECT_EQ(marker["source_file"], "Mine.zip");
  EXPECT_EQ(marker["staged_at"].get<std::string>().size(), 20u);
  EXPECT_EQ(tree(f.ws.dir() / "pending-restore" / "files"),
            (std::map<std::string, std::string>{{"exports/b.pdf", "%PDF-1.7 pretend"},
                                                {"generations/img.png", std::string(3000, 'p')},
                                                {"notes.txt", "notes"}}));
  // The live workspace is untouched.
  EXPECT_EQ(slurp(f.ws.dir() / "notes.txt"), "notes");
  EXPECT_EQ(f.ws.core().db.query_int64("SELECT count(*) FROM seasons"), 2);
}

// Backup in one workspace, stage it in another, restart: the second workspace
// now holds the first one's database and files.
TEST(StartupRestore, RestoresIntoAnEqualWorkspace) {
  TempDir target;
  std::string archive;
  std::string source_dump;
  std::map<std::string, std::string> source_files;
  {
    FilledWorkspace f;
    archive = slurp(create_backup(f.ws.core().db, f.ws.dir(), "1.1.8", test::kTestProgram)["path"]
                        .get<std::string>());
    f.ws.core().db.exec(
        "DELETE FROM workspace_session; DELETE FROM app_settings WHERE key = 'machine_id';");
    source_dump = test::sqlite_dump(f.ws.dir() / "loomaris.db");
    for (const std::string& rel : list_workspace_files(f.ws.dir()))
      source_files[rel] = slurp(f.ws.dir() / rel);
  }
  test::make_database(target.path() / "loomaris.db",
                      kGoodDbSql + "CREATE TABLE other (x); INSERT INTO other VALUES (1);");
  spit(target.path() / "notes.txt", "the target's own notes");
  spit(target.path() / "only-here.txt", "kept");
  stage_restore(target.path(), "from-a.zip", archive, test::kTestProgram, api::schema_areas());

  std::optional<std::string> line = apply_staged_restore(target.path());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->rfind("Loomaris: staged restore applied: {\"applied\":true,\"safety_dir\":\"", 0),
            0u)
      << *line;
  EXPECT_NE(line->find("\"source_file\":\"from-a.zip\"}"), std::string::npos) << *line;
  EXPECT_FALSE(fs::exists(target.path() / "pending-restore"));

  EXPECT_EQ(test::sqlite_dump(target.path() / "loomaris.db"), source_dump);
  std::map<std::string, std::string> restored;
  for (const std::string& rel : list_workspace_files(target.path()))
    restored[rel] = slurp(target.path() / rel);
  std::map<std::string, std::string> expected = source_files;
  expected["only-here.txt"] = "kept";
  // The file no row names never went into the backup.
  expected.erase("exports/stray.pdf");
  EXPECT_EQ(restored, expected);

  // The safety copy holds the workspace as it was before.
  std::vector<fs::path> safety;
  for (const auto& e : fs::directory_iterator(target.path() / "backups"))
    safety.push_back(e.path());
  ASSERT_EQ(safety.size(), 1u);
  EXPECT_EQ(safety[0].filename().string().rfind("safety-", 0), 0u);
  EXPECT_NE(test::sqlite_dump(safety[0] / "loomaris.db").find("INSERT INTO other VALUES(1);"),
            std::string::npos);
  EXPECT_EQ(tree(safety[0] / "files"),
            (std::map<std::string, std::string>{{"notes.txt", "the target's own notes"},
                                                {"only-here.txt", "kept"}}));
  Json note = json::parse_strict(slurp(safety[0] / "safety.json"));
  EXPECT_EQ(note["before_restoring"], "from-a.zip");
  // Nothing is left staged for the next start.
  EXPECT_FALSE(apply_staged_restore(target.path()));
}

TEST(StartupRestore, NothingOrAnIncompleteStagingChangesNothing) {
  TempDir ws;
  EXPECT_FALSE(apply_staged_restore(ws.path()));
  spit(ws.path() / "pending-restore" / "marker.json", "not json");
  EXPECT_FALSE(apply_staged_restore(ws.path()));
  spit(ws.path() / "pending-restore" / "marker.json", "[]");
  EXPECT_EQ(
      apply_staged_restore(ws.path()),
      "Loomaris: staged restore NOT applied (\"validation error: the staged restore is "
      "incomplete (no "
      "database) — nothing was replaced\"); the current workspace is untouched and the restore "
      "stays staged");
  EXPECT_FALSE(fs::exists(ws.path() / "backups"));
  EXPECT_TRUE(fs::exists(ws.path() / "pending-restore" / "marker.json"));
}

// A kill -9 just after an apply removed the marker leaves the staging folder
// with what the apply set aside: the next start that holds the workspace
// alone removes it; one beside another program leaves it to that start.
TEST(StartupRestore, TheNextStartRemovesTheLeftoverOfAnApplyCutShort) {
  TempDir ws;
  { CoreState first = api::open_workspace(ws.path()); }
  const fs::path staging = ws.path() / "pending-restore";
  spit(staging / ".replaced" / "loomaris.db", "the database before the restore");
  spit(staging / ".replaced" / "files" / "exports" / "old.pdf", "%PDF-old");
  spit(staging / "files" / "exports" / "left.pdf", "%PDF-left");
  {
    std::shared_ptr<frame::ProgramHold> other = frame::ProgramHold::take(ws.path());
    CoreState beside = api::open_workspace(ws.path());
    EXPECT_TRUE(fs::exists(staging / ".replaced" / "files" / "exports" / "old.pdf"));
  }
  CoreState alone = api::open_workspace(ws.path());
  EXPECT_FALSE(fs::exists(fs::symlink_status(staging)));
  // Nothing of it reached the workspace, and nothing waits.
  EXPECT_FALSE(fs::exists(ws.path() / "exports" / "left.pdf"));
  EXPECT_FALSE(read_pending_restore_marker(ws.path()));
}

// The record an apply keeps of its moves is read back only as an apply
// writes it: one that names a place outside the workspace (or is no file)
// is refused, and nothing is moved, removed or copied. What that apply did
// is then not known, so the start stops before anything opens the workspace.
TEST(StartupRestore, ARecordOfMovesThatNamesPlacesOutsideIsRefused) {
  using namespace std::string_literals;
  const std::string s = "s\0safety-x\0\0"s;
  const std::vector<std::pair<std::string, std::string>> records = {
      {"a move from outside", s + "m\0../outside.txt\0notes.txt\0"s},
      {"a move to an absolute path", s + "m\0notes.txt\0/tmp/x\0"s},
      {"a folder through ..", s + "d\0a/../../b\0\0"s},
      {"a safety copy outside backups", "s\0../safety-x\0\0"s},
      {"a move before the safety copy", "m\0a\0b\0"s},
      {"a record of another kind", s + "x\0a\0b\0"s},
      {"a folder in its place", ""},
  };
  for (const auto& [what, record] : records) {
    TempDir dir;
    const fs::path ws = dir.path() / "ws";
    test::make_database(ws / "loomaris.db", kGoodDbSql + "CREATE TABLE live (x);");
    spit(ws / "notes.txt", "live");
    spit(dir.path() / "outside.txt", "outside");
    stage_restore(ws, "b.zip",
                  backup_archive(kManifest, kGoodDbSql, {{"files/notes.txt", "restored"}}),
                  test::kTestProgram, api::schema_areas());
    if (record.empty()) {
      fs::create_directories(ws / "pending-restore" / "apply-journal");
    } else {
      spit(ws / "pending-restore" / "apply-journal", record);
    }
    const auto before = tree(dir.path());

    try {
      apply_staged_restore(ws);
      ADD_FAILURE() << what << ": the start went on";
    } catch (const CoreError& e) {
      EXPECT_EQ(e.display().rfind("io error: nothing was opened: a staged restore was put in only "
                                  "part way, and what it did cannot be read (io error: the "
                                  "record of an earlier apply, ",
                                  0),
                0u)
          << what << ": " << e.display();
      EXPECT_NE(e.display().find("); the workspace as it was is in place or whole in the safety "
                                 "copy that try made in " +
                                 (ws / "backups").string() + ", and each start tries again"),
                std::string::npos)
          << what << ": " << e.display();
    }
    EXPECT_EQ(tree(dir.path()), before) << what;
    EXPECT_FALSE(fs::exists(ws / "backups" / "safety-x")) << what;
  }
}

// A link the user made inside the workspace, at a restored file or at a folder
// on its way, is replaced by the restored file or a real folder; the file it
// points to outside the workspace is never written.
TEST(StartupRestore, NeverWritesThroughALink) {
  struct Case {
    std::string link;    // relative to the workspace
    std::string member;  // the restored file below it
  };
  const std::vector<Case> cases = {
      {"notes.txt", "notes.txt"},
      {"exports", "exports/b.pdf"},
      {"deep/er", "deep/er/c.txt"},
  };
  for (const Case& c : cases) {
    // The second round fails at the database move and must put the link back.
    for (const bool fail_late : {false, true}) {
      TempDir ws, outside;
      test::make_database(ws.path() / "loomaris.db", kGoodDbSql + "CREATE TABLE live (x);");
      const bool file_link = c.link == c.member;
      const fs::path target = file_link ? outside.path() / "target.txt" : outside.path();
      spit(outside.path() / "target.txt", "outside");
      spit(outside.path() / fs::path(c.member).filename(), "outside");
      fs::create_directories((ws.path() / c.link).parent_path());
      fs::create_symlink(target, ws.path() / c.link);
      const std::string archive =
          backup_archive(kManifest, kGoodDbSql + "CREATE TABLE restored (x);",
                         {{"files/" + c.member, "restored"}});
      stage_restore(ws.path(), "b.zip", archive, test::kTestProgram, api::schema_areas());
      if (fail_late) spit(ws.path() / "pending-restore/.replaced/loomaris.db/x", "in the way");
      const auto outside_before = tree(outside.path());

      std::optional<std::string> line = apply_staged_restore(ws.path());
      ASSERT_TRUE(line);
      EXPECT_EQ(tree(outside.path()), outside_before) << c.link;
      if (fail_late) {
        EXPECT_EQ(line->rfind("Loomaris: staged restore NOT applied (\"io error: ", 0), 0u)
            << *line;
        EXPECT_EQ(line->find("also failed"), std::string::npos) << *line;
        EXPECT_TRUE(fs::is_symlink(ws.path() / c.link)) << c.link;
        EXPECT_EQ(fs::read_symlink(ws.path() / c.link), target) << c.link;
        EXPECT_TRUE(fs::exists(ws.path() / "pending-restore" / "files" / c.member)) << c.link;
      } else {
        EXPECT_EQ(line->rfind("Loomaris: staged restore applied: ", 0), 0u) << *line;
        EXPECT_FALSE(fs::is_symlink(ws.path() / c.link)) << c.link;
        EXPECT_EQ(fs::symlink_status(ws.path() / c.member).type(), fs::file_type::regular)
            << c.member;
        EXPECT_EQ(slurp(ws.path() / c.member), "restored") << c.member;
      }
    }
  }
}

// A move that fails half-way puts back what was moved: the workspace is as it
// was and the restore is still staged, whole, for the next start.
std::map<std::string, std::string> without_prefix(std::map<std::string, std::string> files,
                                                  const std::string& prefix) {
  for (auto it = files.begin(); it != files.end();) {
    it = it->first.rfind(prefix, 0) == 0 ? files.erase(it) : std::next(it);
  }
  return files;
}

TEST(StartupRestore, FailureHalfWayLeavesTheWorkspaceAsItWas) {
  // Two obstacles: a live folder where the backup has a file (met among the
  // file moves), and one that stops the database move, after every file moved.
  const std::vector<std::string> obstacles = {"blocker/inner.txt",
                                              "pending-restore/.replaced/loomaris.db/x"};
  for (const std::string& obstacle : obstacles) {
    TempDir ws;
    test::make_database(ws.path() / "loomaris.db", kGoodDbSql + "CREATE TABLE live (x);");
    spit(ws.path() / "a.txt", "live a");
    spit(ws.path() / "z.txt", "live z");
    spit(ws.path() / "loomaris.db-journal", "live journal");
    const std::string archive = backup_archive(kManifest,
                                               kGoodDbSql +
                                                   "CREATE TABLE app_settings (key TEXT PRIMARY "
                                                   "KEY, value TEXT NOT NULL);"
                                                   "INSERT INTO app_settings VALUES ('restored', "
                                                   "'yes');",
                                               {{"files/a.txt", "staged a"},
                                                {"files/new/n.txt", "staged n"},
                                                {"files/z.txt", "staged z"},
                                                {"files/blocker", "file"}});
    stage_restore(ws.path(), "b.zip", archive, test::kTestProgram, api::schema_areas());
    spit(ws.path() / obstacle, "in the way");
    const auto live_before = without_prefix(tree(ws.path()), "backups/");
    const auto staged_before = without_prefix(tree(ws.path() / "pending-restore"), ".replaced/");

    std::optional<std::string> line = apply_staged_restore(ws.path());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->rfind("Loomaris: staged restore NOT applied (\"io error: ", 0), 0u) << *line;
    EXPECT_NE(line->find("\"); the current workspace is untouched and the restore stays staged"),
              std::string::npos);
    EXPECT_EQ(line->find("also failed"), std::string::npos) << *line;
    EXPECT_EQ(without_prefix(tree(ws.path()), "backups/"),
              without_prefix(live_before, "pending-restore/.replaced/"))
        << obstacle;
    EXPECT_EQ(tree(ws.path() / "pending-restore"), staged_before) << obstacle;

    // Once the obstacle is gone the same staging applies.
    fs::remove_all(ws.path() / "blocker");
    fs::remove_all(ws.path() / "pending-restore" / ".replaced");
    line = apply_staged_restore(ws.path());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->rfind("Loomaris: staged restore applied: ", 0), 0u) << *line;
    EXPECT_EQ(slurp(ws.path() / "a.txt"), "staged a");
    EXPECT_EQ(slurp(ws.path() / "new" / "n.txt"), "staged n");
    EXPECT_EQ(slurp(ws.path() / "blocker"), "file");
    EXPECT_FALSE(fs::exists(ws.path() / "loomaris.db-journal"));  // went with the safety copy
    EXPECT_NE(test::sqlite_dump(ws.path() / "loomaris.db")
                  .find("INSERT INTO app_settings VALUES('restored','yes');"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace loomaris::workspace
