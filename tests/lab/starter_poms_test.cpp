// Starter points of measure: graded values for the five starter sizes, half
// and construction measures read from the texts, the fit to a pack's own size
// set and the values of a lone stored chest measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "lab/starter/poms.hpp"
#include "lab/starter_support.hpp"

namespace loomaris {
namespace {

using namespace lab::starter;
using Values = std::map<std::string, double>;

const lab::PomInput& named(const std::vector<lab::PomInput>& poms, const std::string& name) {
  auto it = std::find_if(poms.begin(), poms.end(), [&](const auto& p) { return p.name == name; });
  if (it == poms.end()) throw std::runtime_error("no POM named " + name);
  return *it;
}

Values values_of(const lab::PomInput& pom) {
  Values out;
  for (const auto& [label, v] : pom.values) {
    EXPECT_FALSE(v.display_value) << label;
    out[label] = v.value;
  }
  return out;
}

lab::Pom stored_pom(std::string name, Values values) {
  lab::Pom p;
  p.id = 41;
  p.code = "X";
  p.name = std::move(name);
  p.values = std::move(values);
  p.display_values = {{"M", "21 1/2"}};
  return p;
}

TEST(StarterPoms, TshirtRowsAreGradedAroundTheBaseSize) {
  auto poms = build_default_poms("tshirt");
  ASSERT_EQ(poms.size(), 10u);
  for (size_t i = 0; i < poms.size(); ++i) {
    const auto& p = poms[i];
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.code, std::string(1, static_cast<char>('A' + i)));
    EXPECT_EQ(p.sort_order, static_cast<int64_t>(i));
    EXPECT_EQ(p.unit, "in");
    EXPECT_EQ(p.base_size, "M");
    EXPECT_EQ(p.tolerance_unit, "in");
    EXPECT_TRUE(p.graded);
    EXPECT_FALSE(p.grade_rule);
    EXPECT_EQ(p.measurement_condition, "flat, relaxed, before wash");
    EXPECT_EQ(p.diagram_view, "front");
    EXPECT_FALSE(p.diagram_x || p.diagram_y || p.diagram_x2 || p.diagram_y2);
    EXPECT_FALSE(p.diagram_label_side);
  }
  const auto& chest = named(poms, "Chest");
  EXPECT_EQ(values_of(chest),
            (Values{{"S", 19.5}, {"M", 20.5}, {"L", 21.5}, {"XL", 22.5}, {"XXL", 23.5}}));
  EXPECT_EQ(chest.tolerance_value, 0.5);
  EXPECT_EQ(chest.grade_value, 1);
  EXPECT_EQ(values_of(named(poms, "Shoulder across")),
            (Values{{"S", 16.875}, {"M", 17.5}, {"L", 18.125}, {"XL", 18.75}, {"XXL", 19.375}}));
  EXPECT_EQ(values_of(named(poms, "Sleeve length")),
            (Values{{"S", 8.125}, {"M", 8.5}, {"L", 8.875}, {"XL", 9.25}, {"XXL", 9.625}}));
  EXPECT_EQ(values_of(named(poms, "Rib height")),
            (Values{{"S", 0.75}, {"M", 0.75}, {"L", 0.75}, {"XL", 0.75}, {"XXL", 0.75}}));
}

// Half measures by the method's "1/2"; construction measures by "width" or
// "height" in the name, in any letter case.
TEST(StarterPoms, HalfAndConstructionMeasures) {
  struct Case {
    const char* garment_class;
    const char* name;
    bool half_measure;
    const char* pom_kind;
  } cases[] = {
      {"tshirt", "Chest", true, "garment"},
      {"tshirt", "Rib height", false, "construction"},
      {"tshirt", "Neck opening", true, "garment"},  // "1/2 neck width": the method does not count
      {"tshirt", "Body length", false, "garment"},
      {"blazer", "Lapel width", false, "construction"},
      {"hoodie", "Hood height", false, "construction"},
      {"hoodie", "Pocket width", false, "construction"},
      {"panjabi", "Collar width", false, "construction"},
      {"skirt", "Hem opening", true, "garment"},
      {"dress", "Bust", true, "garment"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.garment_class) + " " + c.name);
    auto poms = build_default_poms(c.garment_class);
    const auto& p = named(poms, c.name);
    EXPECT_EQ(p.half_measure, c.half_measure);
    EXPECT_EQ(p.pom_kind, c.pom_kind);
  }
}

