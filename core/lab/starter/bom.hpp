// Starter bill of materials: line "B1", the class's main fabric (or the fabric
// facts a design import read), then the trim, thread, label, tag and
// packaging lines of the class's trim group (tops, bottoms or tailored).
// What the seeding step hands to the BOM writer unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lab/section_records.hpp"

namespace loomaris::lab::starter {

// One line with the fields every starter line shares: the colour mode from
// the group name ("per_colourway" for main fabric and rib, "natural_clear"
// for labels, packaging and tags, else "matched_to_body"), wastage 0 for units
// counted in "pcs" or "set" and 3 % otherwise, approval "pending", every other
// optional field absent.
BomLineInput build_default_bom_line(std::string_view line_code, std::string_view group_name,
                                    std::string_view component, std::string_view detail,
                                    std::string_view placement, double consumption,
                                    std::string_view unit, int64_t sort_order);

// "B1" first, then the class group's lines in table order, sort orders from 0.
// The fabric and composition replace the class's own when not blank, the GSM
// when above 0; the consumption is always the class's. A class word without
// a row of its own is a t-shirt.
std::vector<BomLineInput> build_default_bom(std::string_view garment_class,
                                            const std::optional<std::string>& fabric,
                                            std::optional<double> gsm,
                                            const std::optional<std::string>& composition);

}  // namespace loomaris::lab::starter
