// The backup list, the support bundle and the scrubbing of the error texts it carries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ai/model_pack_status.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "workspace/backup.hpp"
#include "workspace/backup_list.hpp"
#include "workspace/error_scrub.hpp"
#include "workspace/support_bundle.hpp"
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

std::string manifest_zip(const Json& manifest, std::vector<ArchiveEntry> extra = {}) {
  std::vector<ArchiveEntry> members = {{"manifest.json", json::to_pretty(manifest)},
                                       {"loomaris.db", "db"}};
  for (ArchiveEntry& e : extra) members.push_back(std::move(e));
  return write_zip_archive(members, 0);
}

TEST(BackupList, ListsZipFilesNewestFirstWithTheirManifests) {
  TempDir ws;
  EXPECT_EQ(list_backups(ws.path()), (Json{{"backups", Json::array()}}));

  const fs::path b = ws.path() / "backups";
  const Json manifest = {{"app_version", "1.1.8"},
                         {"created_at", "2026-12-16T09:48:00Z"},
                         {"format", "loomaris-backup"},
                         {"schema_version", "2"}};
  spit(b / "Loomaris-Backup-20261216-094800.zip", manifest_zip(manifest));
  spit(b / "Loomaris-Backup-20261216-094800-2.zip",
       manifest_zip(Json{{"format", "loomaris-backup"}}));
  spit(b / "Loomaris-Backup-20261101-120000.zip",
       manifest_zip(Json{{"format", "loomaris-support"}}));
  std::string bad_crc = manifest_zip(manifest, {{"files/a.txt", "abc"}});
  bad_crc[bad_crc.find("abc")] = 'X';
  spit(b / "damaged.zip", bad_crc);
  spit(b / "x.zip", "");
  ASSERT_EQ(mkfifo((b / "pipe.zip").c_str(), 0600), 0);  // never opened: it would block the list
  spit(b / "notes.txt", "not listed");
  spit(b / "old.ZIP", "not listed");
  spit(b / ".snapshot-1.db", "not listed");
  spit(b / "bomb.zip", [] {
    std::string z = write_zip_archive({{"manifest.json", std::string(1 << 20, ' ')}}, 0);
    z[22] = z[23] = z[24] = z[25] = '\xff';  // declares 4 GiB
    return z;
  }());

  Json list = list_backups(ws.path());
  std::vector<std::string> names;
  for (const Json& item : list["backups"]) names.push_back(item["file_name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"x.zip", "pipe.zip", "damaged.zip", "bomb.zip",
                                             "Loomaris-Backup-20261216-094800.zip",
                                             "Loomaris-Backup-20261216-094800-2.zip",
                                             "Loomaris-Backup-20261101-120000.zip"}));
  const Json& items = list["backups"];
  EXPECT_EQ(items[0], (Json{{"bytes", 0},
                            {"file_name", "x.zip"},
                            {"path", (b / "x.zip").string()},
                            {"valid", false}}));
  EXPECT_EQ(items[1]["valid"], false);
  EXPECT_EQ(items[2]["valid"], false);
  EXPECT_EQ(items[3]["valid"], false);
  EXPECT_EQ(items[4], (Json{{"app_version", "1.1.8"},
                            {"bytes", fs::file_size(b / names[4])},
                            {"created_at", "2026-12-16T09:48:00Z"},
                            {"file_name", names[4]},
                            {"path", (b / names[4]).string()},
                            {"schema_version", "2"},
                            {"valid", true}}));
  EXPECT_EQ(items[5]["valid"], true);
  EXPECT_EQ(items[5]["app_version"], nullptr);
  EXPECT_EQ(items[6]["valid"], false);
  EXPECT_FALSE(items[6].contains("app_version"));
}

