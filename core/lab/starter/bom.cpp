/*
 * Builds the starter bill of materials for a garment class from fixed tables: one main fabric
 * line, then the trims of the class's group. Fabric, weight and composition given by the caller
 * replace the table's values when they are usable. Each line goes through build_default_bom_line,
 * which derives colour mode and wastage from the group name and unit, so the wording in the tables
 * steers those results as well.
 */
#include "lab/starter/bom.hpp"

#include <span>

#include "lab/starter/class_lookup.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab::starter {

namespace {

// The text members point at string literals, so rows can be copied or referenced freely without
// owning anything.
struct FabricRow {
  std::string_view garment_class;
  const char* component;
  const char* composition;
  double gsm;
  double consumption;  // metres per garment
};

// The first row also serves every class word not listed.
constexpr FabricRow kMainFabrics[] = {
    {"tshirt", "Single jersey", "100% Cotton", 160, 0.75},
    {"polo", "Pique knit", "100% Cotton", 200, 0.85},
    {"shirt", "Cotton poplin", "100% Cotton", 120, 1.7},
    {"panjabi", "Cotton poplin", "100% Cotton", 120, 2.6},
    {"dress", "Viscose georgette", "100% Viscose", 110, 2.4},
    {"skirt", "Cotton twill", "100% Cotton", 220, 1.1},
    {"shorts", "Cotton twill", "98% Cotton 2% Elastane", 240, 1.35},
    {"trousers", "Cotton twill", "98% Cotton 2% Elastane", 240, 1.35},
    {"hoodie", "Brushed fleece", "80% Cotton 20% Polyester", 300, 1.1},
    {"blazer", "Suiting", "65% Polyester 35% Viscose", 260, 2.2},
};

// Consumption is counted in the row's own unit per garment: 0.04 with "carton" means one carton
// for 25 pieces, since 1 / 0.04 = 25. The unit also decides the wastage of the finished line, so
// changing it alters more than a label.
struct TrimRow {
  const char* line_code;
  const char* group_name;
  const char* component;
  const char* detail;
  const char* placement;
  double consumption;
  const char* unit;
};

// Codes start at B2 because B1 is the main fabric line that build_default_bom adds itself. The
// order of the rows becomes the sort order, so a new row should take its place here as well as a
// code not yet used in the group.
constexpr TrimRow kTops[] = {
    {"B2", "Rib / Trim Fabric", "Rib knit", "Matching rib for neck / cuff / hem",
     "Neck / cuff / hem", 0.12, "kg"},
    {"B3", "Thread", "Sewing thread", "Polyester core-spun, matching colour", "All seams", 1,
     "cone"},
    {"B4", "Labels", "Main label", "Woven main label — confirm material, fold and dimensions",
     "Back neck", 1, "pcs"},
    {"B5", "Labels", "Care label", "Printed care/content label — confirm material and dimensions",
     "Side seam", 1, "pcs"},
    {"B6", "Tag", "Hangtag", "Hangtag with string — confirm board, dimensions and content",
     "Packing", 1, "pcs"},
    {"B7", "Packaging", "Polybag", "Self-seal polybag — confirm size and seal", "Packing", 1,
     "pcs"},
    {"B8", "Packaging", "Barcode sticker", "Barcode sticker — confirm symbology and placement",
     "Polybag", 1, "pcs"},
    {"B9", "Packaging", "Export carton", "Export carton — confirm dimensions, ply and marks",
     "Packing", 0.04, "carton"},
};

// With ten trims the codes reach B11. As text, "B10" sorts before "B2", so the list order comes
// from the row's position and not from its code.
constexpr TrimRow kBottoms[] = {
    {"B2", "Trims", "Zipper", "Zipper, matching colour — confirm type and length", "Fly / side", 1,
     "pcs"},
    {"B3", "Trims", "Button + rivets", "Metal button and rivets", "Waistband / pockets", 3, "pcs"},
    {"B4", "Pocketing", "Pocket fabric", "Cotton pocketing", "Pockets", 0.3, "m"},
    {"B5", "Thread", "Sewing thread", "Polyester core-spun, matching colour", "All seams", 1,
     "cone"},
    {"B6", "Labels", "Main label", "Woven main label — confirm material, fold and dimensions",
     "Waistband", 1, "pcs"},
    {"B7", "Labels", "Care label", "Printed care/content label — confirm material and dimensions",
     "Side seam", 1, "pcs"},
    {"B8", "Tag", "Hangtag", "Hangtag with string — confirm board, dimensions and content",
     "Packing", 1, "pcs"},
    {"B9", "Packaging", "Polybag", "Self-seal polybag — confirm size and seal", "Packing", 1,
     "pcs"},
    {"B10", "Packaging", "Barcode sticker", "Barcode sticker — confirm symbology and placement",
     "Polybag", 1, "pcs"},
    {"B11", "Packaging", "Export carton", "Export carton — confirm dimensions, ply and marks",
     "Packing", 0.04, "carton"},
};

// The same code can mean different things in different groups: B3 is interlining here, thread in
// the tops group and a button with rivets in the bottoms group. A code therefore identifies a trim
// only together with its group.
constexpr TrimRow kTailored[] = {
    {"B2", "Trims", "Buttons", "Matching buttons, 18L", "Front placket", 8, "pcs"},
    {"B3", "Trims", "Interlining", "Fusible interlining", "Collar / cuff / placket", 0.25, "m"},
    {"B4", "Thread", "Sewing thread", "Polyester core-spun, matching colour", "All seams", 1,
     "cone"},
    {"B5", "Labels", "Main label", "Woven main label — confirm material, fold and dimensions",
     "Back neck", 1, "pcs"},
    {"B6", "Labels", "Care label", "Printed care/content label — confirm material and dimensions",
     "Side seam", 1, "pcs"},
    {"B7", "Tag", "Hangtag", "Hangtag with string — confirm board, dimensions and content",
     "Packing", 1, "pcs"},
    {"B8", "Packaging", "Polybag", "Self-seal polybag — confirm size and seal", "Packing", 1,
     "pcs"},
    {"B9", "Packaging", "Barcode sticker", "Barcode sticker — confirm symbology and placement",
     "Polybag", 1, "pcs"},
    {"B10", "Packaging", "Export carton", "Export carton — confirm dimensions, ply and marks",
     "Packing", 0.04, "carton"},
};

// The span only views one of the constexpr arrays above, so several classes can share a group
// without copying its rows.
struct TrimGroup {
  std::string_view garment_class;
  std::span<const TrimRow> rows;
};

// Classes not listed take the tops group.
constexpr TrimGroup kTrimGroups[] = {
    {"skirt", kBottoms},  {"shorts", kBottoms},  {"trousers", kBottoms},
    {"shirt", kTailored}, {"blazer", kTailored}, {"panjabi", kTailored},
};

// Falls back to the first row of the table, so that row has to stay first when others are added or
// sorted. The reference points into a constant table and stays valid.
const FabricRow& main_fabric_of(std::string_view garment_class) {
  const FabricRow* row = row_for_class<FabricRow>(kMainFabrics, garment_class);
  return row ? *row : kMainFabrics[0];
}

std::span<const TrimRow> trims_of(std::string_view garment_class) {
  const TrimGroup* g = row_for_class<TrimGroup>(kTrimGroups, garment_class);
  return g ? g->rows : kTops;
}

// Searches the lower-cased group name for fragments, and the first test that hits wins. "Rib /
// Trim Fabric" contains "rib" and becomes per_colourway; "Labels" and "Packaging" become
// natural_clear; "Thread", "Trims" and "Pocketing" match nothing and become matched_to_body. A
// name such as "Rib label" would be per_colourway, because that test comes first. Renaming a group
// in the tables can thus change its colour mode.
std::string colour_mode_of(std::string_view group_name) {
  std::string group = text::ascii_lower(group_name);
  if (contains(group, "main fabric") || contains(group, "rib")) return "per_colourway";
  if (contains(group, "label") || contains(group, "packaging") || contains(group, "tag")) {
    return "natural_clear";
  }
  return "matched_to_body";
}

// Treats blank text like a missing value. It returns a reference, either to the argument or to the
// static empty optional, so nothing is copied, and the result must not outlive the argument.
const std::optional<std::string>& not_blank(const std::optional<std::string>& value) {
  static const std::optional<std::string> none;
  return value && !text::is_blank(*value) ? value : none;
}

}  // namespace

