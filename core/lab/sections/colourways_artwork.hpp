// The colourways and the artwork placements of a pack's working version.
// Colourways are the colour versions of the style with their standard, swatch,
// three lab dips (A, B, C) and primary mark; BOM lines of the version may point
// at one. Artwork placements are the prints, embroideries and label art;
// nothing points at them, and they have no sort order: they read in the order
// they were saved.
//
// Neither writer tests anything beyond what is named here: no limit on the
// number of rows, no single primary colourway, no test of hex, codes, sizes
// or tolerances, and no test that a stored file is an image of the pack.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "lab/section_records.hpp"

namespace loomaris::lab {

// The lab-dip states, in the order the refusal lists them.
inline constexpr std::string_view kLabDipStates[] = {"not_submitted", "submitted", "approved",
                                                     "rejected", "not_required"};

// Passes one of the five states, byte for byte; otherwise Validation "lab-dip
// status must be one of {the five, joined by ", "}, got {the state quoted}".
void check_lab_dip_status(std::string_view state);

// Replaces the working version's colourways. Tests, per colourway in list
// order: a blank name ("every colourway needs a name"), lab dips A, B, C
// (check_lab_dip_status), the swatch (not found for "asset"). A BOM line
// keeps its colourway when a colourway of that name is saved again, and loses
// it when none is. Records "colourways", "Colourways updated", the number saved.
void save_colourways_section(db::Connection& db, int64_t pack_id,
                             const std::vector<ColourwayInput>& colourways);

// Replaces the working version's artwork placements (sort_order is not
// stored). Tests, per placement: a blank technique ("every artwork entry
// needs a technique (or "none")"), the motif (not found for "asset"). Records
// "artwork", "Artwork updated", the number saved.
void save_artwork_section(db::Connection& db, int64_t pack_id,
                          const std::vector<ArtworkInput>& placements);

}  // namespace loomaris::lab
