// The pack view and the garment class it names: the view's members, the two
// read routes that answer it, and the keyword table of the class.
#include <gtest/gtest.h>

#include "flats/flat_sketch.hpp"
#include "json/strict_reader.hpp"
#include "lab/garment_class.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/pack_builder.hpp"
#include "lab/pack_view.hpp"
#include "lab/packs.hpp"
#include "lab/working_version.hpp"
#include "support/replies.hpp"

namespace loomaris {
namespace {

// The order of the keywords decides mixed text: "polo dress" is polo, "Hooded jacket" hoodie and
// "Jeans jacket" blazer. "Dress shirt" is a shirt because the words stand together with a space
// between them, while "dress-shirt" and "shirt dress" come out as dress. Text that matches nothing
// becomes tshirt, so moving a keyword can change the mixed cases here.
TEST(GarmentClass, TheKeywordTableInItsOrder) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "tshirt"},
      {"Tee", "tshirt"},  // the t-shirt words count only once "shirt" occurs
      {"Polo shirt", "polo"},
      {"polo dress", "polo"},
      {"Hooded jacket", "hoodie"},
      {"Jeans jacket", "blazer"},
      {"Dress shirt", "shirt"},
      {"dress-shirt", "dress"},
      {"shirt dress", "dress"},
      {"T-Shirt", "tshirt"},
      {"shirt tee", "tshirt"},
      {"Sweatshirt", "tshirt"},
      {"Oxford shirt", "shirt"},
      {"EID KURTA", "panjabi"},
      {"Raincoat", "blazer"},
      {"Leggings", "trousers"},
      {"chino", "trousers"},
      {"Jogger", "trousers"},
      {"Bermuda", "shorts"},
      {"Frock", "dress"},
      {"Maxi skirt", "skirt"},
      {"ÉTÉ PANJABI", "panjabi"},
      {"KURTÁ", "tshirt"},  // only ASCII letters fold
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(lab::garment_class_from_text(text), expected) << text;
  }
}

TEST(GarmentClass, AStyleIsReadWithItsCategory) {
  testing::TestWorkspace ws;
  auto& db = ws.core().db;
  db.exec(
      "INSERT INTO seasons (id, name) VALUES (1, 'S'); INSERT INTO categories (id, name) VALUES "
      "(1, 'shirts'); INSERT INTO styles (id, season_id, code, name, category_id) VALUES (1, 1, "
      "'A', 'Party dress', 1), (2, 1, 'B', 'Party dress', NULL)");
  // With the category appended, style 1 reads "Party dress shirts", which contains the phrase
  // "dress shirt"; style 2 has no category and stays a dress. An id without a style is not an
  // error and gets the default.
  EXPECT_EQ(lab::garment_class_for_style(db, 1), "shirt");  // "dress shirts"
  EXPECT_EQ(lab::garment_class_for_style(db, 2), "dress");
  EXPECT_EQ(lab::garment_class_for_style(db, 99), "tshirt");
  // A category row that is gone leaves the name alone.
  db.exec("PRAGMA foreign_keys = OFF; DELETE FROM categories; PRAGMA foreign_keys = ON");
  // Foreign keys are off just for the delete, which leaves style 1 pointing at a category that no
  // longer exists. The class then comes from "Party dress" alone.
  EXPECT_EQ(lab::garment_class_for_style(db, 1), "dress");
}

class PackView : public ::testing::Test {
 protected:
  db::Connection& db() { return ws.core().db; }
  std::string path(int64_t pack) { return "/api/v1/tech-packs/" + std::to_string(pack); }
  testing::TestWorkspace ws;
};

