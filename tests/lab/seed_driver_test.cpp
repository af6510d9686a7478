// POST /styles/{id}/tech-pack through the request driver: a style of each
// garment class gets a pack stocked with that class's starter content, and
// the pack view answers it.
#include <gtest/gtest.h>

#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

// The counts text is compared twice, with the rows in the database and with the lists in the view,
// so both must be built in this order with single spaces.
struct ClassCase {
  const char* style_name;
  const char* category;  // SQL text: a quoted name or NULL
  const char* garment_class;
  // POMs, BOM lines, operations, checkpoints + lab tests, milestones, callouts.
  const char* counts;
};

// The class word sits in the style's name, or in its category's name alone.
constexpr ClassCase kClasses[] = {
    {"Basic Crew", "NULL", "tshirt", "10 9 7 16 7 7"},
    {"Pique Polo", "NULL", "polo", "10 9 7 16 7 6"},
    {"Oxford Shirt", "NULL", "shirt", "10 10 9 14 7 9"},
    {"Summer", "'Dress'", "dress", "9 9 7 14 7 5"},
    {"Pleated Skirt", "NULL", "skirt", "5 11 8 14 7 6"},
    {"Zip Hoodie", "NULL", "hoodie", "9 9 7 16 7 6"},
    {"Cargo", "'Shorts'", "shorts", "7 11 8 14 7 6"},
    {"Linen Blazer", "NULL", "blazer", "9 10 7 14 7 7"},
    {"Eid Panjabi", "NULL", "panjabi", "11 10 9 14 7 10"},
    {"Chino Trousers", "NULL", "trousers", "9 11 8 14 7 8"},
};

// Error output is folded into the result, so a statement that returns no rows gives an empty
// string exactly when it went through quietly. The sqlite3 command line tool has to be installed.
std::string sqlite(const testing::TempDir& dir, const std::string& sql) {
  return testing::run_command("sqlite3 " +
                              testing::shell_quote((dir.path() / "loomaris.db").string()) + " " +
                              testing::shell_quote(sql) + " 2>&1");
}

// The numbers follow the order of ClassCase::counts, with checkpoints and lab tests added
// together: a t-shirt's 4 and 12 give the 16 in "10 9 7 16 7 7".
std::string count_of(const Json& view) {
  return std::to_string(view["poms"].size()) + " " + std::to_string(view["bom"].size()) + " " +
         std::to_string(view["construction"].size()) + " " +
         std::to_string(view["qc_checkpoints"].size() + view["lab_tests"].size()) + " " +
         std::to_string(view["schedule"].size()) + " " + std::to_string(view["callouts"].size());
}

TEST(SeedDriver, EachGarmentClassGetsItsStarterPack) {
  testing::TempDir dir;
  // A run without requests comes first so that the database and its tables exist before the setup
  // inserts rows with sqlite3.
  testing::run_driver(dir.path(), "");
  std::string setup = "INSERT INTO seasons (id, name) VALUES (1, 'Eid');";
  std::string posts, views;
  int id = 0;
  for (const auto& c : kClasses) {
    ++id;
    const std::string n = std::to_string(id);
    // The condition drops the row when the category is NULL. For style 4 it reads 'Dress' IS NOT
    // NULL and adds category 4; for style 1 it adds nothing.
    setup += "INSERT INTO categories (id, name) SELECT " + n + ", " + c.category + " WHERE " +
             c.category + " IS NOT NULL;";
    // The category shares the style's number. Where none was added, the inner SELECT finds no row
    // and category_id becomes NULL.
    setup += "INSERT INTO styles (id, season_id, code, name, category_id) VALUES (" + n +
             ", 1, 'S" + n + "', '" + c.style_name +
             "', (SELECT id FROM categories WHERE id = " + n + "));";
    // The requests are one JSON object per line, and the replies are matched to them by position.
    posts += R"({"method":"POST","path":"/api/v1/styles/)" + n +
             R"(/tech-pack","body":{}})"
             "\n";
    views += R"({"method":"GET","path":"/api/v1/styles/)" + n +
             R"(/tech-pack"})"
             "\n";
  }
  ASSERT_EQ(sqlite(dir, setup), "");

  // Starting at -1 keeps a status that was never filled in from passing for success.
  int status = -1;
  auto created = testing::run_driver(dir.path(), posts, &status);
  ASSERT_EQ(status, 0);
  // This must stop the test on a mismatch, because the loop below indexes the replies by case.
  ASSERT_EQ(created.size(), std::size(kClasses));
  // What the creation itself wrote, before any view could top it up.
  const std::string stored = sqlite(
      dir,
      "SELECT (SELECT count(*) FROM tech_pack_poms WHERE version_id = v.id) || ' ' || (SELECT "
      "count(*) FROM tech_pack_bom_lines WHERE version_id = v.id) || ' ' || (SELECT count(*) FROM "
      "tech_pack_construction_ops WHERE version_id = v.id) || ' ' || ((SELECT count(*) FROM "
      "tech_pack_qc_checkpoints WHERE version_id = v.id) + (SELECT count(*) FROM "
      "tech_pack_lab_tests WHERE version_id = v.id)) || ' ' || (SELECT count(*) FROM "
      "tech_pack_sample_schedule WHERE version_id = v.id) || ' ' || (SELECT count(*) FROM "
      "tech_pack_callouts WHERE version_id = v.id) FROM tech_pack_versions v ORDER BY v.id");
  // The views get a run of their own after the stored counts are read, so rows added by a view
  // cannot hide a gap left by the creation.
  auto viewed = testing::run_driver(dir.path(), views, &status);
  ASSERT_EQ(viewed.size(), std::size(kClasses));

  std::string expected_stored;
  for (size_t i = 0; i < std::size(kClasses); ++i) {
    const ClassCase& c = kClasses[i];
    SCOPED_TRACE(c.garment_class);
    Json reply = json::parse_strict(created[i]);
    EXPECT_EQ(reply["status"], 201) << created[i];
    EXPECT_EQ(json::to_compact(reply["body"]["size_set"]), R"(["S","M","L","XL","XXL"])");
    EXPECT_EQ(reply["body"]["base_size"], "M");
    Json view = json::parse_strict(viewed[i]);
    ASSERT_EQ(view["status"], 200) << viewed[i];
    EXPECT_EQ(view["body"]["garment_class"], c.garment_class);
    EXPECT_EQ(count_of(view["body"]), c.counts);
    EXPECT_FALSE(view["body"]["details"].is_null());
    // sqlite3 prints one line per version, ordered by id. The packs were created in the order of
    // kClasses, so line i belongs to case i.
    expected_stored += std::string(c.counts) + "\n";
  }
  // The text is compared as a whole, so a missing or extra version fails here as well as a wrong
  // count.
  EXPECT_EQ(stored, expected_stored);
}

}  // namespace
}  // namespace loomaris
