// The points of measure of a pack's working version, each with its value per
// size. Nothing else points at a POM row. The two row operations the writer
// is built from run inside the caller's transaction and test nothing; a size
// chart applied to a version uses them too.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "lab/section_records.hpp"

namespace loomaris::lab {

// Deletes every POM of the version with its per-size values.
void delete_version_poms(db::Connection& db, int64_t version_id);

// Inserts one POM row with the sort order given, stored unchanged, and one
// value row per size in byte order of the label (a plain value with a NULL
// display value). `row_id` writes the row under an id that is free in the
// table (the id a deleted row of the version had, or one above every id); none
// lets the database choose.
void insert_pom_with_values(db::Connection& db, int64_t version_id, const PomInput& pom,
                            int64_t sort_order, std::optional<int64_t> row_id = std::nullopt);

// The number a size value's display form reads as through the one
// measurement reader, when that is another number than `value` (beyond the
// rounding of two arithmetics); none for an empty form, one that reads as
// `value`, or one that is no measurement.
std::optional<double> display_form_other_number(double value, std::string_view display);

// Replaces the working version's POMs. Tests, per POM in list order:
//   1. a blank code: "every POM needs a code";
//   2. a blank name: "POM {code} needs a name";
//   3. a code repeated from earlier in the list, byte for byte: "duplicate POM
//      code {} in one save";
//   4. a negative tolerance: "POM {} tolerance must not be negative";
//   5. with a non-empty pack size set, a value's label outside it (labels in
//      byte order): "POM {} has a value for size {}, which is not in the
//      pack's size set";
//   6. a value's display form (not empty; labels in byte order) that is no
//      measurement (text/measurement_text.hpp): "POM {} size {} must be a
//      number such as 16.5 or 16 1/2, got \"{}\"", or one that reads as
//      another number than the value: "POM {} size {} is {}, but its display
//      form \"{}\" reads {}".
// A POM saved again under its code keeps its row id, wherever it stands in
// the list; a new one takes an id that no row held before the save. Records
// "poms", "Measurements updated", the number saved.
void save_poms_section(db::Connection& db, int64_t pack_id, const std::vector<PomInput>& poms);

}  // namespace loomaris::lab
