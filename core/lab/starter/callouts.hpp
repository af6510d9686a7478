// Starter callouts: the numbered callouts of the class's flat sketch, each
// linked to the construction operation and the BOM line of the version that
// its keyword names, so that the flats page and the readiness check meet
// callouts that point at real content. What the seeding step inserts as they
// stand.
#pragma once

#include <string_view>
#include <vector>

#include "flats/flat_sketch.hpp"
#include "lab/section_records.hpp"
#include "lab/section_rows.hpp"

namespace loomaris::lab::starter {

// One callout per numbered callout, in their order, sort orders from 0, with
// no asset and no note. With its keyword lower-cased in ASCII, a callout
// links the first operation whose operation text holds the keyword, else the
// first whose detail does; and the first BOM line whose component
// holds it, else the first whose detail, placement and group name do.
// A keyword that names nothing (or is empty) takes the row the class's own
// table says the feature describes; a callout with nothing to describe is
// left out, and the kept ones are numbered "1" upward again. So no starter
// callout is a readiness blocker. A version with neither operations nor BOM
// lines gets no callouts. `ops` and `bom_lines` are the version's rows in
// their stored order (sort order, then id).
std::vector<CalloutInput> link_starter_callouts(std::vector<flats::NumberedCallout> numbered,
                                                const std::vector<ConstructionOp>& ops,
                                                const std::vector<BomLine>& bom_lines,
                                                std::string_view garment_class = {});

// The numbered callouts of the class's flat sketch (front view first), linked.
std::vector<CalloutInput> build_default_callouts(std::string_view garment_class,
                                                 const std::vector<ConstructionOp>& ops,
                                                 const std::vector<BomLine>& bom_lines);

}  // namespace loomaris::lab::starter
