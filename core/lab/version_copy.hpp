// Copying a version's content rows into another version: every child row of
// the source gets a copy under a new id in the target, and every link between
// copied rows is rewritten to point at the copy. Assets are shared, never
// copied; approvals stay with the version they were given on. Runs inside the
// caller's transaction, so a failure leaves nothing half copied once the
// caller rolls back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "db/sqlite.hpp"
#include "lab/version_content.hpp"

namespace loomaris::lab {

// A table's rows of the source version as copied: the copies are numbered
// straight after the table's largest id, in the old rows' id order, so the
// old row of rank i (from 1, ascending id) became `base` + i.
struct CopiedTable {
  std::string_view table;
  int64_t base = 0;
};

// One column of a table's list whose values are rewritten through the copy of
// another table: an integer that is the id of one of the source version's rows
// there becomes the id of its copy, any other integer NULL; NULL and other
// storage classes are copied as they are.
struct LinkRule {
  size_t column;  // position in the column list
  CopiedTable linked;
};

// Copies every row of `table` that belongs to the source version into the
// target version in one statement, each value with its storage class;
// `columns` is every column but id and version_id, from a fixed list (never
// from a request). Answers where the copies were numbered from.
CopiedTable copy_version_rows(db::Connection& db, std::string_view table,
                              std::span<const std::string_view> columns, int64_t source_version_id,
                              int64_t target_version_id,
                              std::optional<LinkRule> link = std::nullopt);

// Where each table's copies were numbered from.
struct VersionCopy {
  CopiedTable colourways, poms, bom_lines, operations, callouts, artwork, qc_checkpoints, lab_tests,
      schedule;
};

// Copies every content row of the source version into the target version
// (which has none): colourways, POMs and their values, BOM lines, construction
// operations, callouts and their BOM links, artwork, QC checkpoints, lab
// tests, the sample schedule, the details row and the asset links.
VersionCopy copy_version_children(db::Connection& db, int64_t source_version_id,
                                  int64_t target_version_id);

// The content the copy wrote, worked out from the source's content as read
// before it (every row of each table, as load_version_content reads them):
// the same rows under their copies' ids, each link through the copy of what it
// names and none where that was not copied, no approvals. The asset links are
// left empty: their copies are read back (they join the assets they show).
VersionContent copied_content(const VersionContent& source, const VersionCopy& copy);

}  // namespace loomaris::lab