TEST(ErrorScrub, CutsQueriesCredentialsAndLength) {
  const std::pair<std::string, std::string> cases[] = {
      {"GET https://svc.example/jobs?token=abc123&x=1 failed",
       "GET https://svc.example/jobs failed"},
      {"to https://user:pw@svc.example:8443/a/b#frag: 500", "to https://svc.example:8443/a/b: 500"},
      {"reply {\"error\":\"bad\",\"access_token\":\"s3cr\\\"et\"}",
       "reply {\"error\":\"bad\",\"access_token\":\"[removed]\"}"},
      {"header Authorization: Bearer eyJhbGciOi.payload.sig sent\nnext",
       "header Authorization: [removed]\nnext"},
      {"sent Bearer eyJhbGciOi.payload.sig to", "sent Bearer [removed] to"},
      {"password=hunter2; retry", "password=[removed]; retry"},
      {"keyboard=fine monkey=fine", "keyboard=fine monkey=fine"},
      {"no secrets here — plain text", "no secrets here — plain text"},
      {"bad utf8 \xff end", "bad utf8 \xEF\xBF\xBD end"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(scrub_error_text(in), want) << in;
  std::string long_text;
  for (int i = 0; i < 300; ++i) long_text += "é";
  EXPECT_EQ(scrub_error_text(long_text), long_text.substr(0, 400));  // 200 characters, 2 bytes each
}

Json bundle_report(TestWorkspace& ws, const Json& models = Json::object()) {
  Json result = create_support_bundle(ws.core().db, ws.dir(), "1.1.8", models);
  const std::string bytes = slurp(result["path"].get<std::string>());
  std::vector<ArchiveEntry> members = open_zip_archive(bytes);
  EXPECT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, "support.json");
  Json report = json::parse_strict(members[0].data);
  EXPECT_EQ(members[0].data, json::to_pretty(report));
  EXPECT_EQ(report["generated_at"], result["generated_at"]);
  return report;
}

TEST(SupportBundle, EmptyWorkspace) {
  TestWorkspace ws;
  Json report = bundle_report(ws, ai::model_pack_status(*ws.core().models));
  EXPECT_EQ(report["format"], "loomaris-support");
  EXPECT_EQ(report["app"], (Json{{"arch", "x86_64"},
                                 {"core_version", "0.1.0"},
                                 {"name", "Loomaris"},
                                 {"os", "linux"},
                                 {"version", "1.1.8"}}));
  EXPECT_EQ(report["workspace"], (Json{{"schema_version", "2"}}));
  EXPECT_EQ(report["machine_id"], nullptr);
  EXPECT_EQ(ws.core().db.query_int64("SELECT count(*) FROM app_settings WHERE key = 'machine_id'"),
            0);
  EXPECT_EQ(report["session_enabled"], false);
  EXPECT_EQ(report["jobs_recent"], Json::array());
  EXPECT_EQ(report["dispatch_recent"], Json::array());
  EXPECT_EQ(report["audit_recent"], Json::array());
  EXPECT_EQ(report["models"]["files"].size(), 28u);
  EXPECT_TRUE(fs::exists(ws.dir() / "support"));
  int status = -1;
  run_command("cd " + shell_quote((ws.dir() / "support").string()) + " && unzip -tq *.zip",
              &status);
  EXPECT_EQ(status, 0);
}

TEST(SupportBundle, RecentActivityWithScrubbedErrors) {
  TestWorkspace ws;
  db::Connection& db = ws.core().db;
  const std::string long_message(300, 'm');
  for (int i = 1; i <= 40; ++i) {
    db.execute(
        "INSERT INTO jobs (kind, core, status, result_json) VALUES ('design', 'LMR·D1', 'done', "
        "NULL)");
  }
  db.execute(
      "INSERT INTO jobs (kind, core, status, result_json) VALUES ('design', 'LMR·D1', 'failed', "
      "?1)",
      json::to_compact(
          Json{{"error", {{"code", "engine"}, {"message", long_message}}}, {"image", "big"}}));
  db.execute(
      "INSERT INTO jobs (kind, core, status, result_json) VALUES ('text', 'LMR·L1', 'failed', ?1)",
      std::string("{\"error\": \"plain\"}"));
  db.execute(
      "INSERT INTO jobs (kind, core, status, result_json) VALUES ('text', 'LMR·L1', 'failed', 'not "
      "json')");
  db.execute(
      "INSERT INTO jobs (kind, core, status, result_json) VALUES ('text', 'LMR·L1', 'done', ?1)",
      std::string("{\"error\": {\"code\": \"x\"}}"));
  db.execute(
      "INSERT INTO jobs (kind, core, status, result_json) VALUES ('text', 'LMR·L1', 'failed', ?1)",
      std::string("{\"error\": {\"code\": 7, \"message\": \"POST https://u:p@svc.example/x?key=k1 "
                  "said 401\"}}"));
  db.execute(
      "INSERT INTO dispatch_outbox (kind, client_ref, payload_json, state, attempts, last_error) "
      "VALUES "
      "('rfq.send', 'r1', '{}', 'failed', 3, ?1)",
      std::string(
          "service answered 500 for https://svc.example/v1/rfq?sig=abcdef: {\"token\":\"zzz\"}"));
  db.execute(
      "INSERT INTO audit_log (user_id, action, detail) VALUES (NULL, 'workspace.backup_created', "
      "'secret detail')");
  db.execute(
      "INSERT INTO app_settings (key, value) VALUES ('machine_id', 'LMR-1A2B-3C4D-5E6F'), "
      "('session.enabled', 'true')");

  Json models = {
      {"download",
       {{"error",
         {{"code", "internal"}, {"message", "GET https://svc.example/m?token=t failed"}}}}}};
  Json report = bundle_report(ws, models);
  const Json& jobs = report["jobs_recent"];
  ASSERT_EQ(jobs.size(), 25u);
  EXPECT_EQ(jobs[0]["id"], 45);
  EXPECT_EQ(jobs[24]["id"], 21);
  EXPECT_EQ(jobs[0]["error"],
            (Json{{"code", 7}, {"message", "POST https://svc.example/x said 401"}}));
  EXPECT_EQ(jobs[1]["error"], nullptr);  // not failed
  EXPECT_EQ(jobs[2]["error"], nullptr);  // not JSON
  EXPECT_EQ(jobs[3]["error"], (Json{{"code", nullptr}, {"message", nullptr}}));
  EXPECT_EQ(jobs[4]["error"], (Json{{"code", "engine"}, {"message", long_message.substr(0, 200)}}));
  EXPECT_EQ(jobs[5]["error"], nullptr);
  EXPECT_EQ(jobs[0]["core"], "LMR·L1");
  EXPECT_EQ(report["dispatch_recent"][0]["last_error"],
            "service answered 500 for https://svc.example/v1/rfq: {\"token\":\"[removed]\"}");
  EXPECT_EQ(report["dispatch_recent"][0]["attempts"], 3);
  EXPECT_EQ(report["audit_recent"].size(), 1u);
  EXPECT_EQ(report["audit_recent"][0].size(), 2u);
  EXPECT_EQ(report["audit_recent"][0]["action"], "workspace.backup_created");
  EXPECT_EQ(report["machine_id"], "LMR-1A2B-3C4D-5E6F");
  EXPECT_EQ(report["session_enabled"], false);
  EXPECT_EQ(report["models"]["download"]["error"]["message"], "GET https://svc.example/m failed");
}

}  // namespace
}  // namespace loomaris::workspace
