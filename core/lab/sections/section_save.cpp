/*
 * Holds the steps the section writers share: loading a pack for edit, reading stored keys,
 * building row SQL and pairing sent rows with stored ids. A writer calls load_pack_for_edit first,
 * so a locked pack is refused before its rows are tested or touched. The key readers supply
 * plan_rows with pairs of id and key, and section_row_sql builds the statement the planned rows
 * are written with.
 */
#include "lab/sections/section_save.hpp"

#include "base/core_error.hpp"
#include "lab/working_version.hpp"
#include "text/number_text.hpp"

namespace loomaris::lab {

PackWithVersion load_pack_for_edit(db::Connection& db, int64_t pack_id) {
  PackWithVersion target = load_pack_with_current_version(db, pack_id);
  if (target.pack.locked) throw CoreError::locked("tech pack");
  return target;
}

// The query must select the id first and the key second, and take the version as ?1.
std::vector<std::pair<int64_t, std::string>> stored_text_keys(db::Connection& db,
                                                              const std::string& sql,
                                                              int64_t version_id) {
  return db.query_rows(
      sql,
      [](const db::Statement& row) {
        return std::pair{row.get_int64(0), row.get_text(1)};
      },
      version_id);
}

std::vector<std::pair<int64_t, int64_t>> stored_int_keys(db::Connection& db, const std::string& sql,
                                                         int64_t version_id) {
  return db.query_rows(
      sql,
      [](const db::Statement& row) {
        return std::pair{row.get_int64(0), row.get_int64(1)};
      },
      version_id);
}

// For table t, keys id and version_id and column a, InPlace gives INSERT INTO t (id, version_id,
// a) VALUES (?1, ?2, ?3) ON CONFLICT(id) DO UPDATE SET a = excluded.a. Callers bind in that order,
// keys first.
std::string section_row_sql(std::string_view table, std::span<const std::string_view> keys,
                            std::span<const std::string_view> columns, RowWrite mode) {
  std::string names;
  std::string values;
  int parameter = 1;
  auto add = [&](std::string_view column) {
    if (parameter > 1) {
      names += ", ";
      values += ", ";
    }
    names += column;
    values += "?" + text::int_to_text(parameter++);
  };
  for (auto key : keys) add(key);
  std::string updates;
  for (auto column : columns) {
    add(column);
    if (!updates.empty()) updates += ", ";
    updates += std::string(column) + " = excluded." + std::string(column);
  }
  std::string sql =
      "INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + values + ")";
  // Only the first key is the conflict target, and no key is updated. This mode needs at least one
  // key and one column.
  if (mode == RowWrite::InPlace) {
    sql += " ON CONFLICT(" + std::string(keys.front()) + ") DO UPDATE SET " + updates;
  }
  return sql;
}

// Stored and sent rows all get the key 0, so only their order is left to pair them by.
RowPlan plan_by_position(db::Connection& db, const std::string& sql, int64_t version_id,
                         size_t count) {
  auto ids = db.query_rows(
      sql,
      [](const db::Statement& row) {
        return std::pair{row.get_int64(0), 0};
      },
      version_id);
  return plan_rows(ids, std::vector<int>(count, 0));
}

std::string join_words(std::span<const std::string_view> words) {
  std::string out;
  for (auto word : words) {
    if (!out.empty()) out += ", ";
    out += word;
  }
  return out;
}

// Answers by throwing: a plain return means the asset was found.
void asset_exists(db::Connection& db, int64_t asset_id) {
  auto found = db.query_row(
      "SELECT id FROM assets WHERE id = ?1",
      [](const db::Statement& row) { return row.get_int64(0); }, asset_id);
  if (!found) throw CoreError::not_found("asset", asset_id);
}

}  // namespace loomaris::lab
