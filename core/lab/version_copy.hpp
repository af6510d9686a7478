// Copying a version's content rows into another version: every child row of
// the source gets a copy under a new id in the target, and every link between
// copied rows is rewritten to point at the copy. Assets are shared, never
// copied; approvals stay with the version they were given on. Runs inside the
// caller's transaction, so a failure leaves nothing half copied once the
// caller rolls back.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "db/sqlite.hpp"

namespace loomaris::lab {

// Old row id to the id of its copy.
using IdMap = std::map<int64_t, int64_t>;

// One column of a table's list whose values are rewritten through a map: an
// integer that is a key becomes the mapped id, any other integer NULL; NULL
// and other storage classes are copied as they are.
struct LinkRule {
  size_t column;  // position in the column list
  const IdMap* map;
};

// Copies every row of `table` that belongs to the source version into the
// target version, in ascending id order, each value with its storage class;
// `columns` is every column but id and version_id, from a fixed list (never
// from a request). Answers the id map of the copies.
IdMap remap_version_links(db::Connection& db, std::string_view table,
                          std::span<const std::string_view> columns, int64_t source_version_id,
                          int64_t target_version_id, std::optional<LinkRule> link = std::nullopt);

// Copies every content row of the source version into the target version
// (which has none): colourways, POMs and their values, BOM lines, construction
// operations, callouts and their BOM links, artwork, QC checkpoints, lab
// tests, the sample schedule, the details row and the asset links.
void copy_version_children(db::Connection& db, int64_t source_version_id,
                           int64_t target_version_id);

}  // namespace loomaris::lab
