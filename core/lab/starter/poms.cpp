/*
 * Builds a class's starter measurement chart and fits it to a pack's sizes. starter_poms is the
 * full path: build_default_poms grades table rows over the starter sizes, fit_poms_to_size_set
 * regrades them over the pack's size set, and merge_lone_chest_pom lays a lone stored chest's
 * values on top. The merge must come last, since fitting clears the values of the points it fits.
 * Tables hold inches; conversion happens as a row becomes a point, and later arithmetic stays in
 * that point's unit.
 */
#include "lab/starter/poms.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "lab/starter/class_lookup.hpp"
#include "lab/starter/sizes.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab::starter {

namespace {

struct PomRow {
  // Unique within a table but not across them: "B" is the bottom opening of a t-shirt and the
  // waist of a shirt. Fitting looks points up by code, so it needs the same class's table.
  const char* code;
  // Read as well as shown: the words "width" and "height" decide the kind of the point, and
  // "Chest" is looked up by name.
  const char* name;
  const char* method;
  double base;  // at size "M"
  // Added once per size step; 0 keeps a measure equal on all sizes, like the t-shirt's rib height.
  double grade;
  double tolerance;
};

// The t-shirt table also serves every class word without a table of its own.
constexpr PomRow kTshirt[] = {
    {"A", "Chest", "1/2 chest, 1in below armhole", 20.5, 1, 0.5},
    {"B", "Bottom opening", "1/2 bottom at hem", 20, 1, 0.5},
    {"C", "Body length", "HPS to hem", 27.5, 0.75, 0.5},
    {"D", "Shoulder across", "Shoulder point to shoulder point", 17.5, 0.625, 0.25},
    {"E", "Sleeve length", "Shoulder point to sleeve edge", 8.5, 0.375, 0.375},
    {"F", "Sleeve opening", "1/2 sleeve opening", 7, 0.375, 0.375},
    {"G", "Armhole", "Armhole curve, straight measure", 9.5, 0.5, 0.375},
    {"H", "Neck opening", "1/2 neck width", 7.25, 0.25, 0.25},
    {"I", "Neck depth front", "HPS to neck edge, front", 3, 0.125, 0.25},
    {"J", "Rib height", "Neck rib height", 0.75, 0, 0.125},
};

// Shirts and polos.
constexpr PomRow kShirt[] = {
    {"A", "Chest", "1/2 chest, 1in below armhole", 22, 1, 0.5},
    {"B", "Waist", "1/2 waist", 20.5, 1, 0.5},
    {"C", "Bottom opening", "1/2 bottom at hem", 21.5, 1, 0.5},
    {"D", "Body length", "HPS to hem", 29, 0.75, 0.5},
    {"E", "Shoulder across", "Shoulder point to shoulder point", 18, 0.625, 0.25},
    {"F", "Sleeve length", "Shoulder point to cuff edge", 24.5, 0.5, 0.375},
    {"G", "Cuff opening", "1/2 cuff opening", 5.25, 0.25, 0.25},
    {"H", "Armhole", "Armhole curve, straight measure", 10, 0.5, 0.375},
    {"I", "Collar length", "Collar point to point", 16.5, 0.5, 0.25},
    {"J", "Yoke depth", "HPS to yoke seam, back", 5, 0.25, 0.25},
};

constexpr PomRow kBlazer[] = {
    {"A", "Chest", "1/2 chest, 1in below armhole", 22.5, 1, 0.5},
    {"B", "Waist", "1/2 waist", 20.5, 1, 0.5},
    {"C", "Bottom opening", "1/2 bottom at hem", 22, 1, 0.5},
    {"D", "Body length", "HPS to hem, back", 29.5, 0.75, 0.5},
    {"E", "Shoulder across", "Shoulder point to shoulder point", 18.5, 0.625, 0.25},
    {"F", "Sleeve length", "Shoulder point to cuff edge", 25, 0.5, 0.375},
    {"G", "Armhole", "Armhole curve, straight measure", 10.5, 0.5, 0.375},
    {"H", "Lapel width", "Widest lapel point", 3.25, 0, 0.25},
    {"I", "Back vent length", "Hem to vent top", 9, 0.5, 0.5},
};

constexpr PomRow kSkirt[] = {
    {"A", "Waist", "1/2 waistband, relaxed", 14.5, 1, 0.375},
    {"B", "Hip", "1/2 hip, 8in below waist", 19.5, 1, 0.5},
    {"C", "Length", "Waistband top to hem", 24, 0.75, 0.5},
    {"D", "Hem opening", "1/2 hem sweep", 24, 1.5, 0.75},
    {"E", "Slit length", "Hem to slit top", 6, 0.5, 0.5},
};

constexpr PomRow kShorts[] = {
    {"A", "Waist", "1/2 waistband, relaxed", 16, 1, 0.375},
    {"B", "Hip", "1/2 hip", 20.5, 1, 0.5},
    {"C", "Thigh", "1/2 thigh, 1in below crotch", 12.5, 0.5, 0.375},
    {"D", "Leg opening", "1/2 hem opening", 10.5, 0.375, 0.375},
    {"E", "Inseam", "Crotch to hem", 7, 0.25, 0.375},
    {"F", "Outseam", "Waistband top to hem", 18, 0.375, 0.5},
    {"G", "Front rise", "Waistband to crotch, front", 10.5, 0.375, 0.375},
};

// Inseam and outseam share the grade 0.5, so the 10 in between them stays the same on every size.
constexpr PomRow kTrousers[] = {
    {"A", "Waist", "1/2 waistband, relaxed", 16, 1, 0.375},
    {"B", "Hip", "1/2 hip at fullest point", 20.5, 1, 0.5},
    {"C", "Thigh", "1/2 thigh, 1in below crotch", 12, 0.5, 0.375},
    {"D", "Knee", "1/2 knee", 8.5, 0.375, 0.375},
    {"E", "Leg opening", "1/2 hem opening", 7, 0.25, 0.25},
    {"F", "Inseam", "Crotch to hem", 31, 0.5, 0.5},
    {"G", "Outseam", "Waistband top to hem", 41, 0.5, 0.5},
    {"H", "Front rise", "Waistband to crotch, front", 10.5, 0.375, 0.375},
    {"I", "Back rise", "Waistband to crotch, back", 14.5, 0.375, 0.375},
};

// Has "Bust" and no "Chest", so the chest lookup finds nothing here and a stored chest is not
// merged into a dress.
constexpr PomRow kDress[] = {
    {"A", "Bust", "1/2 bust at fullest point", 19, 1, 0.5},
    {"B", "Waist", "1/2 waist", 15.5, 1, 0.5},
    {"C", "Hip", "1/2 hip, 8in below waist", 20.5, 1, 0.5},
    {"D", "Body length", "HPS to hem", 44, 1, 0.75},
    {"E", "Shoulder across", "Shoulder point to shoulder point", 15, 0.5, 0.25},
    {"F", "Sleeve length", "Shoulder point to sleeve edge", 9, 0.375, 0.375},
    {"G", "Armhole", "Armhole curve, straight measure", 8.5, 0.375, 0.375},
    {"H", "Neck opening", "1/2 neck width", 7, 0.25, 0.25},
    {"I", "Hem opening", "1/2 hem sweep", 26, 1.5, 0.75},
};

constexpr PomRow kHoodie[] = {
    {"A", "Chest", "1/2 chest, 1in below armhole", 22.5, 1, 0.5},
    {"B", "Bottom rib opening", "1/2 rib at hem, relaxed", 19.5, 1, 0.5},
    {"C", "Body length", "HPS to hem incl. rib", 27.5, 0.75, 0.5},
    {"D", "Shoulder across", "Shoulder point to shoulder point", 19, 0.625, 0.25},
    {"E", "Sleeve length", "Shoulder point to cuff edge", 25, 0.5, 0.375},
    {"F", "Cuff opening", "1/2 cuff rib, relaxed", 4.5, 0.25, 0.25},
    {"G", "Armhole", "Armhole curve, straight measure", 10.5, 0.5, 0.375},
    {"H", "Hood height", "Hood seam to top", 13, 0.25, 0.5},
    {"I", "Pocket width", "Kangaroo pocket opening", 7, 0.25, 0.375},
};

constexpr PomRow kPanjabi[] = {
    {"A", "Chest", "1/2 chest, 1in below armhole", 22, 1, 0.5},
    {"B", "Waist", "1/2 waist at natural waist", 20.5, 1, 0.5},
    {"C", "Bottom opening", "1/2 bottom at hem", 22.5, 1, 0.5},
    {"D", "Body length", "HPS to hem, front", 42, 1, 0.5},
    {"E", "Shoulder across", "Shoulder point to shoulder point", 18, 0.625, 0.25},
    {"F", "Sleeve length", "Shoulder point to cuff edge", 24.5, 0.5, 0.375},
    {"G", "Sleeve opening", "1/2 cuff opening", 5.5, 0.25, 0.25},
    {"H", "Armhole", "Armhole curve, straight measure", 10, 0.5, 0.375},
    {"I", "Collar width", "Band collar height", 1.25, 0, 0.125},
    {"J", "Neck opening", "1/2 neck width", 7.5, 0.25, 0.25},
    {"K", "Side slit length", "Hem to slit top", 8, 0.5, 0.5},
};

struct ClassTable {
  std::string_view garment_class;
  std::span<const PomRow> rows;
};

// Polo shares the shirt chart here, while construction.cpp gives it the knit-top sequence: each
// starter table maps class words on its own.
constexpr ClassTable kTables[] = {
    {"shirt", kShirt}, {"polo", kShirt},    {"blazer", kBlazer},
    {"skirt", kSkirt}, {"shorts", kShorts}, {"trousers", kTrousers},
    {"dress", kDress}, {"hoodie", kHoodie}, {"panjabi", kPanjabi},
};

std::span<const PomRow> table_of(std::string_view garment_class) {
  const ClassTable* t = row_for_class<ClassTable>(kTables, garment_class);
  return t ? t->rows : kTshirt;
}

double to_three_decimals(double value) {
  return std::round(value * 1000) / 1000;
}

// A unit the starter measurements can be given in: inches as the tables hold
// them, or converted and rounded to what a tape shows (a millimetre), so that
// the values graded from a rounded base and grade stay exact to 0.001.
struct StarterUnit {
  std::string_view unit;
  double per_inch;
  double rounding;  // 10^decimals kept; 0 keeps the table's figures
};
constexpr StarterUnit kInches = {"in", 1, 0};
constexpr StarterUnit kStarterUnits[] = {kInches, {"cm", 2.54, 10}};

// An unknown unit falls back to inches, and the points are then labelled "in" rather than with the
// word asked for.
const StarterUnit& starter_unit(std::string_view unit) {
  for (const auto& known : kStarterUnits) {
    if (known.unit == unit) return known;
  }
  return kInches;
}

// A table figure (inches) in the unit.
double in_unit(const StarterUnit& unit, double inches) {
  if (unit.rounding == 0) return inches;
  // A chest of 20.5 in is 52.07 cm and becomes 52.1; its grade of 1 in becomes 2.5.
  return std::round(inches * unit.per_inch * unit.rounding) / unit.rounding;
}

// Base and grade are rounded before grading, so neighbouring sizes differ by exactly the stored
// grade. The t-shirt chest three steps above "M" is 52.1 + 3 * 2.5 = 59.6 cm, where converting
// 23.5 in by itself would give 59.7.
PomInput pom_from_row(const PomRow& row, int64_t position, const StarterUnit& unit) {
  const double base = in_unit(unit, row.base);
  const double grade = in_unit(unit, row.grade);
  PomInput p;
  p.code = row.code;
  p.name = row.name;
  p.method = row.method;
  p.unit = std::string(unit.unit);
  p.base_size = std::string(kStarterBaseSize);
  p.tolerance_value = in_unit(unit, row.tolerance);
  p.tolerance_unit = std::string(unit.unit);
  p.grade_value = grade;
  p.graded = true;
  p.measurement_condition = "flat, relaxed, before wash";
  p.diagram_view = "front";
  p.sort_order = position;
  p.half_measure = text::trim_unicode_ws(p.method).starts_with("1/2");
  std::string name = text::ascii_lower(p.name);
  // Only the name is searched: "Rib height" is a construction point, while "Neck opening" stays a
  // garment point though its method reads "1/2 neck width".
  bool construction = contains(name, "width") || contains(name, "height");
  p.pom_kind = construction ? "construction" : "garment";
  for (size_t i = 0; i < kStarterSizes.size(); ++i) {
    // Needs "M" at index 1 of kStarterSizes, where the base figure applies. The cast comes before
    // the subtraction because an unsigned 0 - 1 would wrap. For the t-shirt chest in inches, steps
    // of -1, 0 and 1 give 19.5, 20.5 and 21.5.
    double steps = static_cast<double>(i) - 1;
    p.values[std::string(kStarterSizes[i])] = {to_three_decimals(steps * grade + base),
                                               std::nullopt};
  }
  return p;
}

std::optional<size_t> index_of(const std::vector<std::string>& sizes, std::string_view label) {
  auto at = std::find(sizes.begin(), sizes.end(), label);
  if (at == sizes.end()) return std::nullopt;
  return static_cast<size_t>(at - sizes.begin());
}

// The size the starter POMs are graded from on the pack's size set: the
// starter base "M" when the set holds it, else the pack's base size when it is
// one of the set, else the set's middle size (of an even count the later one),
// as a chart's rows default to.
size_t base_index_in(const PackMeasures& pack) {
  if (auto at = index_of(pack.size_set, kStarterBaseSize)) return *at;
  if (pack.base_size) {
    if (auto at = index_of(pack.size_set, *pack.base_size)) return *at;
  }
  // Four sizes and five both give index 2. An empty set would give 0, which is no valid index, so
  // the caller must rule it out first.
  return pack.size_set.size() / 2;
}

bool is_chest(std::string_view name) {
  return text::ascii_iequals(name, "chest");
}

}  // namespace

