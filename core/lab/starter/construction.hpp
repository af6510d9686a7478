// Starter construction operations: one sewing sequence per template (knit
// tops, bottoms, woven shirts), each operation with its stitch type, stitches
// per inch and a quality note; the machine and the ISO 4915 stitch class come
// from keywords of the stitch type. What the seeding step hands to the
// construction writer unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lab/section_records.hpp"

namespace loomaris::lab::starter {

struct MachineAndStitchClass {
  std::string machine;
  std::optional<std::string> iso_stitch_class;  // none for pressing
};

// The first keyword rule that the ASCII-lower-cased stitch type meets;
// "Single-needle lockstitch machine", "301" when none does.
MachineAndStitchClass machine_for_stitch_type(std::string_view stitch_type);

// The template's operations in order: numbered from 1, sort orders from 0,
// only the first critical; an SPI above 0 brings a 1 cm seam allowance and an
// SPI tolerance of 1; a hem operation carries "2 cm finished hem". "shirt"
// and "panjabi" take the woven-shirt template, "skirt", "shorts" and
// "trousers" the bottoms template, every other class word the knit-top one.
std::vector<ConstructionOpInput> build_default_construction_ops(std::string_view garment_class);

}  // namespace loomaris::lab::starter
