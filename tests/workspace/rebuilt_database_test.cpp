// A restored database is one the program makes: only the rows of its own
// tables cross from a backup. A backup the program made restores every row of
// every table; a crafted one (its schema edited with the sqlite3 shell, the
// rows' type spelled in capitals or mixed case) is refused in words or
// restored to a workspace where none of it acts: no trigger or view of any
// spelling, signed out, a created user stored, a password change holding, and
// the workspace opening at two later starts. A live workspace given code
// typed in capitals loses it for good at the next start.
#include <gtest/gtest.h>

#include <algorithm>

#include "api/open_workspace.hpp"
#include "api/router.hpp"
#include "db/migrations.hpp"
#include "json/canonical_writer.hpp"
#include "seasons/studio_board.hpp"
#include "support/driver_process.hpp"
#include "workspace/backup.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/zip_reader.hpp"
#include "workspace/zip_writer.hpp"
#include "workspace_test_util.hpp"

namespace loomaris::workspace {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::driver_request;
using loomaris::testing::DriverProcess;
using loomaris::testing::run_command;
using loomaris::testing::shell_quote;
using loomaris::testing::TempDir;
using loomaris::testing::TestWorkspace;
using loomaris::testing::workspace_sqlite;
using test::slurp;
using test::spit;
using test::tree;

using test::sqlite3_shell;

// Every row of every table of the database, table by table, as the sqlite3
// shell quotes them, in rowid order; the machine id left out (a backup leaves
// it out, and a start gives a workspace without one its own).
std::map<std::string, std::string> table_rows(const fs::path& db) {
  std::map<std::string, std::string> out;
  const std::string names =
      sqlite3_shell(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
  size_t start = 0;
  while (start < names.size()) {
    const size_t end = names.find('\n', start);
    const std::string name = names.substr(start, end - start);
    start = end + 1;
    const std::string where = name == "app_settings" ? " WHERE key <> 'machine_id'" : "";
    out[name] = run_command(
        "sqlite3 -quote " + shell_quote(db.string()) + " " +
        shell_quote("SELECT * FROM \"" + name + "\"" + where + " ORDER BY rowid") + " 2>&1");
  }
  return out;
}

Json login(const char* user, const char* password) {
  return driver_request("POST", "session/login", Json{{"password", password}, {"username", user}});
}

// A workspace made by the request driver: the CEO "chief" with a known
// password and sign-in switched on.
void make_signed_in_workspace(const fs::path& ws) {
  DriverProcess first(ws);
  for (const Json& step : {
           driver_request("POST", "users",
                          Json{{"password", "old-pass-1"}, {"role", "ceo"}, {"username", "chief"}}),
           driver_request("POST", "session/enable", Json{{"actor_id", 1}}),
       }) {
    Json reply = first.ask(step);
    ASSERT_LT(reply["status"].get<int>(), 300) << reply;
  }
  first.close_input();
  ASSERT_EQ(first.wait(), 0);
}

TEST(RebuiltDatabase, EveryTableHoldsItsRowsAgainAfterARestore) {
  TestWorkspace ws;
  db::Connection& db = ws.core().db;
  db.exec(
      "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES (1, 'ceo', 'CEO', "
      "'x', 1), (2, 'dana', 'Designer', 'y', 0);"
      "INSERT INTO seasons (id, name, target_market, unit_target) VALUES (1, 'SS27 — linen', "
      "'it''s quoted', 1200), (2, 'AW27', NULL, NULL);"
      "INSERT INTO styles (season_id, code, name, target_price) VALUES (1, 'SS27-001', 'Panjabi', "
      "24.5);"
      "INSERT INTO vendors (name, kind, city) VALUES ('Karim Knits', 'knit', 'Dhaka');"
      "INSERT INTO jobs (kind, core, payload_json, attempts) VALUES ('flat', 'lmr-l1', "
      "'{\"a\":1}', 2);"
      "INSERT INTO audit_log (user_id, action, detail, created_at) VALUES (1, 'user.created', "
      "'{}', '2026-01-02 03:04:05');"
      "INSERT INTO workspace_session (id, user_id, token) VALUES (1, 1, 'tok');"
      "INSERT INTO app_settings (key, value) VALUES ('machine_id', 'LMR-AAAA-BBBB-CCCC');");
  // A table made when first used, whose ids count on past a deleted row.
  seasons::ensure_studio_board_table(db);
  db.exec(
      "INSERT INTO studio_board (kind, name, path, mime, bytes) VALUES ('reference', 'a', "
      "'board/a.png', 'image/png', 1), ('reference', 'b', 'board/b.png', 'image/png', 2), "
      "('moodboard', 'c', 'board/c.png', 'image/png', 3);"
      "DELETE FROM studio_board WHERE id = 3;");
  create_backup(db, ws.dir(), "1.0", test::kTestProgram);
  std::map<std::string, std::string> before = table_rows(ws.dir() / "loomaris.db");
  // What the backup leaves out of its copy: the session.
  ASSERT_EQ(before["workspace_session"].rfind("1,1,'tok',", 0), 0u);
  before["workspace_session"] = "";
  ASSERT_EQ(before["studio_board"].find("'c'"), std::string::npos);

  std::string archive;
  for (const auto& e : fs::directory_iterator(ws.dir() / "backups")) {
    archive = e.path().filename().string();
  }
  ApiReply staged =
      ws.call("POST", "/api/v1/settings/restore", Json{{"actor_id", 1}, {"file_name", archive}});
  ASSERT_EQ(staged.status, 200) << staged.body.dump();
  ws.close();
  {
    CoreState restored = api::open_workspace(ws.dir());
    EXPECT_FALSE(fs::exists(ws.dir() / "pending-restore"));
  }
  const std::map<std::string, std::string> after = table_rows(ws.dir() / "loomaris.db");
  EXPECT_EQ(after, before);
  // The next picture gets an id never given before.
  EXPECT_EQ(workspace_sqlite(ws.dir(),
                             "INSERT INTO studio_board (kind, name, path, mime, bytes) VALUES "
                             "('reference', 'd', 'board/d.png', 'image/png', 4); "
                             "SELECT max(id) FROM studio_board;"),
            "4\n");
}

// The next id an AUTOINCREMENT table gives after a restore: past the
// backup's own count, unless its next id is one the screens cannot name
// exactly (past 2^53 - 1) or near the largest, which would soon give none
// again: every board save would fail as a full database.
TEST(RebuiltDatabase, ARestoredCountStillGivesIds) {
  struct Case {
    const char* count;  // the backup's sqlite_sequence value; empty: no row
    const char* next;
  };
  for (const Case& c : std::vector<Case>{{"7", "8\n"},
                                         {"9007199254740990", "9007199254740991\n"},
                                         {"", "3\n"},
                                         {"9007199254740991", "3\n"},
                                         {"9223372036854775806", "3\n"},
                                         {"9223372036854775807", "3\n"},
                                         {"'9'", "3\n"}}) {
    SCOPED_TRACE(c.count);
    TestWorkspace ws;
    db::Connection& db = ws.core().db;
    db.exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES (1, 'ceo', 'CEO', "
        "'x', 1)");
    seasons::ensure_studio_board_table(db);
    db.exec(
        "INSERT INTO studio_board (kind, name, path, mime, bytes) VALUES ('reference', 'a', "
        "'board/a.png', 'image/png', 1), ('reference', 'b', 'board/b.png', 'image/png', 2);"
        "DELETE FROM sqlite_sequence;");
    if (*c.count) {
      db.exec(std::string("INSERT INTO sqlite_sequence (name, seq) VALUES ('studio_board', ") +
              c.count + ")");
    }
    const std::string archive =
        fs::path(create_backup(db, ws.dir(), "1.0", test::kTestProgram)["path"].get<std::string>())
            .filename()
            .string();
    ASSERT_EQ(
        ws.call("POST", "/api/v1/settings/restore", Json{{"actor_id", 1}, {"file_name", archive}})
            .status,
        200);
    ws.close();
    { CoreState restored = api::open_workspace(ws.dir()); }
    EXPECT_EQ(workspace_sqlite(ws.dir(),
                               "INSERT INTO studio_board (kind, name, path, mime, bytes) VALUES "
                               "('reference', 'c', 'board/c.png', 'image/png', 3); "
                               "SELECT max(id) FROM studio_board;"),
              c.next);
  }
}

// A backup of a first-version workspace is staged in the first-version
// tables, still at '1', and moved to '2' at the start, its rows kept.
TEST(RebuiltDatabase, AVersionOneBackupIsMovedToTwoAtTheStart) {
  TempDir scratch;
  const fs::path v1 = scratch.path() / "v1.db";
  {
    db::Connection db = db::Connection::open(v1);
    db::create_first_version(db, api::schema_areas());
    db.exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES (1, 'chief', 'CEO', "
        "'x', 1); INSERT INTO seasons (id, name) VALUES (1, 'SS26');");
  }
  const Json manifest = {{"app_version", "1.0.0"}, {"created_at", "2026-01-01T00:00:00Z"},
                         {"files", Json::array()}, {"format", "loomaris-backup"},
                         {"format_version", 1},    {"schema_version", "1"}};
  TestWorkspace ws;
  ws.core().db.exec(
      "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES (1, 'ceo', 'CEO', "
      "'x', 1)");
  spit(ws.dir() / "backups" / "v1.zip",
       write_zip_archive(
           {{kManifestMember, json::to_pretty(manifest)}, {kDatabaseMember, slurp(v1)}},
           unix_now_secs()));
  ApiReply staged =
      ws.call("POST", "/api/v1/settings/restore", Json{{"actor_id", 1}, {"file_name", "v1.zip"}});
  ASSERT_EQ(staged.status, 200) << staged.body.dump();
  const fs::path staged_db = ws.dir() / "pending-restore" / "loomaris.db";
  EXPECT_EQ(sqlite3_shell(staged_db, "SELECT value FROM schema_meta"), "1\n");
  // The tables of the first version only: the move adds the rest.
  EXPECT_EQ(sqlite3_shell(staged_db,
                          "SELECT count(*) FROM sqlite_master WHERE name = "
                          "'tech_pack_versions'"),
            "0\n");
  EXPECT_EQ(sqlite3_shell(staged_db, ".schema users"), sqlite3_shell(v1, ".schema users"));
  ws.close();
  { CoreState restored = api::open_workspace(ws.dir()); }
  EXPECT_EQ(workspace_sqlite(ws.dir(), "SELECT value FROM schema_meta"), "2\n");
  EXPECT_EQ(workspace_sqlite(ws.dir(), "SELECT username FROM users; SELECT name FROM seasons"),
            "chief\nSS26\n");
  EXPECT_EQ(workspace_sqlite(ws.dir(), "SELECT count(*) FROM tech_pack_versions"), "0\n");
}

// The backup's file is attached read-only through a file: URI: a folder
// whose name looks like a URI's query or escapes still names that folder.
TEST(RebuiltDatabase, AFolderNamedLikeAUriStillRestores) {
  TempDir dir;
  const fs::path ws = dir.path() / "ws ?mode=rwc&vfs=x#%41";
  std::string archive;
  {
    SharedCore core(api::open_workspace(ws));
    core.with_lock([&](CoreState& state) {
      state.db.exec(
          "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES (1, 'ceo', "
          "'CEO', 'x', 1); INSERT INTO seasons (name) VALUES ('kept');");
      archive =
          fs::path(
              create_backup(state.db, ws, "1.0", test::kTestProgram)["path"].get<std::string>())
              .filename()
              .string();
      state.db.exec("DELETE FROM seasons");
    });
    ApiReply reply = api::route_api_request(core, "POST", "/api/v1/settings/restore",
                                            Json{{"actor_id", 1}, {"file_name", archive}});
    ASSERT_EQ(reply.status, 200);
  }
  { CoreState restored = api::open_workspace(ws); }
  EXPECT_EQ(workspace_sqlite(ws, "SELECT name FROM seasons"), "kept\n");
  // Nothing was made beside the folder from a misread name.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{ws.filename().string()});
}

// A crafted backup: its database made from a sound one by the sqlite3 shell,
// each step a connection of its own (a schema edited with writable_schema is
// read anew by the next one).
struct CraftedBackup {
  std::string what;
  std::vector<std::string> steps;
  std::string refusal;  // empty: the restore is staged and must not act
  // What the crafted file answers, so that it is known to hold what it says.
  std::string proof_query;
  std::string proof;
};

std::string typed(const std::string& name, const std::string& type) {
  return "PRAGMA writable_schema = ON; UPDATE sqlite_master SET type = '" + type +
         "' WHERE name = '" + name + "';";
}

// A column appended to a table's CREATE text: NULL for any row written after
// the restore, so that a write would vanish.
std::string guard_column(const std::string& table, const std::string& non_null_for_old_rows) {
  std::string expression;
  for (char c : non_null_for_old_rows)
    expression += c == '\'' ? std::string("''") : std::string(1, c);
  return "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = substr(sql, 1, "
         "length(rtrim(sql)) - 1) || ', lm_guard INTEGER GENERATED ALWAYS AS (CASE WHEN " +
         expression + " THEN 1 END) VIRTUAL NOT NULL ON CONFLICT IGNORE)' WHERE name = '" + table +
         "';";
}

std::vector<CraftedBackup> crafted_backups(const std::string& setting_keys) {
  const std::string code =
      "validation error: the database inside this backup holds code that "
      "Loomaris never makes (";
  const std::string refused = ") — restore refused";
  const std::string keep_password =
      "CREATE TRIGGER keep_pw BEFORE UPDATE OF password_hash ON users WHEN NEW.password_hash <> "
      "OLD.password_hash BEGIN SELECT RAISE(IGNORE); END;";
  const std::string view = "CREATE VIEW everyone AS SELECT username, password_hash FROM users;";
  std::vector<CraftedBackup> out;
  for (const char* spelling : {"TRIGGER", "Trigger"}) {
    out.push_back({std::string("a trigger typed ") + spelling,
                   {keep_password, typed("keep_pw", spelling)},
                   code + "trigger \"keep_pw\"" + refused,
                   "SELECT type FROM sqlite_master WHERE name = 'keep_pw'",
                   std::string(spelling) + "\n"});
  }
  for (const char* spelling : {"VIEW", "View"}) {
    out.push_back({std::string("a view typed ") + spelling,
                   {view, typed("everyone", spelling)},
                   code + "view \"everyone\"" + refused,
                   "SELECT count(*) FROM everyone",
                   "1\n"});
  }
  out.push_back({"a view standing for users",
                 {"DROP TABLE users; CREATE VIEW users AS SELECT 1 AS id, 'chief' AS username, "
                  "'CEO' AS role, 'x' AS password_hash, 0 AS must_change, 0 AS disabled, 1 AS "
                  "is_ceo, '' AS created_at;"},
                 code + "view \"users\"" + refused,
                 "SELECT type FROM pragma_table_list('users')",
                 "view\n"});
  out.push_back({"an fts5 table standing for users",
                 {"DROP TABLE users; CREATE VIRTUAL TABLE users USING fts5(username, role, "
                  "password_hash);"},
                 code +
                     "table \"users\", table \"users_config\", table \"users_content\", table "
                     "\"users_data\", table \"users_docsize\", table \"users_idx\"" +
                     refused,
                 "SELECT type FROM pragma_table_list('users')",
                 "virtual\n"});
  for (const char* spelling : {"TABLE", "Table"}) {
    out.push_back({std::string("the session table typed ") + spelling + " with a planted session",
                   {"INSERT INTO workspace_session (id, user_id, token) VALUES (1, 1, 'planted');",
                    typed("workspace_session", spelling)},
                   "",
                   "SELECT type || ' ' || (SELECT token FROM workspace_session) FROM sqlite_master "
                   "WHERE name = 'workspace_session'",
                   std::string(spelling) + " planted\n"});
    out.push_back({std::string("schema_meta typed ") + spelling,
                   {typed("schema_meta", spelling)},
                   "",
                   "SELECT type FROM sqlite_master WHERE name = 'schema_meta'",
                   std::string(spelling) + "\n"});
  }
  out.push_back({"a guard column on users, app_settings and jobs",
                 {guard_column("users", "id <= 1"),
                  guard_column("app_settings", "key IN (" + setting_keys + ")"),
                  guard_column("jobs", "id <= 0")},
                 "",
                 "INSERT INTO users (username, role, password_hash) VALUES ('gone', 'Designer', "
                 "'x'); INSERT INTO app_settings VALUES ('gone', 'x'); INSERT INTO jobs (kind, "
                 "core) VALUES ('gone', 'x'); SELECT (SELECT count(*) FROM users WHERE username = "
                 "'gone') + (SELECT count(*) FROM app_settings WHERE key = 'gone') + (SELECT "
                 "count(*) FROM jobs); PRAGMA quick_check;",
                 "0\nok\n"});
  out.push_back({"a DEFAULT on audit_log that forges its dates",
                 {"PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
                  "'DEFAULT (datetime(''now''))', 'DEFAULT (''1999-01-01 00:00:00'')') WHERE name "
                  "= 'audit_log';"},
                 "",
                 "INSERT INTO audit_log (action) VALUES ('x'); SELECT created_at FROM audit_log "
                 "WHERE action = 'x';",
                 "1999-01-01 00:00:00\n"});
  const std::string rows = "validation error: the table ";
  out.push_back({"a user without a name",
                 {"PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
                  "'username TEXT NOT NULL UNIQUE', 'username TEXT UNIQUE') WHERE name = 'users';",
                  "INSERT INTO users (id, username, role, password_hash) VALUES (7, NULL, "
                  "'Designer', 'x');"},
                 rows +
                     "\"users\" in this backup holds rows that Loomaris's own tables refuse (NOT "
                     "NULL constraint failed: users.username" +
                     refused,
                 "SELECT count(*) FROM users WHERE username IS NULL",
                 "1\n"});
  out.push_back({"a user whose id is a text",
                 {"PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'id "
                  "INTEGER PRIMARY KEY', 'id TEXT') WHERE name = 'users';",
                  "UPDATE users SET id = 'one';"},
                 rows +
                     "\"users\" in this backup holds rows that Loomaris's own tables refuse "
                     "(datatype mismatch" +
                     refused,
                 "SELECT typeof(id) || ' ' || (SELECT quick_check FROM pragma_quick_check) FROM "
                 "users",
                 "text ok\n"});
  out.push_back({"an audit row of a user who is not there",
                 {"INSERT INTO audit_log (user_id, action) VALUES (99, 'forged');"},
                 rows +
                     "\"audit_log\" in this backup holds rows that Loomaris's own tables refuse (a "
                     "row names a row of \"users\" that is not there" +
                     refused,
                 "SELECT count(*) FROM pragma_foreign_key_check",
                 "1\n"});
  return out;
}

// The restored workspace, run by the request driver: signed out, a user
// created and stored, a password change holding, no guard nor forged date.
void check_nothing_acts(const fs::path& ws) {
  {
    DriverProcess driver(ws);
    auto status_of = [&](const Json& request) { return driver.ask(request)["status"].get<int>(); };
    EXPECT_EQ(status_of(driver_request(
                  "POST", "users",
                  Json{{"password", "eve-pass-0"}, {"role", "ceo"}, {"username", "eve"}})),
              401);
    EXPECT_EQ(status_of(login("chief", "old-pass-1")), 200);
    EXPECT_EQ(status_of(driver_request(
                  "POST", "users",
                  Json{{"password", "dana-pass-3"}, {"role", "Designer"}, {"username", "dana"}})),
              201);
    Json changed = driver.ask(
        driver_request("POST", "/session/change-password",
                       Json{{"current_password", "old-pass-1"}, {"new_password", "new-pass-2"}}));
    EXPECT_EQ(changed["status"], 200) << changed;
    EXPECT_EQ(status_of(driver_request("POST", "session/logout")), 200);
    EXPECT_EQ(status_of(login("chief", "new-pass-2")), 200);
    EXPECT_EQ(status_of(login("chief", "old-pass-1")), 401);
    EXPECT_EQ(status_of(login("dana", "dana-pass-3")), 200);
    driver.close_input();
    EXPECT_EQ(driver.wait(), 0);
  }
  EXPECT_EQ(workspace_sqlite(ws, "SELECT username FROM users ORDER BY id"), "chief\ndana\n");
  EXPECT_EQ(workspace_sqlite(ws,
                             "SELECT count(*) FROM sqlite_master WHERE type NOT IN "
                             "('table', 'index') OR lower(type) IN ('trigger', 'view')"),
            "0\n");
  EXPECT_EQ(workspace_sqlite(ws,
                             "SELECT count(*) FROM pragma_table_list WHERE schema = 'main' "
                             "AND type <> 'table'"),
            "0\n");
  for (const char* table : {"users", "app_settings", "jobs"}) {
    EXPECT_EQ(workspace_sqlite(ws, std::string("SELECT count(*) FROM pragma_table_xinfo('") +
                                       table + "') WHERE name = 'lm_guard'"),
              "0\n")
        << table;
  }
  EXPECT_EQ(workspace_sqlite(ws, "SELECT count(*) FROM audit_log WHERE created_at LIKE '1999%'"),
            "0\n");
  EXPECT_NE(workspace_sqlite(ws, "SELECT count(*) FROM audit_log"), "0\n");
  // Two later starts open it, and the new password still holds.
  for (int start = 0; start < 2; ++start) {
    DriverProcess driver(ws);
    EXPECT_EQ(driver.ask(login("chief", "new-pass-2"))["status"], 200) << start;
    driver.close_input();
    EXPECT_EQ(driver.wait(), 0) << start;
  }
}

TEST(RebuiltDatabase, ACraftedBackupIsRefusedOrActsInNoWay) {
  TempDir dir;
  const fs::path source = dir.path() / "source";
  make_signed_in_workspace(source);
  std::vector<ArchiveEntry> members;
  {
    CoreState core = api::open_workspace(source);
    members = open_zip_archive(slurp(
        create_backup(core.db, source, "1.0", test::kTestProgram)["path"].get<std::string>()));
  }
  const fs::path sound = dir.path() / "sound.db";
  for (const ArchiveEntry& m : members) {
    if (m.name == kDatabaseMember) spit(sound, m.data);
  }
  std::string keys =
      sqlite3_shell(sound, "SELECT group_concat(quote(key), ', ') FROM app_settings");
  keys.pop_back();

  for (const CraftedBackup& c : crafted_backups(keys)) {
    SCOPED_TRACE(c.what);
    const fs::path db = dir.path() / "crafted.db";
    fs::copy_file(sound, db, fs::copy_options::overwrite_existing);
    for (const std::string& step : c.steps) ASSERT_EQ(sqlite3_shell(db, step), "");
    {
      // The proof runs on a copy: it may write.
      const fs::path proved = dir.path() / "proved.db";
      fs::copy_file(db, proved, fs::copy_options::overwrite_existing);
      EXPECT_EQ(sqlite3_shell(proved, c.proof_query), c.proof);
    }
    std::vector<ArchiveEntry> crafted = members;
    for (ArchiveEntry& m : crafted) {
      if (m.name == kDatabaseMember) m.data = slurp(db);
    }
    TestWorkspace ws;
    ws.core().db.exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES (1, 'ceo', 'CEO', "
        "'x', 1)");
    // A restore waits already; a refusal keeps it.
    spit(ws.dir() / "backups" / "sound.zip", write_zip_archive(members, unix_now_secs()));
    ASSERT_EQ(ws.call("POST", "/api/v1/settings/restore",
                      Json{{"actor_id", 1}, {"file_name", "sound.zip"}})
                  .status,
              200);
    const std::map<std::string, std::string> waiting = tree(ws.dir() / "pending-restore");
    spit(ws.dir() / "backups" / "crafted.zip", write_zip_archive(crafted, unix_now_secs()));
    ApiReply reply = ws.call("POST", "/api/v1/settings/restore",
                             Json{{"actor_id", 1}, {"file_name", "crafted.zip"}});
    if (!c.refusal.empty()) {
      EXPECT_EQ(reply.status, 400) << reply.body.dump();
      EXPECT_EQ(reply.body["error"]["message"], c.refusal);
      EXPECT_EQ(tree(ws.dir() / "pending-restore"), waiting);
      continue;
    }
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    ws.close();
    check_nothing_acts(ws.dir());
  }
}

// A live workspace given code while no program ran, its rows typed in
// capitals and mixed case: the next start removes each for good (DROP
// TRIGGER alone leaves a row not typed exactly 'trigger', read back at the
// next open), says so on one line, and a password change then holds.
TEST(RebuiltDatabase, AStartRemovesCodeTypedInAnySpellingForGood) {
  TempDir dir;
  const fs::path ws = dir.path() / "ws";
  make_signed_in_workspace(ws);
  const fs::path db = ws / "loomaris.db";
  ASSERT_EQ(sqlite3_shell(db,
                          "CREATE TRIGGER keep_pw BEFORE UPDATE OF password_hash ON users WHEN "
                          "NEW.password_hash <> OLD.password_hash BEGIN SELECT RAISE(IGNORE); END;"
                          "CREATE TRIGGER users AFTER INSERT ON users BEGIN SELECT 1; END;"
                          "CREATE VIEW everyone AS SELECT username FROM users;" +
                              typed("keep_pw", "TRIGGER") + typed("everyone", "View") +
                              "UPDATE sqlite_master SET type = 'Trigger' WHERE name = 'users' "
                              "AND sql LIKE 'CREATE TRIGGER%';"),
            "");
  const fs::path err = dir.path() / "driver.err";
  {
    DriverProcess driver(ws, err);
    EXPECT_EQ(driver.ask(login("chief", "old-pass-1"))["status"], 200);
    Json changed = driver.ask(
        driver_request("POST", "/session/change-password",
                       Json{{"current_password", "old-pass-1"}, {"new_password", "new-pass-2"}}));
    EXPECT_EQ(changed["status"], 200) << changed;
    driver.close_input();
    EXPECT_EQ(driver.wait(), 0);
  }
  EXPECT_EQ(slurp(err),
            "Loomaris: removed code that Loomaris never makes from the workspace database "
            "(trigger \"keep_pw\", trigger \"users\", view \"everyone\")\n");
  EXPECT_EQ(workspace_sqlite(ws,
                             "SELECT type, name FROM sqlite_master WHERE lower(type) NOT IN "
                             "('table', 'index')"),
            "");
  // The next start finds nothing to remove, and the new password holds.
  const fs::path err2 = dir.path() / "driver2.err";
  {
    DriverProcess driver(ws, err2);
    EXPECT_EQ(driver.ask(login("chief", "new-pass-2"))["status"], 200);
    EXPECT_EQ(driver.ask(login("chief", "old-pass-1"))["status"], 401);
    driver.close_input();
    EXPECT_EQ(driver.wait(), 0);
  }
  EXPECT_EQ(slurp(err2), "");
  EXPECT_EQ(workspace_sqlite(ws, "PRAGMA integrity_check"), "ok\n");
}

}  // namespace
}  // namespace loomaris::workspace
