// Starter pack details: the care text and symbols, the production ratio, the
// inspection (AQL) parameters, the label, tag, carton and barcode
// placeholders and the notes to the factory that a new pack starts with.
// Each default fills only a field that is missing; a details row that already
// has its care text, its quality parameters and a ratio is left as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "lab/section_records.hpp"
#include "lab/section_rows.hpp"

namespace loomaris::lab::starter {

// Garments per size in one production ratio, for exactly the pack's sizes:
// S 2, M 3, L 3, XL 2, XXL 1, and 1 for a size outside that curve (so sizes
// 30 to 36 split evenly); 1 of each when the style text holds "kid" in any
// ASCII letter case. No sizes: the five letter sizes.
Json starter_production_ratio(std::string_view style_text, const std::vector<std::string>& sizes);

// The row lacks aql_major, or its sampling standard or notes to the factory
// are absent or blank.
bool details_need_quality_defaults(const VersionDetails& row);

// The details to save for a version whose details row is `row` (none: the
// version has none), or none when the row needs nothing: it has a care text,
// the quality parameters and a ratio with at least one size. Otherwise the
// row's fields with every missing default filled in (the ratio on `sizes`, the
// pack's size set); the composition becomes
// the fibre content when that is blank. The Bengali care text is never filled.
std::optional<DetailsInput> build_default_details(const std::optional<VersionDetails>& row,
                                                  std::string_view style_text,
                                                  const std::vector<std::string>& sizes,
                                                  const std::optional<std::string>& composition);

}  // namespace loomaris::lab::starter
