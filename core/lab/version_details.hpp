// The details row of a version: free text, packing, labelling and inspection
// parameters, at most one row per version.
#pragma once

#include <cstdint>
#include <optional>

#include "db/sqlite.hpp"
#include "lab/section_rows.hpp"

namespace loomaris::lab {

// One row of the 40 columns as a record of the version. The three JSON
// columns and artwork_none_confirmed must be present; a stored text that is no
// array of strings, or a production ratio that does not parse, fails the read
// naming the version and the column.
VersionDetails map_tech_pack_version_details_row(const db::Statement& row, int64_t version_id);

// The version's details, or none when it has no row (also for an id that
// names no version). Throws the database error of the first unreadable column.
std::optional<VersionDetails> load_version_details(db::Connection& db, int64_t version_id);

}  // namespace loomaris::lab
