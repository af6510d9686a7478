/*
 * Folds the inch spellings into one family before comparing, so a row in "inch" agrees with a pack
 * in "in", and falls back to comparing the texts as typed when neither unit has a family.
 */
#include "lab/pom_units.hpp"

#include "text/unicode.hpp"

namespace loomaris::lab {

std::optional<std::string> unit_family(std::string_view unit) {
  if (unit == "inches" || unit == "inch" || unit == "in") return "in";
  if (unit == "cm") return "cm";
  return std::nullopt;
}

std::string pom_row_unit(std::string_view pom_unit, std::string_view pack_unit) {
  return std::string(text::is_blank(pom_unit) ? pack_unit : pom_unit);
}

bool pom_unit_differs(std::string_view pom_unit, std::string_view pack_unit) {
  if (text::is_blank(pom_unit)) return false;
  auto row = unit_family(pom_unit);
  auto pack = unit_family(pack_unit);
  // One known family is enough to decide: "cm" against "mm" differs, because a filled optional
  // never equals an empty one.
  if (row || pack) return row != pack;
  return pom_unit != pack_unit;
}

}  // namespace loomaris::lab
