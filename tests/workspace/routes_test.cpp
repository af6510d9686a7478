// The /settings routes end to end through the router, and a staged restore
// applied when the workspace is next opened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "api/open_workspace.hpp"
#include "json/strict_reader.hpp"
#include "workspace/settings_handlers.hpp"
#include "workspace_test_util.hpp"

namespace loomaris::workspace {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::TempDir;
using loomaris::testing::TestWorkspace;
using test::spit;

const std::string kCeoOnly = "backup, restore and the support bundle are the CEO's actions";

// A workspace with user 1 as the CEO, user 2 without that right and one file, exports/a.pdf. Tests
// below count on exactly this: the support bundle test expects one file in a backup, and the
// restore test expects two users.
struct SettingsWorkspace {
  TestWorkspace ws;
  SettingsWorkspace() {
    ws.core().db.exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES (1, 'ceo', 'CEO', "
        "'x', 1),"
        " (2, 'mira', 'Marketer', 'x', 0);");
    spit(ws.dir() / "exports" / "a.pdf", "pdf a");
    test::name_in_a_row(ws.core().db, "exports/a.pdf");
  }
  // Leaving out the body sends none at all, which is not the same as passing an empty object: the
  // routes that change something refuse the first and accept the second.
  ApiReply call(const std::string& method, const std::string& path,
                std::optional<Json> body = std::nullopt) {
    return ws.call(method, "/api/v1" + path, std::move(body));
  }
  // The newest row as its action, a space and its detail, so a single comparison covers both. An
  // empty log gives an empty string.
  std::string last_audit() {
    return ws.core()
        .db.query_opt_text("SELECT action || ' ' || detail FROM audit_log ORDER BY id DESC LIMIT 1")
        .value_or("");
  }
};

// In the initializer, a list of pairs that each start with a string becomes an object, so this
// builds {"error":{"code":...,"message":...}}.
Json error_of(const std::string& code, const std::string& message) {
  return Json{{"error", {{"code", code}, {"message", message}}}};
}

TEST(SettingsRoutes, GuardsAndBodyChecksComeFirst) {
  SettingsWorkspace s;
  const std::vector<std::string> ceo_routes = {"/settings/backups", "/settings/support-bundle",
                                               "/settings/restore", "/settings/restore/import",
                                               "/settings/restore/cancel"};
  // Each round goes one guard further: first the shape of the body, then the actor. An actor
  // without the right gets 403 and an unknown one 404.
  for (const std::string& path : ceo_routes) {
    ApiReply r = s.call("POST", path, Json::array());
    EXPECT_EQ(r.status, 400) << path;
    EXPECT_EQ(r.body, error_of("validation", "request body must be a JSON object")) << path;
    r = s.call("POST", path);
    EXPECT_EQ(r.body, error_of("validation", "request body must be a JSON object")) << path;
    // The body carries the fields of all five routes, so the refusal can only come from the actor.
    r = s.call("POST", path,
               Json{{"actor_id", 2}, {"file_name", "x.zip"}, {"path", "/nowhere.zip"}});
    EXPECT_EQ(r.status, 403) << path;
    EXPECT_EQ(r.body, error_of("forbidden", kCeoOnly)) << path;
    r = s.call("POST", path, Json{{"actor_id", 99}});
    EXPECT_EQ(r.status, 404) << path;
  }
  // The refused calls must not have created the output folders either.
  EXPECT_FALSE(fs::exists(s.ws.dir() / "backups"));
  EXPECT_FALSE(fs::exists(s.ws.dir() / "support"));

  // Without a workspace folder every settings route says so.
  s.ws.core().workspace_dir.reset();
  const Json unavailable = error_of("workspace_unavailable",
                                    "this workspace's file location is not set in this build — "
                                    "backup, restore and the support bundle "
                                    "are unavailable");
  for (const std::string& path : ceo_routes) {
    // A valid actor and all the fields, so the unset folder is the only thing left to refuse.
    Json body = {{"actor_id", 1}, {"file_name", "x.zip"}, {"path", "/x.zip"}};
    EXPECT_EQ(s.call("POST", path, body).body, unavailable) << path;
  }
  EXPECT_EQ(s.call("GET", "/settings/backups").body, unavailable);
  EXPECT_EQ(s.call("GET", "/settings/restore").body, unavailable);
  // A missing file name is reported before the folder is looked at.
  EXPECT_EQ(s.call("POST", "/settings/restore", Json{{"file_name", 3}}).body,
            error_of("validation", "choose a backup file to restore"));
}

TEST(SettingsRoutes, BackupListStageCancel) {
  SettingsWorkspace s;
  ApiReply made =
      s.call("POST", "/settings/backups", Json{{"actor_id", 1}, {"app_version", "1.1.8"}});
  ASSERT_EQ(made.status, 201) << made.body;
  const std::string name = made.body["backup"]["file_name"];
  // The detail is compared as text, so the order of its keys, bytes before file_name, is part of
  // what is checked.
  EXPECT_EQ(s.last_audit(),
            "workspace.backup_created {\"bytes\":" + made.body["backup"]["bytes"].dump() +
                ",\"file_name\":\"" + name + "\"}");
  Json list = s.call("GET", "/settings/backups").body;
  ASSERT_EQ(list["backups"].size(), 1u);
  EXPECT_EQ(list["backups"][0]["valid"], true);
  EXPECT_EQ(list["backups"][0]["app_version"], "1.1.8");

  const std::string v = "validation error: ";
  // Two dots in a row are refused anywhere in a name, even without a separator, as in
  // "my..backup.zip". An empty name passes that check and is reported as not found, with nothing
  // after the colon.
  const std::pair<std::string, std::string> bad_names[] = {
      {"sub/x.zip", v + "choose a backup from the list — a file name, not a path"},
      {"a\\b.zip", v + "choose a backup from the list — a file name, not a path"},
      {"my..backup.zip", v + "choose a backup from the list — a file name, not a path"},
      {"", v + "backup file not found: "},
      {"missing.zip", v + "backup file not found: missing.zip"},
      {"pipe.zip", v + "backup file not found: pipe.zip"},  // a FIFO, never opened
  };
  // Opening a FIFO to read waits for a writer, so a route that opened this one would hang the test
  // instead of failing it. It is made only after the backup list was checked for its single entry.
  ASSERT_EQ(mkfifo((s.ws.dir() / "backups" / "pipe.zip").c_str(), 0600), 0);
  for (const auto& [file_name, message] : bad_names) {
    EXPECT_EQ(s.call("POST", "/settings/restore", Json{{"file_name", file_name}}).body,
              error_of("validation", message))
        << file_name;
  }
  // None of the refused names may have left anything staged.
  EXPECT_EQ(s.call("GET", "/settings/restore").body,
            (Json{{"pending", nullptr}, {"waits_for_other_program", false}}));

  ApiReply staged = s.call("POST", "/settings/restore", Json{{"actor_id", 1}, {"file_name", name}});
  ASSERT_EQ(staged.status, 200) << staged.body;
  EXPECT_EQ(staged.body["staged"], true);
  EXPECT_EQ(staged.body["source_file"], name);
  EXPECT_EQ(s.last_audit(), "workspace.restore_staged {\"file_name\":\"" + name + "\"}");
  Json pending = s.call("GET", "/settings/restore").body["pending"];
  EXPECT_EQ(pending["source_file"], name);
  // This is the app_version sent when the backup was made, here read back from the staged restore.
  EXPECT_EQ(pending["backup_app_version"], "1.1.8");
  EXPECT_EQ(staged.body["waits_for_other_program"], false);
  {
    // A program opened beside this one holds the restore back until it closes.
    CoreState beside = api::open_workspace(s.ws.dir());
    // The question must be asked while `beside` is alive. It closes at the end of this block, and
    // the same request just after it answers false.
    EXPECT_EQ(s.call("GET", "/settings/restore").body["waits_for_other_program"], true);
  }
  EXPECT_EQ(s.call("GET", "/settings/restore").body["waits_for_other_program"], false);

  EXPECT_EQ(s.call("POST", "/settings/restore/cancel", Json::object()).body,
            (Json{{"pending", nullptr}}));
  EXPECT_FALSE(fs::exists(s.ws.dir() / "pending-restore"));
  EXPECT_EQ(s.last_audit(), "workspace.restore_cancelled {}");
  // Cancelling with nothing staged succeeds as well, so a repeated cancel is no error.
  EXPECT_EQ(s.call("POST", "/settings/restore/cancel", Json::object()).status, 200);
}

TEST(SettingsRoutes, ImportChecksThePickedFile) {
  SettingsWorkspace s;
  TempDir outside;
  // The bytes of a real backup, so the copies below differ from an accepted file in their name
  // alone: "BACKUP.ZIP" is taken whatever its case, and "backup.zip.txt" is refused for its last
  // ending.
  const std::string archive = test::slurp(s.call("POST", "/settings/backups", Json::object())
                                              .body["backup"]["path"]
                                              .get<std::string>());
  spit(outside.path() / "BACKUP.ZIP", archive);
  spit(outside.path() / "backup.zip.txt", archive);
  fs::create_directories(outside.path() / "folder.zip");
  {  // one byte over the limit, sparse: refused on its size before any read
    std::ofstream big(outside.path() / "big.zip", std::ios::binary);
  }
  fs::resize_file(outside.path() / "big.zip", kMaxImportBytes + 1);
  ASSERT_EQ(mkfifo((outside.path() / "pipe.zip").c_str(), 0600), 0);

  const std::string v = "validation error: ";
  // The cases also fix the order of the checks. "/dev/zero" has no .zip ending but is reported as
  // not a regular file, so the kind of file is tested before the name. "folder.zip" has the right
  // ending and is still refused as a folder.
  const std::pair<std::string, std::string> cases[] = {
      {(outside.path() / "nothing.zip").string(),
       v + "that backup file could not be found — pick it again"},
      {(outside.path() / "folder.zip").string(), v + "choose a backup file, not a folder"},
      // Opening either would wait for a writer or read for ever.
      {(outside.path() / "pipe.zip").string(),
       v + "that is not a regular file — choose a backup file"},
      {"/dev/zero", v + "that is not a regular file — choose a backup file"},
      {(outside.path() / "backup.zip.txt").string(),
       v + "a Orvanta backup is a .zip file — choose the backup archive"},
      {(outside.path() / "big.zip").string(),
       v + "this backup is larger than 1 GB and cannot be imported here — copy it into the app's "
           "backups folder and "
           "restore it from the list instead"},
  };
  for (const auto& [path, message] : cases) {
    EXPECT_EQ(s.call("POST", "/settings/restore/import", Json{{"path", path}}).body,
              error_of("validation", message))
        << path;
  }
  // A field of the wrong type is answered without the "validation error: " prefix that the
  // refusals about the file itself carry.
  EXPECT_EQ(s.call("POST", "/settings/restore/import", Json{{"path", 5}}).body,
            error_of("validation", "choose a backup file to import"));
  ApiReply ok = s.call("POST", "/settings/restore/import",
                       Json{{"path", (outside.path() / "BACKUP.ZIP").string()}});
  ASSERT_EQ(ok.status, 200) << ok.body;
  // The source keeps the picked file's own name and case, without its folder, and the audit action
  // differs from that of a backup staged from the list.
  EXPECT_EQ(ok.body["source_file"], "BACKUP.ZIP");
  EXPECT_EQ(s.last_audit(), "workspace.restore_import_staged {\"source_file\":\"BACKUP.ZIP\"}");
  // A foreign archive is refused with the reader's reason.
  spit(outside.path() / "foreign.zip", "PK\x05\x06" + std::string(18, '\0'));
  // The 4 signature bytes and 18 zeros make 22 bytes, the end record of a zip with no entries. It
  // passes the checks on kind, name and size, so the reason comes from the archive reader.
  EXPECT_EQ(s.call("POST", "/settings/restore/import",
                   Json{{"path", (outside.path() / "foreign.zip").string()}})
                .body,
            error_of("validation", v + "invalid archive: archive holds no entries"));
}

TEST(SettingsRoutes, SupportBundle) {
  SettingsWorkspace s;
  // The app_version is a number here on purpose: a value of the wrong type must not stop the
  // bundle from being made.
  ApiReply r =
      s.call("POST", "/settings/support-bundle", Json{{"actor_id", 1}, {"app_version", 8}});
  ASSERT_EQ(r.status, 201) << r.body;
  const Json& bundle = r.body["bundle"];
  // rfind with position 0 can only match at the very start, so this tests for the prefix.
  EXPECT_EQ(bundle["file_name"].get<std::string>().rfind("Loomaris-Support-", 0), 0u);
  EXPECT_EQ(fs::file_size(bundle["path"].get<std::string>()), bundle["bytes"]);
  EXPECT_EQ(s.last_audit(), "workspace.support_bundle_created {\"file_name\":\"" +
                                bundle["file_name"].get<std::string>() + "\"}");
  // The support folder stays out of backups.
  Json backup = s.call("POST", "/settings/backups", Json::object()).body["backup"];
  // The one file is exports/a.pdf. The bundle made above lies in the workspace too and would make
  // it two.
  EXPECT_EQ(backup["file_count"], 1);
}

// Staged through the routes, applied when the folder is opened again.
TEST(SettingsRoutes, StagedRestoreIsAppliedAtTheNextStart) {
  TempDir keep;
  fs::path dir;
  {
    SettingsWorkspace s;
    dir = s.ws.dir();
    // The setting and the file both get one value before the backup and another after it, so each
    // later check can tell the restored state from the live one.
    s.ws.core().db.exec(
        "INSERT INTO app_settings (key, value) VALUES ('label.note', 'before the backup')");
    const std::string name =
        s.call("POST", "/settings/backups", Json::object()).body["backup"]["file_name"];
    s.ws.core().db.exec(
        "UPDATE app_settings SET value = 'after the backup' WHERE key = 'label.note'");
    spit(dir / "exports" / "a.pdf", "changed after the backup");
    ASSERT_EQ(s.call("POST", "/settings/restore", Json{{"file_name", name}}).status, 200);
    // Nothing live has changed yet.
    EXPECT_EQ(
        s.ws.core().db.query_opt_text("SELECT value FROM app_settings WHERE key = 'label.note'"),
        "after the backup");

    // A second program opened beside the first leaves the restore waiting:
    // moving the database now would send the first one's writes astray.
    {
      // Opening is the step that would apply a staged restore, so the later value and the folder
      // still being there show that it was held back.
      CoreState beside = api::open_workspace(dir);
      EXPECT_EQ(beside.db.query_opt_text("SELECT value FROM app_settings WHERE key = 'label.note'"),
                "after the backup");
      EXPECT_TRUE(fs::exists(dir / "pending-restore"));
    }

    // Without this close the reopening below would be a second program again, and the restore
    // would go on waiting.
    s.ws.close();
    CoreState reopened = api::open_workspace(dir);
    EXPECT_EQ(reopened.db.query_opt_text("SELECT value FROM app_settings WHERE key = 'label.note'"),
              "before the backup");
    EXPECT_EQ(test::slurp(dir / "exports" / "a.pdf"), "pdf a");
    // The staged folder is gone once applied, so a later start does not put the old state back
    // again.
    EXPECT_FALSE(fs::exists(dir / "pending-restore"));
    EXPECT_EQ(reopened.db.query_int64("SELECT count(*) FROM users"), 2);
  }
}

}  // namespace
}  // namespace loomaris::workspace