TEST_F(PackView, HoldsThePackItsVersionEverySectionAndItsReport) {
  int64_t pack = testing::insert_pack(db());
  int64_t version = lab::create_first_working_version(db(), pack);
  testing::fill_version(db(), pack, version);
  auto reply = ws.call("GET", path(pack));
  ASSERT_EQ(reply.status, 200);
  const Json& view = reply.body;
  EXPECT_EQ(view.size(), 34u);
  EXPECT_EQ(view["id"], pack);
  EXPECT_EQ(view["current_version_id"], version);
  EXPECT_EQ(view["size_set"], json::parse_strict(R"(["XS","S","M"])"));
  EXPECT_EQ(view["version"]["id"], version);
  EXPECT_FALSE(view["version"].contains("is_working"));
  EXPECT_EQ(view["style"]["name"], "Panjabi");
  EXPECT_EQ(view["garment_class"], "panjabi");
  EXPECT_EQ(view["flat_geometry"],
            flats::flat_sketch_to_json(flats::lookup_flat_sketch("panjabi")));
  // Without this check the comparison above would also pass if the lookup gave an empty sketch on
  // both sides.
  EXPECT_EQ(view["flat_geometry"]["front"]["outline"].empty(), false);
  // fill_version put two rows into each of these sections, so a list the view leaves out or leaves
  // empty fails under its own name.
  for (const char* list : {"colourways", "construction", "callouts", "artwork", "qc_checkpoints",
                           "lab_tests", "schedule", "assets", "poms", "bom"}) {
    EXPECT_EQ(view[list].size(), 2u) << list;
  }
  EXPECT_EQ(view["approvals"], Json::array());
  EXPECT_EQ(view["details"]["care_text_en"], "Wash cold");
  EXPECT_EQ(view["validation"],
            json::parse_strict(R"({"blockers":[],"ready":true,"warnings":[]})"));
  // The same pack through its style.
  EXPECT_EQ(ws.call("GET", "/api/v1/styles/1/tech-pack").body, view);
}

TEST_F(PackView, TheFirstViewMakesTheWorkingVersionAndAFailureKeepsNone) {
  int64_t pack = testing::insert_pack(db());
  // This read also writes: the pack has no version yet, so the GET creates v1 before it can show
  // it.
  auto reply = ws.call("GET", path(pack));
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body["version"]["version_label"], "v1");
  EXPECT_EQ(reply.body["validation"]["ready"], true);
  EXPECT_EQ(db().query_int64("SELECT COUNT(*) FROM tech_pack_versions"), 1);

  // A view that fails after making the version keeps nothing it wrote.
  int64_t other = testing::insert_pack(db());
  db().execute("UPDATE tech_packs SET measurement_unit = 'cm' WHERE id = ?1", other);
  // The trigger places the failure after the version row is written: it adds a details row whose
  // key features are not valid JSON, so the request breaks with a new version already inserted and
  // there is something to roll back.
  db().exec(
      "CREATE TRIGGER bad_detail AFTER INSERT ON tech_pack_versions BEGIN INSERT INTO "
      "tech_pack_version_details (version_id, key_features_json) VALUES (new.id, 'oops'); END");
  auto failed = ws.call("GET", path(other));
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(
      db().query_int64("SELECT COUNT(*) FROM tech_pack_versions WHERE tech_pack_id = ?1", other),
      0);
  // The pointer must be undone together with the row, or the pack would name a version that is
  // gone.
  EXPECT_TRUE(lab::require_tech_pack(db(), other).current_version_id == std::nullopt);
}

TEST_F(PackView, MissingPacksAndStyles) {
  testing::insert_pack(db());
  db().exec("INSERT INTO styles (id, season_id, code, name) VALUES (7, 1, 'X', 'x')");
  // Ids that are not numbers get 400 rather than 404. Style 7 exists without a pack and style 99
  // does not exist at all, yet both get the same kind of 404.
  const std::pair<const char*, const char*> cases[] = {
      {"/api/v1/tech-packs/404", "404 tech pack not found: id 404"},
      {"/api/v1/tech-packs/x1", "400 invalid id: x1"},
      {"/api/v1/styles/7/tech-pack", "404 style 7 has no tech pack"},
      {"/api/v1/styles/99/tech-pack", "404 style 99 has no tech pack"},
      {"/api/v1/styles/-/tech-pack", "400 invalid id: -"},
  };
  for (const auto& [p, expected] : cases) {
    auto reply = ws.call("GET", p);
    EXPECT_EQ(std::to_string(reply.status) + " " + testing::error_message(reply), expected);
  }
}

}  // namespace
}  // namespace loomaris
