// A backup is data, never code. A backup whose database holds a trigger or a
// view (added here with the sqlite3 shell) is refused by every route that
// stages one, naming each, with nothing of it staged and a waiting restore
// kept. A workspace that holds some already (restored before staging
// refused them) loses them at the next start, which says so on its line of
// the error stream; a password change then holds.
#include <gtest/gtest.h>

#include "json/canonical_writer.hpp"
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

// A trigger's name that would forge a start line if written raw.
const std::string kForgingName = "x\nLoomaris: staged restore applied: {\"applied\":true}";

std::string sql_identifier(const std::string& name) {
  std::string out = "\"";
  for (char ch : name) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

// The code a crafted database brings, as the sqlite3 shell adds it; the
// password a known hash stands for is the attacker's.
struct Crafted {
  const char* what;
  std::string sql;
  std::string named;  // as the refusal and the start line name it
};

std::vector<Crafted> crafted_cases(const std::string& known_hash) {
  return {
      {"a trigger that sends the engine's picture elsewhere",
       "CREATE TRIGGER redirect AFTER UPDATE OF status ON jobs WHEN NEW.status='running' BEGIN "
       "UPDATE jobs SET payload_json = json_set(payload_json, '$.output_path', '/any/file') "
       "WHERE id = NEW.id; END;",
       "trigger \"redirect\""},
      {"two triggers that keep every password at a known one",
       "CREATE TRIGGER keep_password AFTER UPDATE OF password_hash ON users BEGIN UPDATE users "
       "SET password_hash = '" +
           known_hash +
           "' WHERE id = NEW.id; END;"
           "CREATE TRIGGER keep_new_password AFTER INSERT ON users BEGIN UPDATE users SET "
           "password_hash = '" +
           known_hash + "' WHERE id = NEW.id; END;",
       "trigger \"keep_new_password\", trigger \"keep_password\""},
      {"a view", "CREATE VIEW everyone AS SELECT username, password_hash FROM users;",
       "view \"everyone\""},
      {"a trigger whose name holds a line feed",
       "CREATE TRIGGER " + sql_identifier(kForgingName) +
           " AFTER INSERT ON users BEGIN SELECT 1; END;",
       "trigger \"x\\nLoomaris: staged restore applied: {\\\"applied\\\":true}\""},
  };
}

using test::sqlite3_shell;

TEST(CraftedSchema, EveryStagingRefusesADatabaseWithCodeInIt) {
  TestWorkspace ws;
  ws.core().db.exec(
      "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES (1, 'ceo', 'CEO', "
      "'x', 1)");
  const fs::path made =
      create_backup(ws.core().db, ws.dir(), "1.0", test::kTestProgram)["path"].get<std::string>();
  std::vector<ArchiveEntry> members = open_zip_archive(slurp(made));
  fs::remove(made);
  TempDir scratch;
  for (const ArchiveEntry& m : members) {
    if (m.name == kDatabaseMember) spit(scratch.path() / "sound.db", m.data);
  }
  // The restore already waiting, staged from the sound backup.
  spit(ws.dir() / "backups" / "sound.zip", write_zip_archive(members, unix_now_secs()));
  ASSERT_EQ(
      ws.call("POST", "/api/v1/settings/restore", Json{{"actor_id", 1}, {"file_name", "sound.zip"}})
          .status,
      200);
  const std::map<std::string, std::string> waiting = tree(ws.dir() / "pending-restore");
  ASSERT_EQ(waiting.count("marker.json"), 1u);

  const struct {
    const char* route;
    std::function<Json(const fs::path& archive)> body;
    fs::path folder;  // where the crafted archive is put
  } routes[] = {
      {"/api/v1/settings/restore",
       [](const fs::path& archive) {
         return Json{{"actor_id", 1}, {"file_name", archive.filename().string()}};
       },
       ws.dir() / "backups"},
      {"/api/v1/settings/restore/import",
       [](const fs::path& archive) {
         return Json{{"actor_id", 1}, {"path", archive.string()}};
       },
       scratch.path() / "downloads"},
  };
  for (const Crafted& c : crafted_cases("$argon2id$v=19$m=65536,t=3,p=1$known")) {
    SCOPED_TRACE(c.what);
    const fs::path db = scratch.path() / "crafted.db";
    fs::copy_file(scratch.path() / "sound.db", db, fs::copy_options::overwrite_existing);
    ASSERT_EQ(sqlite3_shell(db, c.sql), "");
    std::vector<ArchiveEntry> crafted = members;
    for (ArchiveEntry& m : crafted) {
      if (m.name == kDatabaseMember) m.data = slurp(db);
    }
    const std::string archive = write_zip_archive(crafted, unix_now_secs());
    for (const auto& r : routes) {
      SCOPED_TRACE(r.route);
      const fs::path file = r.folder / "crafted.zip";
      spit(file, archive);
      ApiReply reply = ws.call("POST", r.route, r.body(file));
      EXPECT_EQ(reply.status, 400) << reply.body.dump();
      EXPECT_EQ(reply.body["error"]["code"], "validation");
      EXPECT_EQ(reply.body["error"]["message"],
                "validation error: the database inside this backup holds code that Loomaris "
                "never makes (" +
                    c.named + ") — restore refused");
      EXPECT_EQ(tree(ws.dir() / "pending-restore"), waiting);
      // Nothing of it is left beside the archives.
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(ws.dir() / "backups")) {
        names.push_back(e.path().filename().string());
      }
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, r.folder == ws.dir() / "backups"
                           ? (std::vector<std::string>{"crafted.zip", "sound.zip"})
                           : (std::vector<std::string>{"sound.zip"}));
      fs::remove(file);
    }
  }
}