BomLineInput build_default_bom_line(std::string_view line_code, std::string_view group_name,
                                    std::string_view component, std::string_view detail,
                                    std::string_view placement, double consumption,
                                    std::string_view unit, int64_t sort_order) {
  BomLineInput line;
  line.line_code = line_code;
  line.group_name = group_name;
  line.component = component;
  line.detail = detail;
  line.placement = placement;
  line.consumption_per_pc = consumption;
  line.unit = unit;
  line.sort_order = sort_order;
  line.colour_mode = colour_mode_of(group_name);
  // Pieces and sets get no wastage; every other unit, including "kg", "m", "cone" and "carton",
  // gets 3 percent. The comparison is exact, so "Pcs" would get 3.
  line.wastage_pct = unit == "pcs" || unit == "set" ? 0 : 3;
  line.approval_status = default_bom_approval_status();
  return line;
}

// Each of the three optional values falls back on its own. A shirt with gsm 0, a blank composition
// and fabric "Linen" gets component "Linen", but 120 and "100% Cotton" from the table. The result
// has 9 lines for tops, 11 for bottoms and 10 for tailored classes.
std::vector<BomLineInput> build_default_bom(std::string_view garment_class,
                                            const std::optional<std::string>& fabric,
                                            std::optional<double> gsm,
                                            const std::optional<std::string>& composition) {
  const FabricRow& main = main_fabric_of(garment_class);
  std::string component = not_blank(fabric).value_or(main.component);
  std::vector<BomLineInput> lines;
  lines.push_back(build_default_bom_line("B1", "Main Fabric", component,
                                         "Main body fabric — confirm against approved swatch",
                                         "Body", main.consumption, "m", 0));
  // This reference is valid only until the vector grows, so all changes to the main line must come
  // before the loop that appends the trims.
  BomLineInput& b1 = lines.back();
  // A weight of zero, a negative one or NaN fails the comparison and yields the table's value.
  b1.gsm = gsm && *gsm > 0 ? *gsm : main.gsm;
  b1.fabric_construction = "Confirm construction / yarn count against approved swatch";
  b1.finish = "Confirm finish against approved swatch";
  b1.composition = not_blank(composition).value_or(main.composition);

  auto trims = trims_of(garment_class);
  for (size_t i = 0; i < trims.size(); ++i) {
    const TrimRow& t = trims[i];
    // Position 0 belongs to the main fabric, so the trims count from 1: B2 at index 0 gets sort
    // order 1.
    lines.push_back(build_default_bom_line(t.line_code, t.group_name, t.component, t.detail,
                                           t.placement, t.consumption, t.unit,
                                           static_cast<int64_t>(i + 1)));
  }
  return lines;
}

}  // namespace loomaris::lab::starter
