// The unit a point of measure is measured in against the pack's own: the
// document prints every value under "All measurements in {unit}", so a row in
// another unit is marked with its unit there and warned about by readiness.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace loomaris::lab {

// "in" for the inch spellings ("in", "inch", "inches"), "cm" for centimetres,
// none for any other unit.
std::optional<std::string> unit_family(std::string_view unit);

// The unit a row is measured in: its own, or the pack's when it has none.
std::string pom_row_unit(std::string_view pom_unit, std::string_view pack_unit);

// Whether a row's own unit (blank: the pack's) is another than the pack's:
// spellings of one family agree, any other two texts agree only when equal.
bool pom_unit_differs(std::string_view pom_unit, std::string_view pack_unit);

}  // namespace loomaris::lab
