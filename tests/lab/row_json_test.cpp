// Golden bytes of every row writer, on a fixture with one record of every
// field set and one with every optional null (tests/lab/golden/rows_fixture.sql).
// LOOMARIS_WRITE_GOLDEN=1 rewrites the golden files from what the writers write.
#include <gtest/gtest.h>

#include <cstdlib>

#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/packs.hpp"
#include "lab/row_json.hpp"
#include "lab/version_details.hpp"
#include "lab/version_rows.hpp"

namespace loomaris {
namespace {

using lab::TechPackVersion;
using testing::lab_golden;
using testing::written;

class RowJsonGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    db().exec(testing::read_file(testing::lab_golden_dir() / "rows_fixture.sql"));
  }
  db::Connection& db() { return ws.core().db; }
  testing::TestWorkspace ws;
};

struct GoldenCase {
  const char* file;
  size_t keys_per_object;  // every object of the output has exactly this many keys
  std::string (*write)(db::Connection&);
};

// What a writer writes of what its loader reads of one version.
template <auto Load, auto Write, int64_t Version>
std::string section(db::Connection& db) {
  return written([&](auto& out) { Write(out, Load(db, Version)); });
}

const GoldenCase kCases[] = {
    {"colourways.json", 14, section<lab::load_version_colourways, lab::colourways_to_json, 1>},
    {"poms.json", 23, section<lab::load_version_poms, lab::poms_to_json, 1>},
    {"bom_lines.json", 28, section<lab::load_version_bom_lines, lab::bom_lines_to_json, 1>},
    {"construction_ops.json", 15,
     section<lab::load_version_construction_ops, lab::construction_ops_to_json, 1>},
    {"callouts.json", 11, section<lab::load_version_callouts, lab::callouts_to_json, 1>},
    {"artwork_placements.json", 18,
     section<lab::load_version_artwork, lab::artwork_placements_to_json, 1>},
    {"qc_checkpoints.json", 5,
     section<lab::load_version_qc_checkpoints, lab::qc_checkpoints_to_json, 1>},
    {"lab_tests.json", 8, section<lab::load_version_lab_tests, lab::lab_tests_to_json, 1>},
    {"approvals.json", 8, section<lab::load_version_sign_offs, lab::sign_offs_to_json, 1>},
    {"sample_schedule.json", 9,
     section<lab::load_version_sample_schedule, lab::sample_schedule_to_json, 1>},
    {"pack_assets.json", 12, section<lab::load_version_asset_links, lab::pack_assets_to_json, 1>},
    {"version_details_full.json", 40,
     section<lab::load_version_details, lab::version_details_to_json, 1>},
    {"version_details_sparse.json", 40,
     section<lab::load_version_details, lab::version_details_to_json, 2>},
    {"tech_pack.json", 17,
     [](db::Connection& db) {
       return written([&](auto& out) { lab::tech_pack_to_json(out, *lab::load_tech_pack(db, 1)); });
     }},
    // The working version with nulls and a size set that does not parse, then
    // the frozen one with every field set.
    {"tech_pack_versions.json", 19,
     [](db::Connection& db) {
       return written([&](auto& out) {
         out.begin_array();
         for (const auto& v : lab::list_pack_versions(db, 1))
           lab::tech_pack_version_to_json(out, v);
         out.end_array();
       });
     }},
};

// The objects a writer wrote: the top value itself or the elements of its array.
std::vector<Json> objects_of(const Json& value) {
  if (value.is_object()) return {value};
  return value.get<std::vector<Json>>();
}

TEST_F(RowJsonGolden, EveryWriterWritesItsGoldenBytes) {
  const bool rewrite = std::getenv("LOOMARIS_WRITE_GOLDEN") != nullptr;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    std::string text = c.write(db());
    if (rewrite) {
      std::ofstream(testing::lab_golden_dir() / c.file, std::ios::binary) << text << "\n";
      continue;
    }
    EXPECT_EQ(text, lab_golden(c.file));
    // The same bytes as the tree writer makes of them: canonical order and forms.
    Json tree = json::parse_strict(text);
    EXPECT_EQ(json::to_compact(tree), text);
    auto objects = objects_of(tree);
    EXPECT_GE(objects.size(), 1u);
    for (const auto& object : objects) EXPECT_EQ(object.size(), c.keys_per_object);
  }
}

TEST_F(RowJsonGolden, ValueKindsFollowTheFieldNotTheStoredNumber) {
  Json bom = json::parse_strict(written(
      [&](auto& out) { lab::bom_lines_to_json(out, lab::load_version_bom_lines(db(), 1)); }));
  // REAL columns are floats even when whole; INTEGER and _minor columns integers.
  EXPECT_TRUE(bom[0]["gsm"].is_number_float());
  EXPECT_EQ(json::to_compact(bom[0]["gsm"]), "120.0");
  EXPECT_TRUE(bom[0]["wastage_pct"].is_number_float());
  EXPECT_TRUE(bom[0]["unit_cost_minor"].is_number_integer());
  EXPECT_EQ(bom[0]["line_total_minor"], 193);
  // An integer beyond a double's precision keeps every digit.
  EXPECT_EQ(bom[1]["unit_cost_minor"].get<int64_t>(), 9007199254740993);
  EXPECT_TRUE(bom[1]["line_total_minor"].is_null());
  EXPECT_EQ(json::to_compact(bom[1]["wastage_pct"]), "0.0");
}

TEST_F(RowJsonGolden, AVersionWithoutDetailsWritesNull) {
  EXPECT_EQ(written([&](auto& out) {
              lab::version_details_to_json(out, lab::load_version_details(db(), 99));
            }),
            "null");
}

TEST_F(RowJsonGolden, FlagsMarkTheWorkingAndTheFrozenVersion) {
  auto versions = lab::list_pack_versions(db(), 1);
  ASSERT_EQ(versions.size(), 2u);
  struct Case {
    std::optional<int64_t> pointer;
    size_t index;
    bool working;
    bool frozen;
  } cases[] = {{1, 0, true, false},
               {1, 1, false, true},
               {std::nullopt, 0, false, false},
               {2, 1, true, true}};
  for (const auto& c : cases) {
    Json v = json::parse_strict(written([&](auto& out) {
      lab::tech_pack_version_with_flags_to_json(out, versions[c.index], c.pointer);
    }));
    EXPECT_EQ(v["is_working"], c.working);
    EXPECT_EQ(v["is_frozen"], c.frozen);
    EXPECT_EQ(v.size(), 21u);
  }
}

}  // namespace
}  // namespace loomaris
