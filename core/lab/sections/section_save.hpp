// The frame every section writer follows, and the row plan that keeps the ids
// of the rows a save sends again.
//
// A save loads the pack with its working version, refuses a locked pack and
// tests every record (the writer's own tests, in list order, each record
// completely) before it writes anything. Then the section's rows, the
// refreshed snapshot and the content_changed revision are written in one
// transaction: a failure anywhere leaves rows, seal and log as they were.
//
// A save replaces the whole section, but a row sent again under its code
// (colourway name, line_code, op_no, callout_code, POM code; for the sections
// without a code, its position in the list) is written under the id it had.
// So the links other sections hold to it survive the save, and a section sent
// back unchanged leaves the snapshot and its seal byte for byte as they were.
// Rows whose code is gone are deleted, the links to them cleared first (the
// foreign keys are enforced); new codes get new rows.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/record_table.hpp"
#include "db/sqlite.hpp"
#include "lab/pack_records.hpp"
#include "lab/revisions.hpp"

namespace loomaris::lab {

// The pack and its working version (created when the pack has none), for an
// edit: not found for "tech pack" or "tech pack version"; "tech pack is
// locked" (409) for a locked pack, before any record is looked at.
PackWithVersion load_pack_for_edit(db::Connection& db, int64_t pack_id);

// What a save records in the pack's revision log.
struct SectionChange {
  std::string_view section;  // the section key, as the route names it
  std::string_view note;     // "Colourways updated", ...
};

// Runs `write_rows` and records the change (snapshot refresh, then the
// revision with {count, section}) in one transaction.
template <typename WriteRows>
void commit_section_change(db::Connection& db, const PackWithVersion& target, SectionChange change,
                           uint64_t count, WriteRows&& write_rows) {
  db::Transaction tx(db);
  write_rows();
  record_section_change(db, target.pack.id, target.version, change.section, change.note, count);
  tx.commit();
}

// The sort order a list row is stored with: the one sent, unless it is 0,
// which means none was given and the row's position (from 0) stands instead.
inline int64_t stored_sort_order(int64_t sent, size_t position) {
  return sent != 0 ? sent : static_cast<int64_t>(position);
}

// A saved list row as it is stored: its sort order settled by stored_sort_order.
template <typename Input>
Input with_stored_sort_order(Input row, size_t position) {
  row.sort_order = stored_sort_order(row.sort_order, position);
  return row;
}

// Which stored row each saved row is written over.
struct RowPlan {
  // Per saved row, in list order: the id it keeps, or none for a new row.
  std::vector<std::optional<int64_t>> ids;
  // The stored rows that no saved row keeps, in the order they were read.
  std::vector<int64_t> removed;
};

// `stored` holds the section's rows (id, key) in the order its readers list
// them; `keys` the key of each saved row in list order. A saved row keeps the
// first stored row with an equal key that no earlier saved row has kept, so
// repeated keys (colourway names may repeat) pair up in order, and a constant
// key pairs the rows by position.
template <typename Key>
RowPlan plan_rows(const std::vector<std::pair<int64_t, Key>>& stored,
                  const std::vector<Key>& keys) {
  std::map<Key, std::deque<int64_t>> free_ids;
  for (const auto& [id, key] : stored) free_ids[key].push_back(id);
  RowPlan plan;
  std::set<int64_t> kept;
  for (const Key& key : keys) {
    auto found = free_ids.find(key);
    if (found == free_ids.end() || found->second.empty()) {
      plan.ids.emplace_back();
      continue;
    }
    plan.ids.emplace_back(found->second.front());
    kept.insert(found->second.front());
    found->second.pop_front();
  }
  for (const auto& row : stored) {
    if (!kept.contains(row.first)) plan.removed.push_back(row.first);
  }
  return plan;
}

// The rows of one section of a version as (id, key) pairs: `sql` selects id
// and the key, ?1 the version, in the readers' order.
std::vector<std::pair<int64_t, std::string>> stored_text_keys(db::Connection& db,
                                                              const std::string& sql,
                                                              int64_t version_id);
std::vector<std::pair<int64_t, int64_t>> stored_int_keys(db::Connection& db, const std::string& sql,
                                                         int64_t version_id);

// The rows of a section without a code, paired with the saved rows by
// position: `sql` selects the ids, ?1 the version, in the readers' order.
RowPlan plan_by_position(db::Connection& db, const std::string& sql, int64_t version_id,
                         size_t count);

// How a section row is written.
enum class RowWrite {
  // A plain insert: the stored rows were deleted before.
  Insert,
  // A kept row is written over where it stands (others point at it), a new
  // one inserted.
  InPlace,
};

// "INSERT INTO {table} ({keys}, {columns}) VALUES (?1, ?2, ...)", the
// parameters numbered in that order; InPlace adds "ON CONFLICT({first key}) DO
// UPDATE SET {column} = excluded.{column}, ..." over the columns. A list
// section's keys are id (NULL for a new row) and version_id. The table and
// the names come from the writers' fixed lists, never from a request.
std::string section_row_sql(std::string_view table, std::span<const std::string_view> keys,
                            std::span<const std::string_view> columns, RowWrite mode);

// The keys of a list section's rows.
inline constexpr std::string_view kListRowKeys[] = {"id", "version_id"};

// Writes one list row through `sql` (section_row_sql over kListRowKeys and the
// columns of Table): ?1 the row id (none for a new row), ?2 the version, then
// the record's columns in Table's order.
template <typename Table>
void write_section_row(db::Connection& db, const std::string& sql, std::optional<int64_t> id,
                       int64_t version_id, const typename Table::Record& record) {
  db::Statement st = db.cached(sql);
  st.bind(1, id).bind(2, version_id);
  db::bind_columns<Table>(st, 3, record);
  st.run();
}

// Whether the query (a SELECT of one column) finds a row for the arguments.
template <typename... Args>
bool row_found(db::Connection& db, const std::string& sql, const Args&... args) {
  return db
      .query_row(
          sql, [](const db::Statement&) { return true; }, args...)
      .has_value();
}

// The values of a closed list joined by ", ", as the refusals name them.
std::string join_words(std::span<const std::string_view> words);

// Not found for "asset" when no stored file has the id, whatever the kind or
// owner of the one that has it.
void asset_exists(db::Connection& db, int64_t asset_id);

// The id of the row a section statement just wrote: the kept one, or the new one.
inline int64_t written_row_id(db::Connection& db, std::optional<int64_t> kept) {
  return kept ? *kept : db.last_insert_rowid();
}

}  // namespace loomaris::lab
