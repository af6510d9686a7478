// A workspace restored from its own backup into another folder, through the
// request driver: its exports are found there (the export's answered path, a
// saved copy, a send to the maker's service, a second export), whether the
// asset row keeps the path relative to the workspace or, like rows written by
// earlier builds, absolute under the old folder. Sealed snapshots are not
// touched.
#include <gtest/gtest.h>

#include <fstream>

#include "base/digest.hpp"
#include "dispatch_fixture.hpp"
#include "json/strict_reader.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/pack_builder.hpp"
#include "lab/working_version.hpp"

namespace loomaris {
namespace {

namespace fs = std::filesystem;
using testing::licence_standin;
using testing::shell_quote;
using testing::TempDir;
using testing::workspace_sqlite;

std::vector<Json> drive(const fs::path& workspace, const std::vector<Json>& requests) {
  std::string input;
  for (const Json& r : requests) input += r.dump() + "\n";
  int status = -1;
  std::vector<std::string> lines = testing::run_driver(
      workspace, input, &status, "--service " + shell_quote(licence_standin().base()));
  EXPECT_EQ(status, 0);
  std::vector<Json> replies;
  for (const std::string& line : lines) replies.push_back(json::parse_strict(line));
  EXPECT_EQ(replies.size(), requests.size());
  return replies;
}

Json post(const std::string& path, Json body) {
  body["actor_id"] = 1;
  return {{"method", "POST"}, {"path", "/api/v1" + path}, {"body", body}};
}

Json get(const std::string& path) {
  return {{"method", "GET"}, {"path", "/api/v1" + path}};
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool lies_inside(const fs::path& file, const fs::path& folder) {
  const fs::path inside = fs::weakly_canonical(file).lexically_relative(fs::canonical(folder));
  return !inside.empty() && *inside.begin() != "..";
}

struct Exported {
  fs::path backup;
  int64_t pack_pdf = 0, packet_pdf = 0;  // their asset ids
};

// Pack 1 frozen and exported, packet 1 composed for a vendor of the service
// and exported, and a backup of it all.
Exported exported_and_backed_up(testing::TestWorkspace& ws) {
  db::Connection& db = ws.core().db;
  db.exec(
      "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES (1, 'nadia', 'CEO', "
      "'x', 1)");
  const int64_t pack = testing::insert_pack(db);
  testing::fill_version(db, pack, lab::create_first_working_version(db, pack));
  db.exec(
      "UPDATE tech_packs SET status = 'Issued for Proto' WHERE id = 1;"
      "INSERT INTO vendors (id, name, kind, stage, source, service_id, sample_cost) VALUES "
      "(1, 'Rupa Knit', 'factory', 'approved', 'service', 11, 90000);");
  std::vector<Json> replies =
      drive(ws.dir(), {post("/tech-packs/1/versions", {{"change_summary", "Proto issue"}}),
                       post("/tech-packs/1/exports/pdf", {{"version_id", 1}}),
                       post("/tech-packs/1/rfq-packets", {{"version_id", 1},
                                                          {"packet_type", "sample"},
                                                          {"quantity_total", 60},
                                                          {"currency", "BDT"}}),
                       post("/rfq-packets/1/recipients", {{"vendor_ids", {1}}}),
                       post("/rfq-packets/1/exports/pdf", Json::object()),
                       post("/settings/backups", Json::object())});
  for (const Json& r : replies) EXPECT_LT(r["status"].get<int>(), 300) << r.dump();
  return {replies[5]["body"]["backup"]["path"].get<std::string>(),
          replies[1]["body"]["export"]["asset_id"].get<int64_t>(),
          replies[4]["body"]["export"]["asset_id"].get<int64_t>()};
}

constexpr const char* kExportRows = " FROM assets WHERE kind IN ('pack_pdf', 'rfq_pdf')";

TEST(MovedWorkspace, ARestoredCopyFindsItsExportsAndSendsThem) {
  struct Case {
    const char* what;
    bool rows_absolute;  // as an earlier build wrote them, under the old folder
  };
  const std::vector<Case> cases = {{"rows relative to the workspace", false},
                                   {"rows absolute under the old folder", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    licence_standin().reset();
    testing::TestWorkspace old_place;
    const Exported exported = exported_and_backed_up(old_place);
    const std::string sealed = workspace_sqlite(
        old_place.dir(), "SELECT snapshot_hash, snapshot_json FROM tech_pack_versions");
    // This build keeps the paths relative to the workspace.
    EXPECT_EQ(workspace_sqlite(old_place.dir(), std::string("SELECT path") + kExportRows),
              workspace_sqlite(old_place.dir(),
                               std::string("SELECT 'exports/' || original_name") + kExportRows));
    if (c.rows_absolute) {
      ASSERT_EQ(workspace_sqlite(old_place.dir(),
                                 "UPDATE assets SET path = '" + old_place.dir().string() +
                                     "/' || path WHERE kind IN ('pack_pdf', 'rfq_pdf')"),
                "");
      // A backup of the workspace with the rows as an earlier build kept them.
      fs::remove(exported.backup);
      ASSERT_EQ(drive(old_place.dir(), {post("/settings/backups", Json::object())})[0]["status"],
                201);
    }
    std::string archive;
    for (const auto& e : fs::directory_iterator(old_place.dir() / "backups")) {
      archive = e.path().filename().string();
    }

    // Into a fresh folder: the restore is staged there and applied at the
    // next start.
    TempDir new_place;
    drive(new_place.path(), {});
    ASSERT_EQ(workspace_sqlite(new_place.path(),
                               "INSERT INTO users (id, username, role, password_hash, is_ceo) "
                               "VALUES (1, 'nadia', 'CEO', 'x', 1)"),
              "");
    std::vector<Json> staged = drive(
        new_place.path(), {post("/settings/restore/import",
                                {{"path", (old_place.dir() / "backups" / archive).string()}})});
    ASSERT_EQ(staged[0]["status"], 200) << staged[0].dump();

    std::vector<Json> replies =
        drive(new_place.path(),
              {get("/exports/" + std::to_string(exported.pack_pdf)),
               get("/exports/" + std::to_string(exported.packet_pdf)), get("/tech-packs/1/exports"),
               post("/rfq-packets/1/send", {{"recipient_ids", {1}}}),
               post("/tech-packs/1/exports/pdf", {{"version_id", 1}})});
    for (int id : {0, 1}) {
      const Json& e = replies[id]["body"]["export"];
      const fs::path path = e["path"].get<std::string>();
      // What "Save a copy" asks of a file: it lies in the workspace and is whole.
      EXPECT_TRUE(lies_inside(path, new_place.path())) << path;
      EXPECT_EQ(sha256_hex(slurp(path)), e["sha256"]) << path;
    }
    EXPECT_EQ(replies[2]["body"]["exports"][0]["path"], replies[0]["body"]["export"]["path"]);
    EXPECT_EQ(replies[3]["body"]["dispatch"]["confirmed"], 1) << replies[3].dump();
    ASSERT_EQ(licence_standin().requests_to("/api/licence/jobs/101/pack-file").size(), 1u);
    EXPECT_EQ(licence_standin().requests_to("/api/licence/jobs/101/pack-file")[0]["sha256"],
              replies[1]["body"]["export"]["sha256"]);
    const Json& again = replies[4]["body"]["export"];
    ASSERT_EQ(replies[4]["status"], 201) << replies[4].dump();
    EXPECT_TRUE(lies_inside(again["path"].get<std::string>(), new_place.path()));
    EXPECT_EQ(again["supersedes_asset_id"], exported.pack_pdf);
    EXPECT_EQ(workspace_sqlite(new_place.path(),
                               "SELECT path FROM assets WHERE id = " + again["asset_id"].dump()),
              "exports/" + again["file_name"].get<std::string>() + "\n");
    EXPECT_EQ(workspace_sqlite(new_place.path(),
                               "SELECT snapshot_hash, snapshot_json FROM tech_pack_versions"),
              sealed);
  }
}

}  // namespace
}  // namespace loomaris