TEST(StarterPoms, ClassesShareTables) {
  auto names = [](std::string_view garment_class) {
    std::vector<std::string> out;
    for (const auto& p : build_default_poms(garment_class)) out.push_back(p.name);
    return out;
  };
  EXPECT_EQ(names("polo"), names("shirt"));
  EXPECT_EQ(names("polo")[8], "Collar length");
  EXPECT_EQ(names("polo")[9], "Yoke depth");
  EXPECT_EQ(names("saree"), names("tshirt"));
  EXPECT_EQ(names("Shirt"), names("tshirt"));  // class words are exact
  EXPECT_EQ(names("panjabi").back(), "Side slit length");
}

TEST(StarterPoms, FitToThePackSizeSet) {
  struct Case {
    PackMeasures pack;
    Values chest;
    const char* base;
  } cases[] = {
      {{}, {{"S", 19.5}, {"M", 20.5}, {"L", 21.5}, {"XL", 22.5}, {"XXL", 23.5}}, "M"},
      {{{"S", "M", "L"}}, {{"S", 19.5}, {"M", 20.5}, {"L", 21.5}}, "M"},
      // No starter size left: graded from the middle size, which takes the base value.
      {{{"28", "30", "32"}}, {{"28", 19.5}, {"30", 20.5}, {"32", 21.5}}, "30"},
      {{{"30", "32", "34", "36"}}, {{"30", 18.5}, {"32", 19.5}, {"34", 20.5}, {"36", 21.5}}, "34"},
      // ... or from the pack's base size when the set holds it.
      {{{"38", "40", "42"}, "42"}, {{"38", 18.5}, {"40", 19.5}, {"42", 20.5}}, "42"},
      {{{"38", "40", "42"}, "M"}, {{"38", 19.5}, {"40", 20.5}, {"42", 21.5}}, "40"},
      // Some of the starter sizes: graded on the set from a base in it, so no
      // size lacks a value and none is off its grade by its place in the set.
      {{{"M", "28"}}, {{"M", 20.5}, {"28", 21.5}}, "M"},
      {{{"L", "XL", "XXL"}}, {{"L", 21.5}, {"XL", 22.5}, {"XXL", 23.5}}, "XL"},
      {{{"L", "XL", "XXL"}, "L"}, {{"L", 21.5}, {"XL", 22.5}, {"XXL", 23.5}}, "L"},
      {{{"S", "L", "XXL"}, "M"}, {{"S", 20.5}, {"L", 21.5}, {"XXL", 22.5}}, "L"},
      // Labels compare byte for byte.
      {{{"m", "xl"}}, {{"m", 19.5}, {"xl", 20.5}}, "xl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - &cases[0]));
    auto poms = starter_poms("tshirt", c.pack, {});
    EXPECT_EQ(values_of(named(poms, "Chest")), c.chest);
    EXPECT_EQ(named(poms, "Chest").base_size, c.base);
    // A measure that does not grade holds one value at every size.
    const Values rib = values_of(named(poms, "Rib height"));
    EXPECT_EQ(rib.size(), c.chest.size());
    for (const auto& [label, value] : rib) EXPECT_EQ(value, 0.75) << label;
  }
}

// In centimetres the table's base, grade and tolerance are converted and
// rounded to the millimetre, and the values graded from them; a unit the
// tables cannot be given in keeps inches, and says so.
TEST(StarterPoms, TheStarterSpeaksThePacksUnit) {
  auto cm = build_default_poms("tshirt", "cm");
  const auto& chest = named(cm, "Chest");
  EXPECT_EQ(chest.unit, "cm");
  EXPECT_EQ(chest.tolerance_unit, "cm");
  EXPECT_EQ(chest.tolerance_value, 1.3);
  EXPECT_EQ(chest.grade_value, 2.5);
  EXPECT_EQ(values_of(chest),
            (Values{{"S", 49.6}, {"M", 52.1}, {"L", 54.6}, {"XL", 57.1}, {"XXL", 59.6}}));
  EXPECT_EQ(values_of(named(cm, "Neck depth front")).at("XXL"), 8.5);  // 7.6 + 3 x 0.3
  auto fitted = starter_poms("tshirt", {{"38", "40", "42"}, std::nullopt, "cm"}, {});
  EXPECT_EQ(values_of(named(fitted, "Chest")), (Values{{"38", 49.6}, {"40", 52.1}, {"42", 54.6}}));
  auto other = build_default_poms("tshirt", "mm");
  EXPECT_EQ(named(other, "Chest").unit, "in");
  EXPECT_EQ(values_of(named(other, "Chest")).at("M"), 20.5);
}

TEST(StarterPoms, LoneStoredChestKeepsItsValues) {
  const Values built{{"S", 19.5}, {"M", 20.5}, {"L", 21.5}, {"XL", 22.5}, {"XXL", 23.5}};
  struct Case {
    const char* what;
    std::vector<lab::Pom> stored;
    Values chest;
  } cases[] = {
      {"capitals",
       {stored_pom("CHEST", {{"M", 21}, {"L", 22}})},
       {{"S", 19.5}, {"M", 21}, {"L", 22}, {"XL", 22.5}, {"XXL", 23.5}}},
      {"a size the starter lacks is added",
       {stored_pom("chest", {{"3XL", 25}})},
       {{"S", 19.5}, {"M", 20.5}, {"L", 21.5}, {"XL", 22.5}, {"XXL", 23.5}, {"3XL", 25}}},
      {"another name", {stored_pom("Waist", {{"M", 30}})}, built},
      {"surrounding space", {stored_pom(" chest", {{"M", 30}})}, built},
      {"not alone", {stored_pom("Chest", {{"M", 30}}), stored_pom("Waist", {{"M", 30}})}, built},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto poms = starter_poms("tshirt", {}, c.stored);
    ASSERT_EQ(poms.size(), 10u);
    EXPECT_EQ(values_of(named(poms, "Chest")), c.chest);
    EXPECT_EQ(values_of(named(poms, "Bottom opening")).at("M"), 20);
  }
}

// The merge follows the fit, so a stored size outside the pack's size set
// reaches the POM writer, which refuses it.
TEST(StarterPoms, MergeFollowsTheFit) {
  auto poms = starter_poms("tshirt", {{"28", "30"}}, {stored_pom("Chest", {{"M", 21}})});
  EXPECT_EQ(values_of(named(poms, "Chest")), (Values{{"28", 19.5}, {"30", 20.5}, {"M", 21}}));
}

TEST(StarterPoms, FindChest) {
  std::vector<lab::Pom> stored{stored_pom("Waist", {}), stored_pom("cHeSt", {}),
                               stored_pom("Chest", {})};
  ASSERT_NE(find_chest_pom(stored), nullptr);
  EXPECT_EQ(find_chest_pom(stored)->name, "cHeSt");
  EXPECT_EQ(find_chest_pom({stored_pom("Chest width", {})}), nullptr);
  auto dress = build_default_poms("dress");
  EXPECT_EQ(find_chest_pom_input(dress), nullptr);  // a dress measures the bust
}

// The ten class words, the only ones a style's text can give.
const char* kClasses[] = {"tshirt", "polo",   "shirt",  "dress",   "skirt",
                          "hoodie", "shorts", "blazer", "panjabi", "trousers"};

const lab::starter::PomDiagramPlacement* placement_of(
    const std::vector<lab::starter::PomDiagramPlacement>& placements,
    const std::vector<lab::Pom>& poms, const std::string& name) {
  for (const auto& p : placements) {
    for (const auto& pom : poms) {
      if (pom.id == p.pom_id && pom.name == name) return &p;
    }
  }
  return nullptr;
}
// The pointer points into `placements`: a temporary list would leave it dangling.
const lab::starter::PomDiagramPlacement* placement_of(
    std::vector<lab::starter::PomDiagramPlacement>&& placements, const std::vector<lab::Pom>& poms,
    const std::string& name) = delete;

TEST(StarterPomDiagram, EveryStarterPomFindsAnAnchor) {
  for (const char* garment_class : kClasses) {
    SCOPED_TRACE(garment_class);
    auto poms = testing::stored_starter_poms(garment_class);
    auto placements = pom_diagram_placements(garment_class, poms);
    ASSERT_EQ(placements.size(), poms.size());
    for (size_t i = 0; i < poms.size(); ++i) EXPECT_EQ(placements[i].pom_id, poms[i].id);
  }
}

TEST(StarterPomDiagram, AnchorsOfTheClass) {
  auto poms = testing::stored_starter_poms("tshirt");
  auto placements = pom_diagram_placements("tshirt", poms);
  const auto* chest = placement_of(placements, poms, "Chest");
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->anchor.view, "front");
  EXPECT_EQ(chest->anchor.label_side, "right");
  EXPECT_EQ(chest->anchor.x, 0.375);
  EXPECT_EQ(chest->anchor.y, 0.421875);
  EXPECT_EQ(chest->anchor.x2, 0.625);
  EXPECT_EQ(chest->anchor.y2, 0.421875);
  const auto* depth = placement_of(placements, poms, "Neck depth front");
  ASSERT_NE(depth, nullptr);  // the class's "neck depth", not a default
  EXPECT_EQ(depth->anchor.x, 0.5);
  EXPECT_EQ(depth->anchor.y, 0.23046875);
  EXPECT_EQ(depth->anchor.y2, 0.2734375);

  // Back-view anchors take the POM to the back view.
  struct Case {
    const char* garment_class;
    const char* name;
  } back[] = {{"shirt", "Yoke depth"},
              {"polo", "Yoke depth"},
              {"blazer", "Back vent length"},
              {"skirt", "Slit length"},
              {"trousers", "Back rise"}};
  for (const auto& c : back) {
    SCOPED_TRACE(c.name);
    auto class_poms = testing::stored_starter_poms(c.garment_class);
    auto class_placements = pom_diagram_placements(c.garment_class, class_poms);
    const auto* p = placement_of(class_placements, class_poms, c.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->anchor.view, "back");
  }
}

// Only a POM without both coordinates is placed, and only when its name
// finds an anchor.
TEST(StarterPomDiagram, WhichPomsArePlaced) {
  std::vector<lab::Pom> poms(5);
  for (size_t i = 0; i < poms.size(); ++i) {
    poms[i].id = static_cast<int64_t>(i + 1);
    poms[i].name = "Chest";
  }
  poms[0].diagram_x = 0.1;
  poms[0].diagram_y = 0.2;      // placed already: kept
  poms[1].diagram_x = 0.1;      // no y: placed again
  poms[2].diagram_y = 0.2;      // no x: placed again
  poms[3].name = "Front rise";  // no tshirt or default keyword
  auto placements = pom_diagram_placements("tshirt", poms);
  std::vector<int64_t> ids;
  for (const auto& p : placements) ids.push_back(p.pom_id);
  EXPECT_EQ(ids, (std::vector<int64_t>{2, 3, 5}));
  EXPECT_EQ(pom_diagram_placements("trousers", {poms[3]}).size(), 1u);
}

}  // namespace
}  // namespace loomaris
