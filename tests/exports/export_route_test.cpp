// The export route's refusals, each with its exact sentence and nothing
// written; the store's writes standing or falling together; two exports of
// one version in one second both kept under names of their own; the lists of
// exported files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "base/digest.hpp"
#include "base/workspace_folder.hpp"

#include "exports/export_fixture.hpp"
#include "exports/pdf_store.hpp"
#include "support/replies.hpp"

namespace loomaris {
namespace {

class ExportRoute : public ::testing::Test {
 protected:
  void SetUp() override { testing::insert_tshirt_pack(ws); }
  db::Connection& db() { return ws.core().db; }
  int64_t count(const std::string& sql) { return db().query_int64(sql); }
  // Nothing of an export anywhere: no file, no asset row, no revision.
  void expect_nothing_exported() {
    EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE kind = 'pack_pdf'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tech_pack_revisions WHERE event_type = 'exported'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tech_pack_versions WHERE pdf_asset_id IS NOT NULL"), 0);
    std::error_code ec;
    EXPECT_TRUE(!std::filesystem::exists(ws.dir() / "exports", ec) ||
                std::filesystem::is_empty(ws.dir() / "exports"));
  }
  std::string answer(const ApiReply& reply) {
    return std::to_string(reply.status) + " " + testing::error_message(reply);
  }

