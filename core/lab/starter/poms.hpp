// Starter points of measure: one template table per class group (code, name,
// method, base value at size "M", grade per size step, tolerance; inches),
// turned into graded PomInput records for the starter sizes in the pack's
// unit, fitted to the pack's size set, with the values of a lone stored
// "chest" measure kept.
// What the seeding step hands to the POM writer unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flats/flat_sketch.hpp"
#include "lab/section_records.hpp"
#include "lab/section_rows.hpp"

namespace loomaris::lab::starter {

// What the starter POMs are fitted to: the pack's size set, base size and
// measurement unit.
struct PackMeasures {
  std::vector<std::string> size_set;
  std::optional<std::string> base_size;
  std::string unit = "in";
};

// One record per row of the class's table, in table order: in the unit given
// when it is "cm" (base, grade and tolerance converted and rounded to the
// millimetre), else in inches (unit "in"), unit and tolerance unit alike; base
// size "M", graded, measured "flat, relaxed, before wash" on the front view
// with no diagram position yet; sort order the row's position; a half measure
// when the method begins with "1/2"; a construction measure when the name
// holds "width" or "height"; a value for each starter size, base + (index -
// 1) x grade to three decimals. A class word without a table of its own gets
// the t-shirt table.
std::vector<PomInput> build_default_poms(std::string_view garment_class,
                                         std::string_view unit = "in");

// Grades each POM on the size set (labels compared byte for byte): its base
// size becomes "M" when the set holds it, else the pack's base size when that
// is one of the set, else the set's middle size (of an even count the later
// one); the base takes the template's value at that size when it is a starter
// size, else the template's "M" value, and every other size that value plus
// the grade times its steps from the base in the set (to three decimals). So
// no starter POM stands on a base outside the set or lacks a size of it. An
// empty size set changes nothing.
void fit_poms_to_size_set(std::string_view garment_class, std::vector<PomInput>& poms,
                          const PackMeasures& pack);

// The first entry named "chest" in any ASCII letter case (exactly those five
// letters), or null.
const Pom* find_chest_pom(const std::vector<Pom>& poms);
PomInput* find_chest_pom_input(std::vector<PomInput>& poms);

// When `stored` is exactly one "chest" POM, its values are copied into the
// starter chest as plain numbers: a copied size replaces the starter value of
// that label, other labels are added. Anything else changes nothing.
void merge_lone_chest_pom(std::vector<PomInput>& poms, const std::vector<Pom>& stored);

// The starter POMs for a version whose stored POMs are `stored` (called only
// when it holds at most one: a version with more keeps its own), built,
// fitted to the pack's size set and merged with a lone chest.
std::vector<PomInput> starter_poms(std::string_view garment_class, const PackMeasures& pack,
                                   const std::vector<Pom>& stored);

// Where a stored POM is to be drawn on the garment diagram: the measuring line
// of the flat sketch's anchor for its name. The anchor's view replaces the
// POM's own.
struct PomDiagramPlacement {
  int64_t pom_id = 0;
  flats::ResolvedPomAnchor anchor;
};

// The placements of the POMs (as stored, in their order) that lack diagram_x
// or diagram_y and whose name finds an anchor of the class; a POM placed
// already, or whose name finds none, is left out.
std::vector<PomDiagramPlacement> pom_diagram_placements(std::string_view garment_class,
                                                        const std::vector<Pom>& poms);

}  // namespace loomaris::lab::starter
