// The sealed snapshot: golden bytes of a fixed pack and their seal checked by
// the sha256sum tool, agreement with Python's canonical json.dumps, the
// document's edge cases, and the refresh that stores text and seal together.
// LOOMARIS_WRITE_GOLDEN=1 rewrites the golden document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "base/digest.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/packs.hpp"
#include "lab/snapshot.hpp"
#include "lab/working_version.hpp"
#include "support/replies.hpp"

namespace loomaris {
namespace {

using testing::lab_golden;
using testing::lab_golden_dir;
using testing::run_command;
using testing::shell_quote;

const char* const kGolden = "snapshot_v1.json";
// sha256sum of the golden bytes, pinned so that a changed golden file shows.
const char* const kGoldenSeal = "a86314de3ebcfb56599e871b1d64b704e95e5faad03cc25348658270c52dc9f7";

class SnapshotGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    db().exec(testing::read_file(lab_golden_dir() / "rows_fixture.sql"));
    db().exec(
        "UPDATE tech_pack_versions SET chart_id = 1, chart_version = 4, "
        "chart_name = 'Men \"classic\"' WHERE id = 1");
    // The style's own time is the database's clock; fix it for the golden bytes.
    db().exec("UPDATE styles SET created_at = '2027-01-01 08:00:00'");
  }
  db::Connection& db() { return ws.core().db; }
  lab::TechPackSnapshot build() {
    return lab::build_version_snapshot(db(), lab::require_tech_pack(db(), 1),
                                       *lab::load_tech_pack_version(db(), 1));
  }
  testing::TestWorkspace ws;
};

TEST_F(SnapshotGolden, TheFixedPackWritesItsGoldenBytesAndTheToolAgreesOnTheSeal) {
  auto snapshot = build();
  if (std::getenv("LOOMARIS_WRITE_GOLDEN")) {
    std::ofstream(lab_golden_dir() / kGolden, std::ios::binary) << snapshot.text << "\n";
    GTEST_SKIP() << "golden rewritten";
  }
  const std::string golden = lab_golden(kGolden);
  auto differ =
      std::mismatch(golden.begin(), golden.end(), snapshot.text.begin(), snapshot.text.end());
  ASSERT_TRUE(snapshot.text == golden)
      << "first difference at byte " << (differ.first - golden.begin()) << ": "
      << snapshot.text.substr(differ.second - snapshot.text.begin(), 80);
  // The seal is the hash of the bytes alone: the golden file less its line break.
  int status = -1;
  std::string tool = run_command(
      "head -c -1 " + shell_quote((lab_golden_dir() / kGolden).string()) + " | sha256sum", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(tool.substr(0, 64), snapshot.hash);
  EXPECT_EQ(snapshot.hash, kGoldenSeal);
  // Building again from unchanged tables gives the same bytes.
  EXPECT_EQ(build().text, snapshot.text);
}

// The sections are the row writers' own bytes (pinned by their golden files),
// and the header keys come from the pack and the version, not elsewhere.
TEST_F(SnapshotGolden, TheDocumentIsMadeOfTheRowWritersAndThePackFields) {
  Json doc = json::parse_strict(build().text);
  ASSERT_EQ(doc.size(), 27u);
  const std::pair<const char*, const char*> sections[] = {
      {"colourways", "colourways.json"},
      {"poms", "poms.json"},
      {"bom", "bom_lines.json"},
      {"construction", "construction_ops.json"},
      {"callouts", "callouts.json"},
      {"artwork", "artwork_placements.json"},
      {"qc_checkpoints", "qc_checkpoints.json"},
      {"lab_tests", "lab_tests.json"},
      {"approvals", "approvals.json"},
      {"schedule", "sample_schedule.json"},
      {"assets", "pack_assets.json"},
      {"details", "version_details_full.json"},
  };
  for (const auto& [key, file] : sections) {
    SCOPED_TRACE(key);
    EXPECT_EQ(json::to_compact(doc[key]), lab_golden(file));
  }
  EXPECT_EQ(doc["format"], "loomaris-tech-pack");
  EXPECT_EQ(doc["provenance"], "structured");
  // The pack's status, not the version's own lifecycle column ("Draft").
  EXPECT_EQ(doc["lifecycle_status"], "Issued for Proto");
  EXPECT_EQ(doc["garment_class"], "panjabi");
  EXPECT_EQ(json::to_compact(doc["chart"]), R"({"id":1,"name":"Men \"classic\"","version":4})");
  EXPECT_EQ(json::to_compact(doc["legacy_pack"]), R"({"a":{"b":[true,null],"y":2.5},"z":1})");
  EXPECT_EQ(json::to_compact(doc["size_set"]), R"(["S","M","L"])");
  EXPECT_EQ(doc["version_label"], "v1");
  EXPECT_EQ(doc["version_no"], 1);
  EXPECT_EQ(doc["style"]["code"], "PJ-01");
}

class SnapshotRefresh : public ::testing::Test {
 protected:
  db::Connection& db() { return ws.core().db; }
  std::string stored_text(int64_t version) {
    return *db().query_opt_text("SELECT snapshot_json FROM tech_pack_versions WHERE id = ?1",
                                version);
  }
  std::string stored_hash(int64_t version) {
    return *db().query_opt_text("SELECT snapshot_hash FROM tech_pack_versions WHERE id = ?1",
                                version);
  }
  testing::TestWorkspace ws;
};