std::vector<PomInput> build_default_poms(std::string_view garment_class, std::string_view unit) {
  std::vector<PomInput> out;
  auto rows = table_of(garment_class);
  out.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    out.push_back(pom_from_row(rows[i], static_cast<int64_t>(i), starter_unit(unit)));
  }
  return out;
}

void fit_poms_to_size_set(std::string_view garment_class, std::vector<PomInput>& poms,
                          const PackMeasures& pack) {
  const auto& size_set = pack.size_set;
  // Without a size set the points keep their starter sizes; leaving here also keeps the index
  // below valid.
  if (size_set.empty()) return;
  std::vector<PomInput> templates;
  const size_t base_index = base_index_in(pack);
  const std::string& base_label = size_set[base_index];
  for (auto& pom : poms) {
    // Built once, in the first point's unit, so all points passed in must share one unit, as those
    // of build_default_poms do.
    if (templates.empty()) templates = build_default_poms(garment_class, pom.unit);
    auto t = std::find_if(templates.begin(), templates.end(),
                          [&](const PomInput& c) { return c.code == pom.code; });
    if (t == templates.end() || !t->grade_value) continue;
    // The base takes the template's value at that size where the template has
    // one (a starter size), else its "M" value. Readiness grades by place in
    // the set, so every other size is the base plus the grade times its steps:
    // a set holding only some of the starter sizes is never off its grade.
    auto base = t->values.find(base_label);
    if (base == t->values.end()) base = t->values.find(std::string(kStarterBaseSize));
    if (base == t->values.end()) continue;
    const double base_value = base->second.value;
    pom.base_size = base_label;
    // Drops the starter sizes the pack does not have. The base value was read from the template,
    // so clearing does not touch it.
    pom.values.clear();
    for (size_t i = 0; i < size_set.size(); ++i) {
      // Negative for sizes before the base, hence the casts from unsigned. For sizes 30, 32, 34,
      // 36 with base 32, the steps are -1, 0, 1, 2; a base value of 16 with grade 1 gives 15, 16,
      // 17, 18.
      const double steps = static_cast<double>(i) - static_cast<double>(base_index);
      pom.values[size_set[i]] = {to_three_decimals(steps * *t->grade_value + base_value),
                                 std::nullopt};
    }
  }
}