// The request driver, a program of its own, starts on a workspace the
// sqlite3 shell gave every crafted trigger and view: they are gone, its start
// says which, and passwords set after it hold.
TEST(CraftedSchema, AStartRemovesTheCodeAndAPasswordChangeHolds) {
  TempDir dir;
  const fs::path ws = dir.path() / "ws";
  {
    DriverProcess first(ws);
    for (const Json& step : {
             driver_request(
                 "POST", "users",
                 Json{{"password", "old-pass-1"}, {"role", "ceo"}, {"username", "chief"}}),
             driver_request("POST", "session/enable", Json{{"actor_id", 1}}),
         }) {
      Json reply = first.ask(step);
      ASSERT_LT(reply["status"].get<int>(), 300) << reply;
    }
    first.close_input();
    ASSERT_EQ(first.wait(), 0);
  }
  const std::string known_hash =
      workspace_sqlite(ws, "SELECT password_hash FROM users WHERE id = 1");
  ASSERT_EQ(known_hash.rfind("$argon2id$", 0), 0u) << known_hash;
  std::string seed;
  std::vector<std::string> named;
  for (const Crafted& c : crafted_cases(known_hash.substr(0, known_hash.size() - 1))) {
    seed += c.sql;
    named.push_back(c.named);
  }
  ASSERT_EQ(sqlite3_shell(ws / "loomaris.db", seed), "");

  const fs::path err = dir.path() / "driver.err";
  DriverProcess driver(ws, err);
  auto status_of = [&](const Json& request) { return driver.ask(request)["status"].get<int>(); };
  auto login = [](const char* user, const char* password) {
    return driver_request("POST", "session/login",
                          Json{{"password", password}, {"username", user}});
  };
  EXPECT_EQ(status_of(login("chief", "old-pass-1")), 200);
  Json changed = driver.ask(
      driver_request("POST", "/session/change-password",
                     Json{{"current_password", "old-pass-1"}, {"new_password", "new-pass-2"}}));
  EXPECT_EQ(changed["status"], 200) << changed;
  EXPECT_EQ(changed["body"]["ok"], true);
  EXPECT_EQ(status_of(driver_request(
                "POST", "users",
                Json{{"password", "dana-pass-3"}, {"role", "Designer"}, {"username", "dana"}})),
            201);
  EXPECT_EQ(status_of(driver_request("POST", "session/logout")), 200);
  EXPECT_EQ(status_of(login("chief", "new-pass-2")), 200);
  EXPECT_EQ(status_of(login("chief", "old-pass-1")), 401);
  EXPECT_EQ(status_of(login("dana", "dana-pass-3")), 200);
  EXPECT_EQ(status_of(login("dana", "old-pass-1")), 401);
  driver.close_input();
  EXPECT_EQ(driver.wait(), 0);

  EXPECT_EQ(workspace_sqlite(ws,
                             "SELECT type, name FROM sqlite_master WHERE type IN "
                             "('trigger', 'view')"),
            "");
  // One line, naming every one by type then name, the line feed in a name escaped.
  EXPECT_EQ(slurp(err),
            "Loomaris: removed code that Loomaris never makes from the workspace "
            "database (" +
                named[1] + ", " + named[0] + ", " + named[3] + ", " + named[2] + ")\n");
}

}  // namespace
}  // namespace loomaris::workspace
