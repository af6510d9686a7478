// No value prints under a unit it is not in: a POM measured in another unit
// than the pack's is marked with its unit in the exported PDF and warned about
// by the export check, and every weight prints with its unit (the care form's
// "kg" where the pack stores none). Read back with pdftotext.
#include <gtest/gtest.h>

#include "exports/export_fixture.hpp"
#include "exports/readiness.hpp"
#include "json/strict_reader.hpp"

namespace loomaris {
namespace {

using testing::pack_path;
using testing::pdf_text;

// A workspace with one t-shirt style and its pack on S, M, L.
struct Bench {
  Bench() {
    ws.core().db.exec(
        "INSERT INTO seasons (id, name) VALUES (1, 'Eid'); INSERT INTO styles (id, season_id, "
        "code, name) VALUES (1, 1, 'TS-1', 'Crew tee')");
    ApiReply reply = ws.call("POST", "/api/v1/styles/1/tech-pack",
                             Json{{"size_set", {"S", "M", "L"}}, {"base_size", "M"}});
    EXPECT_EQ(reply.status, 201) << reply.body.dump();
    pack = reply.body["id"].get<int64_t>();
  }

  // Freezes the working version and answers its PDF's text and the export
  // check of its snapshot.
  std::pair<std::string, lab::ValidationReport> exported() {
    const int64_t version = testing::freeze_pack(ws, pack);
    ApiReply reply = testing::export_pdf(ws, pack, {{"version_id", version}, {"commercial", true}});
    EXPECT_EQ(reply.status, 201) << reply.body.dump();
    Json snapshot = json::parse_strict(
        ws.core()
            .db
            .query_opt_text("SELECT snapshot_json FROM tech_pack_versions WHERE id = ?1", version)
            .value_or(""));
    return {pdf_text(reply.body["export"]["path"].get<std::string>()),
            exports::check_export_readiness(snapshot, true, ws.dir())};
  }

  testing::TestWorkspace ws;
  int64_t pack = 0;
};

std::vector<std::string> codes(const std::vector<lab::ValidationIssue>& issues) {
  std::vector<std::string> out;
  for (const auto& issue : issues) out.push_back(issue.code);
  return out;
}

TEST(UnitsAndWeights, ARowInAnotherUnitIsMarkedWithItsUnit) {
  Bench bench;
  auto& db = bench.ws.core().db;
  // The pack in cm; Chest in inches, Body length without a unit of its own.
  db.exec(
      "UPDATE tech_packs SET measurement_unit = 'cm'; UPDATE tech_pack_poms SET unit = 'cm', "
      "tolerance_unit = 'cm'; UPDATE tech_pack_poms SET unit = 'in' WHERE name = 'Chest'; "
      "UPDATE tech_pack_poms SET unit = '' WHERE name = 'Body length'");
  auto [text, report] = bench.exported();
  EXPECT_NE(text.find("All measurements in cm unless marked |"), std::string::npos) << text;
  EXPECT_NE(text.find("19.5 in"), std::string::npos) << text;  // Chest at S
  EXPECT_NE(text.find("20.5 in"), std::string::npos) << text;
  std::vector<lab::ValidationIssue> differing;
  for (const auto& issue : report.warnings) {
    if (issue.code == "pom_unit_differs") differing.push_back(issue);
  }
  ASSERT_EQ(differing.size(), 1u);  // a row without a unit is in the pack's
  EXPECT_NE(differing[0].message.find("(Chest) is measured in in, but the pack's measurements "
                                      "are in cm"),
            std::string::npos)
      << differing[0].message;

  // All rows in the pack's unit: nothing marked, nothing warned.
  db.exec("UPDATE tech_pack_poms SET unit = 'cm'");
  auto [plain, clean] = bench.exported();
  EXPECT_NE(plain.find("All measurements in cm |"), std::string::npos) << plain;
  for (const auto& code : codes(clean.warnings)) EXPECT_NE(code, "pom_unit_differs");
}

TEST(UnitsAndWeights, EveryWeightPrintsWithItsUnit) {
  const struct {
    Json details;
    const char* printed;
  } cases[] = {
      {{{"net_weight_value", 0.25}, {"gross_weight_value", 0.3}, {"weight_unit", nullptr}},
       "N.W. 0.25 / G.W. 0.3 kg"},
      {{{"net_weight_value", 250}, {"gross_weight_value", 300}, {"weight_unit", "g"}},
       "N.W. 250 / G.W. 300 g"},
      {{{"net_weight_value", 0.6}, {"gross_weight_value", nullptr}, {"weight_unit", "lb"}},
       "N.W. 0.6 lb"},
      {{{"net_weight_value", nullptr}, {"gross_weight_value", 0.3}, {"weight_unit", " "}},
       "G.W. 0.3 kg"},
  };
  Bench bench;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    ApiReply saved = bench.ws.call("PUT", pack_path(bench.pack, "/details"), c.details);
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    auto [text, report] = bench.exported();
    EXPECT_NE(text.find(c.printed), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace loomaris
