// Readers of the section lists of a frozen version's snapshot into the section
// records (points of measure, BOM lines, callouts, artwork placements), for the
// export readiness check. The snapshot writes each row with its `id` and its
// fields under the section input names; these readers take every key the
// writer puts in and skip any other, so a later writer's keys pass unseen. In
// these records only the fields named below have defaults: every other field
// that is not optional must be present, also the ones that a section input
// would default. Every reader throws json::DecodeError with the first failure.
#pragma once

#include <vector>

#include "json/record_decoder.hpp"
#include "lab/section_rows.hpp"

namespace loomaris::lab {

// `half_measure` defaults to false; in the array form `half_measure` and
// `pom_kind` may be left off, and all 23 positions are needed otherwise.
const json::RecordDescriptor<Pom>& pom_descriptor();
// The array form may end only after position 19 (the seven optional fields
// from `colour_mode` on default to none); otherwise all 28 positions are needed.
const json::RecordDescriptor<BomLine>& bom_line_descriptor();
// `bom_line_ids` defaults to the empty list.
const json::RecordDescriptor<Callout>& callout_descriptor();
const json::RecordDescriptor<ArtworkPlacement>& artwork_placement_descriptor();

// One record from an object or an array; another value fails naming "struct Pom" ...
Pom deserialize_pom(const Json& value);
BomLine deserialize_bom_line(const Json& value);

// A list of records: the value must be an array.
std::vector<Pom> deserialize_poms(const Json& list);
std::vector<BomLine> deserialize_bom_lines(const Json& list);

// The snapshot's `poms`, `bom`, `callouts` and `artwork` lists. A list that
// cannot be read is a fault of its own, never an empty list: the snapshot not
// an object ("invalid type: {}, expected a map"), the member missing ("missing
// field `bom`"), not an array, or a row that does not read, each with its
// message. The caller (the readiness check) reports it.
std::vector<Pom> read_frozen_poms(const Json& snapshot);
std::vector<BomLine> read_frozen_bom(const Json& snapshot);
std::vector<Callout> read_frozen_callouts(const Json& snapshot);
std::vector<ArtworkPlacement> read_frozen_artwork(const Json& snapshot);

}  // namespace loomaris::lab