// A pack with texts that need escaping and no floats anywhere: Python's
// canonical dump of the stored text is the stored text.
TEST_F(SnapshotRefresh, AgreesWithPythonsCanonicalDumpWithoutFloats) {
  int64_t pack = testing::insert_pack(db(), 1, R"(["S","M/L","বড়"])");
  db().execute(
      "UPDATE tech_packs SET pack_json = ?1, measurement_condition = ?2 WHERE id = ?3",
      R"({"note":"quote \" backslash \\ tab \t ctl \u0001 / ছবি","n":[1,-2,9007199254740993],"e":{}})",
      "flat\nrelaxed", pack);
  db().execute("UPDATE styles SET name = 'Hooded \"top\"' WHERE id = 1");
  lab::load_pack_with_current_version(db(), pack);
  int64_t version = *lab::require_tech_pack(db(), pack).current_version_id;
  std::string text = stored_text(version);
  const std::string script =
      "import json,sys\n"
      "t=sys.stdin.buffer.read().decode('utf-8')\n"
      "sys.stdout.buffer.write(json.dumps(json.loads(t),sort_keys=True,separators=(',',':'),"
      "ensure_ascii=False).encode('utf-8'))\n";
  std::ofstream(ws.dir() / "snapshot.json", std::ios::binary) << text;
  int status = -1;
  std::string python = run_command("python3 -c " + shell_quote(script) + " < " +
                                       shell_quote((ws.dir() / "snapshot.json").string()),
                                   &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(python, text);
  EXPECT_NE(text.find(R"(\"top\")"), std::string::npos);
  EXPECT_NE(text.find(R"(\t ctl \u0001 / ছবি)"), std::string::npos);
  EXPECT_NE(text.find(R"("garment_class":"hoodie")"), std::string::npos);
}

TEST_F(SnapshotRefresh, TheFirstWorkingVersionIsSealedAndTheOutsideHashAgrees) {
  int64_t pack = testing::insert_pack(db());
  int64_t version = lab::create_first_working_version(db(), pack);
  std::string text = stored_text(version);
  Json doc = json::parse_strict(text);
  for (const char* list : {"approvals", "artwork", "assets", "bom", "callouts", "colourways",
                           "construction", "lab_tests", "poms", "qc_checkpoints", "schedule"}) {
    EXPECT_EQ(doc[list], Json::array()) << list;
  }
  EXPECT_TRUE(doc["details"].is_null());
  EXPECT_TRUE(doc["chart"].is_null());
  EXPECT_TRUE(doc["legacy_pack"].is_null());  // the pack's {} document
  // The seal read back by the sqlite3 shell and hashed by sha256sum.
  std::string db_path = (ws.dir() / "loomaris.db").string();
  std::string tool =
      run_command("sqlite3 " + shell_quote(db_path) + " " +
                  shell_quote("SELECT snapshot_json FROM tech_pack_versions WHERE id = " +
                              std::to_string(version)) +
                  " | head -c -1 | sha256sum");
  EXPECT_EQ(tool.substr(0, 64), stored_hash(version));

  // A second refresh with nothing changed stores the same bytes and seal.
  lab::refresh_version_snapshot(db(), pack);
  EXPECT_EQ(stored_text(version), text);
  EXPECT_EQ(stored_hash(version), sha256_hex(text));
}

TEST_F(SnapshotRefresh, LegacyDocumentOnlyWhenAnObjectWithKeys) {
  int64_t pack = testing::insert_pack(db());
  int64_t version = lab::create_first_working_version(db(), pack);
  const std::pair<const char*, const char*> cases[] = {
      {"{}", "null"},       {"[]", "null"},
      {"[1]", "null"},      {"\"x\"", "null"},
      {"7", "null"},        {"null", "null"},
      {"not json", "null"}, {R"({"b":2.0,"a":1})", R"({"a":1,"b":2.0})"},
  };
  for (const auto& [stored, expected] : cases) {
    SCOPED_TRACE(stored);
    db().execute("UPDATE tech_packs SET pack_json = ?1 WHERE id = ?2", stored, pack);
    lab::refresh_version_snapshot(db(), pack);
    EXPECT_EQ(json::to_compact(json::parse_strict(stored_text(version))["legacy_pack"]), expected);
  }
}

TEST_F(SnapshotRefresh, AChartWithoutItsNameAndVersionKeepsTheThreeKeys) {
  int64_t pack = testing::insert_pack(db());
  int64_t version = lab::create_first_working_version(db(), pack);
  db().exec(
      "INSERT INTO size_charts (id, name, sizes_json, poms_json) VALUES (5, 'C', '[]', '[]')");
  db().execute("UPDATE tech_pack_versions SET chart_id = 5 WHERE id = ?1", version);
  lab::refresh_version_snapshot(db(), pack);
  EXPECT_NE(stored_text(version).find(R"("chart":{"id":5,"name":null,"version":null})"),
            std::string::npos);
}

TEST_F(SnapshotRefresh, AFailedStoreLeavesTheOldPairAndThePacksTime) {
  int64_t pack = testing::insert_pack(db());
  int64_t version = lab::create_first_working_version(db(), pack);
  std::string text = stored_text(version);
  db().exec("UPDATE tech_packs SET updated_at = 'before'");
  db().exec(
      "CREATE TRIGGER no_touch BEFORE UPDATE OF updated_at ON tech_packs "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  db().exec("UPDATE tech_packs SET status = 'PP Approved'");
  EXPECT_NE(testing::failure_text([&] { lab::refresh_version_snapshot(db(), pack); }), "ok");
  EXPECT_EQ(stored_text(version), text);
  EXPECT_EQ(stored_hash(version), sha256_hex(text));
  EXPECT_EQ(*db().query_opt_text("SELECT updated_at FROM tech_packs"), "before");
}

TEST_F(SnapshotRefresh, AMissingPackIsNotFound) {
  EXPECT_EQ(testing::failure_text([&] { lab::refresh_version_snapshot(db(), 77); }),
            "404 not_found: tech pack not found: id 77");
}

}  // namespace
}  // namespace loomaris
