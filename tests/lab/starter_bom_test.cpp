// Starter bill of materials: the main fabric by class or from the fabric facts
// of a design import, the trim group of the class, and the colour mode and
// wastage that every starter line takes from its group and unit.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "lab/starter/bom.hpp"
#include "text/unicode.hpp"

namespace loomaris {
namespace {

using namespace lab::starter;

// Garment classes that EveryClassMeetsTheWriterRules walks. A class missing from this array is not
// checked there, so a new class belongs here as well as in the tables of the other tests.
const char* kClasses[] = {"tshirt", "polo",   "shirt",   "dress",    "skirt", "hoodie",
                          "shorts", "blazer", "panjabi", "trousers", "saree"};

TEST(StarterBom, TshirtLines) {
  // The three empty arguments are the imported fabric name, GSM and composition. With none of them
  // given, B1 carries the class's own fabric facts.
  auto lines = build_default_bom("tshirt", {}, {}, {});
  // A fatal check, because the test goes on to index up to lines[8] and a shorter vector would be
  // read out of bounds.
  ASSERT_EQ(lines.size(), 9u);
  const auto& b1 = lines[0];
  EXPECT_EQ(b1.line_code, "B1");
  EXPECT_EQ(b1.group_name, "Main Fabric");
  EXPECT_EQ(b1.component, "Single jersey");
  EXPECT_EQ(b1.detail, "Main body fabric — confirm against approved swatch");
  EXPECT_EQ(b1.placement, "Body");
  EXPECT_EQ(b1.composition, "100% Cotton");
  EXPECT_EQ(b1.gsm, 160);
  EXPECT_EQ(b1.consumption_per_pc, 0.75);
  EXPECT_EQ(b1.unit, "m");
  EXPECT_EQ(b1.colour_mode, "per_colourway");
  EXPECT_EQ(b1.wastage_pct, 3);
  EXPECT_EQ(b1.fabric_construction, "Confirm construction / yarn count against approved swatch");
  EXPECT_EQ(b1.finish, "Confirm finish against approved swatch");
  EXPECT_EQ(b1.sort_order, 0);

  std::vector<std::string> modes;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Line codes count from 1 and sort orders from 0, so the entry at index 8 must be "B9" with
    // sort order 8.
    EXPECT_EQ(lines[i].line_code, "B" + std::to_string(i + 1));
    EXPECT_EQ(lines[i].sort_order, static_cast<int64_t>(i));
    // A missing mode becomes "none", so it shows up as a mismatch in the list comparison below
    // instead of being dereferenced while empty.
    modes.push_back(lines[i].colour_mode.value_or("none"));
  }
  EXPECT_EQ(modes, (std::vector<std::string>{"per_colourway", "per_colourway", "matched_to_body",
                                             "natural_clear", "natural_clear", "natural_clear",
                                             "natural_clear", "natural_clear", "natural_clear"}));
  const auto& carton = lines[8];
  EXPECT_EQ(carton.component, "Export carton");
  EXPECT_EQ(carton.unit, "carton");
  // 0.04 carton per piece means one carton for every 25 pieces.
  EXPECT_EQ(carton.consumption_per_pc, 0.04);
  // Cartons are packaging but not counted in pcs or set, so they take the 3 percent wastage,
  // unlike the labels.
  EXPECT_EQ(carton.wastage_pct, 3);
  EXPECT_EQ(lines[3].wastage_pct, 0);  // the main label, counted in pcs
}

// Fabric and trim group are chosen separately: dress has its own georgette yet shares the "Rib
// knit" trim start with tshirt, while skirt and trousers share the zipper trims but differ in
// composition and GSM. The saree row expects the same values as tshirt throughout.
TEST(StarterBom, MainFabricAndTrimGroupByClass) {
  struct Case {
    const char* garment_class;
    const char* fabric;
    const char* composition;
    double gsm;
    double consumption;
    size_t lines;
    const char* b2;  // the first line of the trim group
  } cases[] = {
      {"tshirt", "Single jersey", "100% Cotton", 160, 0.75, 9, "Rib knit"},
      {"polo", "Pique knit", "100% Cotton", 200, 0.85, 9, "Rib knit"},
      {"shirt", "Cotton poplin", "100% Cotton", 120, 1.7, 10, "Buttons"},
      {"panjabi", "Cotton poplin", "100% Cotton", 120, 2.6, 10, "Buttons"},
      {"dress", "Viscose georgette", "100% Viscose", 110, 2.4, 9, "Rib knit"},
      {"skirt", "Cotton twill", "100% Cotton", 220, 1.1, 11, "Zipper"},
      {"shorts", "Cotton twill", "98% Cotton 2% Elastane", 240, 1.35, 11, "Zipper"},
      {"trousers", "Cotton twill", "98% Cotton 2% Elastane", 240, 1.35, 11, "Zipper"},
      {"hoodie", "Brushed fleece", "80% Cotton 20% Polyester", 300, 1.1, 9, "Rib knit"},
      {"blazer", "Suiting", "65% Polyester 35% Viscose", 260, 2.2, 10, "Buttons"},
      {"saree", "Single jersey", "100% Cotton", 160, 0.75, 9, "Rib knit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.garment_class);
    auto lines = build_default_bom(c.garment_class, {}, {}, {});
    // Returns from the whole test on a wrong count, so later classes are not tried; without it
    // lines[1] and back() could touch an empty vector.
    ASSERT_EQ(lines.size(), c.lines);
    EXPECT_EQ(lines[0].component, c.fabric);
    EXPECT_EQ(lines[0].composition, c.composition);
    EXPECT_EQ(lines[0].gsm, c.gsm);
    EXPECT_EQ(lines[0].consumption_per_pc, c.consumption);
    EXPECT_EQ(lines[1].component, c.b2);
    // The trim group changes the number of lines, 9 to 11, but the carton must stay last whatever
    // the count.
    EXPECT_EQ(lines.back().component, "Export carton");
  }
}

TEST(StarterBom, BottomsAndTailoredTrims) {
  auto trousers = build_default_bom("trousers", {}, {}, {});
  EXPECT_EQ(trousers[1].colour_mode, "matched_to_body");  // zipper
  // The zipper takes no wastage, while the pocket fabric two lines further on takes 3 percent,
  // although both belong to the same trim group.
  EXPECT_EQ(trousers[1].wastage_pct, 0);
  EXPECT_EQ(trousers[2].component, "Button + rivets");
  EXPECT_EQ(trousers[2].consumption_per_pc, 3);
  EXPECT_EQ(trousers[2].wastage_pct, 0);
  EXPECT_EQ(trousers[3].component, "Pocket fabric");
  EXPECT_EQ(trousers[3].wastage_pct, 3);
  EXPECT_EQ(trousers.back().line_code, "B11");

  auto blazer = build_default_bom("blazer", {}, {}, {});
  // Blazer and shirt both start their trims with "Buttons", so the detail and the count of 8 pin
  // what the table by class leaves open.
  EXPECT_EQ(blazer[1].detail, "Matching buttons, 18L");
  EXPECT_EQ(blazer[1].consumption_per_pc, 8);
  EXPECT_EQ(blazer[1].unit, "pcs");
  EXPECT_EQ(blazer[2].component, "Interlining");
  EXPECT_EQ(blazer[2].colour_mode, "matched_to_body");
}

// The fabric facts a design import read replace the class's own when they
// say something; the consumption always stays the class's.
TEST(StarterBom, FabricFactsOfAnImport) {
  // An empty optional stands for a fact the import did not give; the last three fields are what B1
  // must then show.
  struct Case {
    const char* what;
    std::optional<std::string> fabric;
    std::optional<double> gsm;
    std::optional<std::string> composition;
    std::string component;
    double b1_gsm;
    std::string b1_composition;
  } cases[] = {
      {"all three", "Slub jersey", 180, "95% Cotton 5% Elastane", "Slub jersey", 180,
       "95% Cotton 5% Elastane"},
      {"kept untrimmed", " Slub jersey ", 0.5, " 95% Cotton ", " Slub jersey ", 0.5,
       " 95% Cotton "},
      {"blank texts", "   ", {}, "\t\u00a0", "Cotton twill", 240, "98% Cotton 2% Elastane"},
      {"empty texts", "", {}, "", "Cotton twill", 240, "98% Cotton 2% Elastane"},
      {"GSM 0", {}, 0, {}, "Cotton twill", 240, "98% Cotton 2% Elastane"},
      {"negative GSM", {}, -180, {}, "Cotton twill", 240, "98% Cotton 2% Elastane"},
      {"GSM not a number", {}, std::nan(""), {}, "Cotton twill", 240, "98% Cotton 2% Elastane"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Trousers serve as the class because its own values, 240 GSM and 98% Cotton 2% Elastane,
    // differ from every imported one, so a fallback cannot pass for an accepted fact. A GSM counts
    // when it is above zero, even 0.5. NaN needs care: it compares false with everything, so a
    // test written as "gsm <= 0" would let it through. A tab with a no-break space counts as blank
    // text, but accepted text keeps its outer spaces.
    auto lines = build_default_bom("trousers", c.fabric, c.gsm, c.composition);
    EXPECT_EQ(lines[0].component, c.component);
    EXPECT_EQ(lines[0].gsm, c.b1_gsm);
    EXPECT_EQ(lines[0].composition, c.b1_composition);
    // Stays at the trousers figure even when the fabric and GSM come from the import.
    EXPECT_EQ(lines[0].consumption_per_pc, 1.35);
    EXPECT_EQ(lines.size(), 11u);
  }
}

// Group and unit act independently: the group alone decides the colour mode, the unit alone the
// wastage. Group matching ignores case, so "MAIN FABRIC" in pcs gives per_colourway with 0
// percent. Only the exact units "pcs" and "set" give 0; anything else, even an empty unit, gives
// 3. A group that matches nothing falls to matched_to_body.
TEST(StarterBom, ColourModeAndWastageOfALine) {
  struct Case {
    const char* group;
    const char* unit;
    const char* colour_mode;
    double wastage;
  } cases[] = {
      {"Main Fabric", "m", "per_colourway", 3},
      {"MAIN FABRIC", "pcs", "per_colourway", 0},
      {"Rib / Trim Fabric", "kg", "per_colourway", 3},
      {"Tribal trims", "pcs", "per_colourway", 0},  // "rib" anywhere in the group
      {"Labels", "pcs", "natural_clear", 0},
      {"Tag", "pcs", "natural_clear", 0},
      {"Packaging", "carton", "natural_clear", 3},
      {"Thread", "cone", "matched_to_body", 3},
      {"Trims", "set", "matched_to_body", 0},
      {"Pocketing", "m", "matched_to_body", 3},
      {"Trims", "PCS", "matched_to_body", 3},  // units compare exactly
      {"Trims", "pcs ", "matched_to_body", 3},
      {"", "", "matched_to_body", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " / " + c.unit);
    // The code "B7" and sort order 6 are passed in by the caller; the builder does not work one
    // out from the other.
    auto line = build_default_bom_line("B7", c.group, "Part", "Spec", "Place", 2, c.unit, 6);
    EXPECT_EQ(line.colour_mode, c.colour_mode);
    EXPECT_EQ(line.wastage_pct, c.wastage);
    EXPECT_EQ(line.approval_status, "pending");
    EXPECT_EQ(line.sort_order, 6);
    EXPECT_EQ(line.consumption_per_pc, 2);
    // An optional converts to true as soon as it holds a value, even 0 or empty text, so these
    // fields must be truly unset and not merely blank. A failure here does not tell which of them
    // was set.
    EXPECT_FALSE(line.composition || line.gsm || line.colour || line.colourway_id ||
                 line.supplier_name || line.vendor_id || line.unit_cost_minor || line.currency ||
                 line.swatch_ref || line.fabric_construction || line.finish || line.gsm_tolerance ||
                 line.shrinkage_limit_pct || line.supplier_ref || line.dimension_spec);
  }
}

// What the BOM writer tests of a line holds for every starter BOM.
TEST(StarterBom, EveryClassMeetsTheWriterRules) {
  // The full set the writer accepts. It is wider than what the tests above expect, since none of
  // them expects fixed_shade.
  const std::set<std::string> modes{"matched_to_body", "per_colourway", "fixed_shade",
                                    "natural_clear"};
  for (const char* garment_class : kClasses) {
    SCOPED_TRACE(garment_class);
    // Declared inside the loop because each class numbers its lines from B1 again; codes need to
    // be unique only within one BOM.
    std::set<std::string> codes;
    for (const auto& line : build_default_bom(garment_class, {}, {}, {})) {
      // insert returns false in second when the code is already there, which is how a duplicate is
      // caught.
      EXPECT_TRUE(codes.insert(line.line_code).second) << line.line_code;
      EXPECT_FALSE(text::is_blank(line.group_name) || text::is_blank(line.component));
      // Must stay fatal and come first, since the next check dereferences the optional.
      ASSERT_TRUE(line.colour_mode);
      EXPECT_TRUE(modes.count(*line.colour_mode)) << line.line_code;
      EXPECT_EQ(line.approval_status, "pending");
      // A missing consumption is read as 0, so it fails in the same way as a zero one.
      EXPECT_GT(line.consumption_per_pc.value_or(0), 0) << line.line_code;
    }
  }
}

}  // namespace
}  // namespace loomaris