// The pointer refers into the caller's vector and lasts only until that vector is resized or
// destroyed; null when no name matches.
const Pom* find_chest_pom(const std::vector<Pom>& poms) {
  auto it = std::find_if(poms.begin(), poms.end(), [](const Pom& p) { return is_chest(p.name); });
  return it == poms.end() ? nullptr : &*it;
}

PomInput* find_chest_pom_input(std::vector<PomInput>& poms) {
  auto it =
      std::find_if(poms.begin(), poms.end(), [](const PomInput& p) { return is_chest(p.name); });
  return it == poms.end() ? nullptr : &*it;
}

void merge_lone_chest_pom(std::vector<PomInput>& poms, const std::vector<Pom>& stored) {
  // Applies only when the chest is the sole stored point; with more, the stored chart is not
  // merged at all.
  if (stored.size() != 1) return;
  const Pom* old_chest = find_chest_pom(stored);
  PomInput* chest = find_chest_pom_input(poms);
  if (old_chest == nullptr || chest == nullptr) return;
  for (const auto& [label, value] : old_chest->values) {
    // Replaces the graded value of a size it shares and adds a size the chart lacks; other sizes
    // keep their grade. A stored "M" of 21 turns 19.5, 20.5, 21.5 into 19.5, 21, 21.5.
    chest->values[label] = {value, std::nullopt};
  }
}

std::vector<PomInput> starter_poms(std::string_view garment_class, const PackMeasures& pack,
                                   const std::vector<Pom>& stored) {
  auto poms = build_default_poms(garment_class, pack.unit);
  fit_poms_to_size_set(garment_class, poms, pack);
  merge_lone_chest_pom(poms, stored);
  return poms;
}

std::vector<PomDiagramPlacement> pom_diagram_placements(std::string_view garment_class,
                                                        const std::vector<Pom>& poms) {
  std::vector<PomDiagramPlacement> out;
  for (const auto& pom : poms) {
    // Both coordinates must be set for a point to count as placed; with one alone it is still
    // looked up.
    if (pom.diagram_x && pom.diagram_y) continue;
    auto anchor = flats::resolve_pom_anchor(garment_class, pom.name);
    // Names that resolve to no anchor are left out, so the result can be shorter than the input.
    if (anchor) out.push_back({pom.id, std::move(*anchor)});
  }
  return out;
}

}  // namespace loomaris::lab::starter