  testing::TestWorkspace ws;
};

TEST_F(ExportRoute, RefusalsNameTheirCauseAndWriteNothing) {
  const int64_t frozen = testing::freeze_pack(ws, 1);
  const int64_t working = count("SELECT current_version_id FROM tech_packs WHERE id = 1");
  // A second pack whose version the first pack's route must not reach.
  db().exec(
      "INSERT INTO styles (id, season_id, code, name) VALUES (2, 1, 'X-1', 'Other');"
      "INSERT INTO tech_packs (id, style_id, size_set_json) VALUES (2, 2, '[\"M\"]');"
      "INSERT INTO tech_pack_versions (id, tech_pack_id, version_no, version_label, "
      "lifecycle_status, source, issued_at) VALUES (90, 2, 1, 'v1', 'Draft', 'human', "
      "'2027-01-01')");
  const std::string required =
      "400 version_id is required \u2014 export a frozen version of the pack";
  struct Case {
    const char* name;
    std::string path;
    std::optional<Json> body;
    std::string answer;
  } cases[] = {
      {"no body", testing::pack_path(1, "/exports/pdf"), std::nullopt, required},
      {"text id", testing::pack_path(1, "/exports/pdf"), Json{{"version_id", "3"}}, required},
      {"fraction", testing::pack_path(1, "/exports/pdf"), Json{{"version_id", 3.5}}, required},
      {"not an object", testing::pack_path(1, "/exports/pdf"), Json::array(), required},
      {"bad id", "/api/v1/tech-packs/x/exports/pdf", Json{{"version_id", frozen}},
       "400 invalid id: x"},
      {"no pack", testing::pack_path(7, "/exports/pdf"), Json{{"version_id", frozen}},
       "404 tech pack not found: id 7"},
      {"other pack's version", testing::pack_path(1, "/exports/pdf"), Json{{"version_id", 90}},
       "404 tech pack version not found: id 90"},
      {"working draft", testing::pack_path(1, "/exports/pdf"), Json{{"version_id", working}},
       "400 validation error: v2 is still the working draft \u2014 only a frozen version can be "
       "exported. Freeze it first, then export the sealed copy."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiReply reply = ws.call("POST", c.path, c.body);
    EXPECT_EQ(answer(reply), c.answer);
    expect_nothing_exported();
  }
}

TEST_F(ExportRoute, ReadinessBlockersRefuseWithTheFirstBlocker) {
  const int64_t frozen = testing::freeze_pack(ws, 1);
  const std::string seal =
      *db().query_opt_text("SELECT snapshot_json FROM tech_pack_versions WHERE id = ?1", frozen);
  struct Case {
    const char* name;
    std::string snapshot;
    std::string answer;
  } cases[] = {
      // The stored text altered after the freeze: the seal is broken.
      {"broken seal", seal.substr(0, seal.size() - 1) + " }",
       "400 validation error: 1 blocker(s) stop v1 from exporting \u2014 first: This version's "
       "saved content does not match its fingerprint \u2014 it may have been damaged. Freeze a "
       "new version before exporting."},
      {"no size set", R"({"assets":[],"size_set":[]})",
       "400 validation error: 1 blocker(s) stop v1 from exporting \u2014 first: The pack has no "
       "size set yet \u2014 choose the sizes this style will be made in."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A resealed document (for every case but the broken seal) passes the integrity check.
    const std::string hash = std::string(c.name) == "broken seal"
                                 ? *db().query_opt_text(
                                       "SELECT snapshot_hash FROM tech_pack_versions "
                                       "WHERE id = ?1",
                                       frozen)
                                 : sha256_hex(c.snapshot);
    db().execute(
        "UPDATE tech_pack_versions SET snapshot_json = ?1, snapshot_hash = ?2 WHERE id = ?3",
        c.snapshot, hash, frozen);
    EXPECT_EQ(answer(testing::export_pdf(ws, 1, {{"version_id", frozen}})), c.answer);
    expect_nothing_exported();
  }
  db().execute(
      "UPDATE tech_pack_versions SET snapshot_json = 'not json', snapshot_hash = ?1 "
      "WHERE id = ?2",
      sha256_hex("not json"), frozen);
  ApiReply reply = testing::export_pdf(ws, 1, {{"version_id", frozen}});
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(testing::error_message(reply).rfind("json error: ", 0), 0u);
  expect_nothing_exported();
}

// The rows are written after the file in one transaction: a failure of the
// last write (the revision) leaves no row and removes the file.
TEST_F(ExportRoute, AFailedStoreLeavesNeitherFileNorRows) {
  const int64_t frozen = testing::freeze_pack(ws, 1);
  db().exec(
      "CREATE TRIGGER refuse_exported BEFORE INSERT ON tech_pack_revisions "
      "WHEN NEW.event_type = 'exported' BEGIN SELECT RAISE(ABORT, 'no exports today'); END");
  ApiReply reply = testing::export_pdf(ws, 1, {{"version_id", frozen}, {"commercial", true}});
  EXPECT_GE(reply.status, 400);
  EXPECT_NE(testing::error_message(reply).find("no exports today"), std::string::npos);
  expect_nothing_exported();

  db().exec("DROP TRIGGER refuse_exported");
  EXPECT_EQ(testing::export_pdf(ws, 1, {{"version_id", frozen}}).status, 201);
}

// The database clock gives whole seconds: two exports in one second and one
// mode have one fingerprint and, by the naming pattern, one name. The second
// gets a suffix; neither file nor row is replaced, and the list shows both.
TEST_F(ExportRoute, TwoExportsInOneSecondBothStay) {
  const int64_t frozen = testing::freeze_pack(ws, 1);
  Json first;
  Json second;
  for (int attempt = 0; attempt < 5; ++attempt) {
    first = testing::export_pdf(ws, 1, {{"version_id", frozen}}).body["export"];
    second = testing::export_pdf(ws, 1, {{"version_id", frozen}}).body["export"];
    if (first["fingerprint"] == second["fingerprint"]) break;  // the same second
  }
  ASSERT_EQ(first["fingerprint"], second["fingerprint"]);
  // An earlier attempt that fell across two seconds may already hold this
  // second's name, so `first` can carry a suffix itself: the second export
  // takes the next one.
  const std::string name = first["file_name"];
  const std::string fingerprint_part = first["fingerprint"].get<std::string>().substr(0, 8);
  const size_t stem_end = name.rfind(fingerprint_part) + fingerprint_part.size();
  const std::string stem = name.substr(0, stem_end);
  const std::string suffix = name.substr(stem_end, name.size() - 4 - stem_end);
  const int next = suffix.empty() ? 2 : std::stoi(suffix.substr(1)) + 1;
  EXPECT_EQ(second["file_name"], stem + "-" + std::to_string(next) + ".pdf");
  EXPECT_NE(first["path"], second["path"]);
  EXPECT_EQ(second["supersedes_asset_id"], first["asset_id"]);
  for (const Json* e : {&first, &second}) {
    const std::string bytes = pdf::test::read_file((*e)["path"].get<std::string>());
    EXPECT_EQ((*e)["sha256"], sha256_hex(bytes));
  }

  ApiReply list = ws.call("GET", testing::pack_path(1, "/exports"));
  ASSERT_EQ(list.status, 200);
  const Json& exports = list.body["exports"];
  // The attempts that fell into two seconds are listed too; the last two are ours.
  ASSERT_GE(exports.size(), 2u);
  const Json& older = exports[exports.size() - 2];
  const Json& newer = exports[exports.size() - 1];
  EXPECT_EQ(older["asset_id"], first["asset_id"]);
  EXPECT_EQ(newer["asset_id"], second["asset_id"]);
  EXPECT_EQ(older["superseded"], true);
  EXPECT_EQ(newer["superseded"], false);
  EXPECT_EQ(newer["file_name"], second["file_name"]);
  EXPECT_EQ(newer["fingerprint"], second["fingerprint"]);
  EXPECT_EQ(newer["watermarked"], true);
  EXPECT_EQ(newer["commercial"], false);
  EXPECT_EQ(newer["sha256"], second["sha256"]);
  EXPECT_EQ(newer["version_label"], "v1");
}

// What a program killed part way through an export leaves: its part file,
// and after a kill between the rename and the commit, a file no row names.
// The next export of the same name removes both, and nothing else.
TEST_F(ExportRoute, TheNextExportRemovesWhatAKilledExportLeft) {
  const int64_t frozen = testing::freeze_pack(ws, 1);
  const Json first = testing::export_pdf(ws, 1, {{"version_id", frozen}}).body["export"];
  const std::string name = first["file_name"];
  const std::string head = name.substr(0, name.size() - 12);  // up to the fingerprint
  const std::filesystem::path exports = ws.dir() / "exports";
  auto plant = [&](const std::string& file) {
    std::ofstream(exports / file, std::ios::binary) << "left behind";
    return file;
  };
  const std::vector<std::string> left = {
      plant("." + name + ".0123456789abcdef.part"),
      plant(".TS-24-01-v9-watermarked-aaaaaaaa.pdf.fedcba9876543210.part"),
      plant(head + "deadbeef.pdf"),
      plant(head + "deadbeef-2.pdf"),
  };
  // Not the leftovers of this export: the file of another mode, a file of
  // the user's, an invoice's part (its own store settles it), and a part
  // another program is writing now.
  const std::vector<std::string> kept = {
      plant(head.substr(0, head.size() - std::string("watermarked-").size()) +
            "commercial-deadbeef.pdf"),
      plant(head + "notes.pdf"),
      plant(".Invoice-SO-7.pdf.7-0123456789abcdef.part"),
      plant(".other.pdf.00112233445566ff.part"),
  };
  const int held = ::open((exports / kept.back()).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  const ApiReply second = testing::export_pdf(ws, 1, {{"version_id", frozen}});
  ASSERT_EQ(second.status, 201) << second.body;
  ::close(held);
  for (const std::string& file : left)
    EXPECT_FALSE(std::filesystem::exists(exports / file)) << file;
  for (const std::string& file : kept) EXPECT_TRUE(std::filesystem::exists(exports / file)) << file;
  for (const Json* e : {&first, &second.body["export"]}) {
    EXPECT_TRUE(std::filesystem::exists((*e)["path"].get<std::string>())) << *e;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE kind = 'pack_pdf'"), 2);
}

TEST_F(ExportRoute, TheExportListsAndTheOneFile) {
  const int64_t frozen = testing::freeze_pack(ws, 1);
  EXPECT_EQ(ws.call("GET", testing::pack_path(1, "/exports")).body,
            Json::parse(R"({"exports":[]})"));
  Json made =
      testing::export_pdf(ws, 1, {{"version_id", frozen}, {"commercial", true}}).body["export"];
  const int64_t asset = made["asset_id"];

  ApiReply one = ws.call("GET", "/api/v1/exports/" + std::to_string(asset));
  ASSERT_EQ(one.status, 200);
  const Json& e = one.body["export"];
  EXPECT_EQ(e["kind"], "pack_pdf");
  EXPECT_EQ(e["mime"], "application/pdf");
  EXPECT_EQ(e["version_id"], frozen);
  EXPECT_EQ(e["version_label"], "v1");
  EXPECT_TRUE(e["packet_id"].is_null());
  EXPECT_TRUE(e["packet_no"].is_null());
  EXPECT_EQ(e["path"], made["path"]);
  EXPECT_EQ(e["bytes"], made["bytes"]);

  // The cover render is an asset but no exported file.
  EXPECT_EQ(answer(ws.call("GET", "/api/v1/exports/1")), "404 no PDF export asset 1");
  EXPECT_EQ(answer(ws.call("GET", "/api/v1/exports/abc")), "400 invalid id: abc");
  EXPECT_EQ(answer(ws.call("GET", testing::pack_path(9, "/exports"))),
            "404 tech pack not found: id 9");

  // A quotation-packet PDF whose packet is gone still answers, without its number.
  db().exec(
      "INSERT INTO assets (id, kind, owner_type, owner_id, path, original_name, mime) VALUES "
      "(70, 'rfq_pdf', 'rfq_packet', 44, 'exports/p.pdf', 'p.pdf', 'application/pdf')");
  const Json rfq = ws.call("GET", "/api/v1/exports/70").body["export"];
  EXPECT_EQ(rfq["kind"], "rfq_pdf");
  EXPECT_EQ(rfq["packet_id"], 44);
  EXPECT_TRUE(rfq["packet_no"].is_null());
  EXPECT_TRUE(rfq["version_id"].is_null());

  // A summary that does not read leaves its asset with the defaults.
  db().exec(
      "UPDATE tech_pack_revisions SET field_summary_json = '{not json' WHERE event_type = "
      "'exported'");
  const Json listed = ws.call("GET", testing::pack_path(1, "/exports")).body["exports"][0];
  EXPECT_EQ(listed["commercial"], false);
  EXPECT_EQ(listed["watermarked"], true);
  EXPECT_TRUE(listed["fingerprint"].is_null());
}

// A style code far longer than a file name may be (accepted when the style
// was made) exports through both routes: the code is cut, the version label,
// the mode word and the fingerprint stay, and the name keeps within bounds.
TEST_F(ExportRoute, AThreeHundredCharacterStyleCodeExports) {
  const std::string code = "LONG-" + std::string(295, 'x');
  db().execute("UPDATE styles SET code = ?1 WHERE id = (SELECT style_id FROM tech_packs)", code);
  const int64_t frozen = testing::freeze_pack(ws, 1);
  const std::vector<std::pair<std::string, Json>> routes = {
      {"/exports/pdf", Json{{"version_id", frozen}}}, {"/download", Json::object()}};
  for (const auto& [route, body] : routes) {
    SCOPED_TRACE(route);
    ApiReply reply = ws.call("POST", testing::pack_path(1, route), body);
    ASSERT_EQ(reply.status, 201) << reply.body.dump();
    const Json& stored = reply.body["export"];
    const std::string name = stored["file_name"];
    const std::string tail =
        "-watermarked-" + stored["fingerprint"].get<std::string>().substr(0, 8);
    EXPECT_EQ(name.size(), kMaxFileStemBytes + 4) << name;
    EXPECT_EQ(name, code.substr(0, kMaxFileStemBytes - tail.size()) + tail + ".pdf");
    const std::filesystem::path file = stored["path"].get<std::string>();
    EXPECT_EQ(file, ws.dir() / "exports" / name);
    EXPECT_EQ(sha256_hex(pdf::test::read_file(file)), stored["sha256"]);
    EXPECT_EQ(pdf::test::run_tool("qpdf --check " + pdf::test::quoted(file)).status, 0);
  }
}

// A link planted in place of the exports folder is the user's to mend: the
// refusal names it (400), and nothing is written where it points.
TEST_F(ExportRoute, AnExportsFolderPlantedAsALinkIsRefusedByName) {
  const int64_t frozen = testing::freeze_pack(ws, 1);
  testing::TempDir outside;
  std::filesystem::create_directory_symlink(outside.path(), ws.dir() / "exports");
  ApiReply reply = testing::export_pdf(ws, 1, {{"version_id", frozen}});
  EXPECT_EQ(reply.status, 400) << reply.body.dump();
  EXPECT_EQ(testing::error_code(reply), "validation");
  EXPECT_EQ(testing::error_message(reply),
            "cannot write into " + (ws.dir() / "exports").string() +
                ": it is a link to another place, not a folder of the workspace — replace the "
                "link with a folder");
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE kind = 'pack_pdf'"), 0);
}

TEST(ExportFileNames, PartsAreCleanedAndTheModeWordKept) {
  struct Case {
    const char* style;
    const char* second;
    exports::ExportMode mode;
    const char* name;
  } cases[] = {
      {"TS-24/01", "v3", exports::ExportMode::Commercial, "TS-24-01-v3-commercial-3fa9c2d4.pdf"},
      {"***", "v1", exports::ExportMode::Watermarked, "pack-v1-watermarked-3fa9c2d4.pdf"},
      {"\u00c9t\u00e9 24", "-v.2_a-", exports::ExportMode::Commercial,
       "t--24-v.2_a-commercial-3fa9c2d4.pdf"},
      {"", "", exports::ExportMode::Watermarked, "pack-pack-watermarked-3fa9c2d4.pdf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exports::export_file_name(c.style, c.second, c.mode, "3fa9c2d41b07"), c.name)
        << c.style;
  }
  EXPECT_EQ(exports::export_fingerprint("LMR-1", "ab", "2026-03-07T09:30:00Z"),
            sha256_hex("LMR-1|ab|2026-03-07T09:30:00Z").substr(0, 12));
}

}  // namespace
}  // namespace loomaris
