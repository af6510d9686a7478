#include "db/migrations.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>

#include "db/rows.hpp"
#include "db/without_waiting.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::db {

namespace {

const char* const kSchemaVersionQuery =
    "SELECT value FROM schema_meta WHERE key = 'schema_version'";

// The runner's own table, made first, so that a file is at version '1' as soon
// as it has any table.
const char* const kSchemaMetaScript = R"SQL(
PRAGMA foreign_keys = ON;
CREATE TABLE schema_meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
INSERT INTO schema_meta (key, value) VALUES ('schema_version', '1');
)SQL";

bool has_schema_meta(Connection& db) {
  return db.table_exists("schema_meta");
}

// The version text, or none when schema_meta has no schema_version row.
std::optional<std::string> read_schema_version(Connection& db) {
  Statement st = db.prepare(kSchemaVersionQuery);
  if (!st.step()) return std::nullopt;
  return st.get_text(0);
}

// The move from '1' to '2': all or nothing, in one deferred transaction.
void migrate_v1_to_v2(Connection& db, std::span<const AreaSchema> areas) {
  Transaction tx(db, TransactionStart::Deferred);
  create_version2_tables(db, areas);
  for (const AreaSchema& area : areas) {
    if (area.version2_step) area.version2_step(db);
  }
  db.exec("UPDATE schema_meta SET value = '2' WHERE key = 'schema_version'");
  tx.commit();
}

// The table's column names; none when there is no such table.
std::vector<std::string> column_names_of(Connection& db, const std::string& table) {
  std::vector<std::string> names;
  Statement info = db.prepare("PRAGMA table_info(" + table + ")");
  while (std::optional<std::string> name = next_column_name_row(info)) {
    names.push_back(std::move(*name));
  }
  return names;
}

void add_missing_columns(Connection& db, const std::string& table, const ColumnList& columns,
                         std::vector<std::string> existing) {
  for (const auto& [column, declaration] : columns) {
    bool present = false;
    for (const std::string& name : existing) {
      if (text::ascii_iequals(name, column)) {
        present = true;
        break;
      }
    }
    if (present) continue;
    db.exec("ALTER TABLE " + table + " ADD COLUMN " + column + " " + declaration);
    existing.push_back(column);
  }
}

// The names a script of CREATE ... IF NOT EXISTS statements makes, or none
// when it holds any other statement (it then always runs): as many CREATE
// as IF NOT EXISTS as statement ends.
std::optional<std::vector<std::string_view>> names_made_if_missing(std::string_view script) {
  static constexpr std::string_view kCreate = "CREATE ";
  static constexpr std::string_view kIfNotExists = "IF NOT EXISTS ";
  std::vector<std::string_view> names;
  size_t creates = 0;
  for (size_t at = script.find(kCreate); at != std::string_view::npos;
       at = script.find(kCreate, at + 1)) {
    ++creates;
  }
  for (size_t at = script.find(kIfNotExists); at != std::string_view::npos;
       at = script.find(kIfNotExists, at + 1)) {
    size_t start = at + kIfNotExists.size();
    size_t end = start;
    auto in_name = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    while (end < script.size() && in_name(script[end])) ++end;
    if (end == start) return std::nullopt;
    names.push_back(script.substr(start, end - start));
  }
  const size_t ends = static_cast<size_t>(std::count(script.begin(), script.end(), ';'));
  if (names.size() != creates || ends != creates) return std::nullopt;
  return names;
}

// Whether every table and index the script makes is there already; parsing
// its statements only to find them there is most of a start's own work.
bool script_is_done(std::string_view script, const std::vector<std::string>& existing) {
  std::optional<std::vector<std::string_view>> names = names_made_if_missing(script);
  if (!names) return false;
  for (std::string_view name : *names) {
    bool found = false;
    for (const std::string& e : existing) {
      if (text::ascii_iequals(e, name)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path pre_v2_backup_path(const std::filesystem::path& db_path) {
  std::filesystem::path copy = db_path;
  copy += ".pre-v2-backup";
  return copy;
}

void take_pre_v2_copy(Connection& db, const std::filesystem::path& db_path) {
  std::error_code ec;
  if (!has_schema_meta(db)) return;
  std::optional<std::string> version = read_schema_version(db);
  if (!version || *version != "1") return;
  std::filesystem::path copy = pre_v2_backup_path(db_path);
  if (std::filesystem::exists(copy, ec) || std::filesystem::is_symlink(copy, ec)) return;
  // The target is bound, not spliced into the statement text.
  Statement vacuum = db.prepare("VACUUM INTO ?1");
  vacuum.bind(1, copy.string());
  try {
    vacuum.run();
  } catch (...) {
    // A copy cut short (a full disk) would otherwise stand in for a complete
    // one at the next start, and the migration would go ahead without it.
    std::filesystem::remove(copy, ec);
    throw;
  }
}

void create_first_version(Connection& db, std::span<const AreaSchema> areas) {
  db.exec(kSchemaMetaScript);
  for (const AreaSchema& area : areas) {
    if (area.first_version) db.exec(area.first_version);
  }
}

void create_schema_at_version(Connection& db, std::span<const AreaSchema> areas, int64_t version) {
  if (version != 1 && version != 2) {
    throw CoreError::unsupported_schema_version(text::int_to_text(version));
  }
  create_first_version(db, areas);
  if (version == 2) {
    migrate_v1_to_v2(db, areas);
    bring_tables_up_to_date(db, areas);
  }
}

void create_version2_tables(Connection& db, std::span<const AreaSchema> areas) {
  for (const AreaSchema& area : areas) {
    if (area.version2_tables) db.exec(area.version2_tables);
  }
}

void ensure_columns(Connection& db, const std::string& table, const ColumnList& columns) {
  add_missing_columns(db, table, columns, column_names_of(db, table));
}

void ensure_columns_if_table_exists(Connection& db, const std::string& table,
                                    const ColumnList& columns) {
  // One look at the table tells whether it exists and what it holds.
  std::vector<std::string> existing = column_names_of(db, table);
  if (existing.empty()) return;
  add_missing_columns(db, table, columns, std::move(existing));
}

void run_schema(Connection& db, std::span<const AreaSchema> areas) {
  // A new file and the move to '2' cannot be done without the write lock:
  // they wait their turn for it like any change.
  if (!has_schema_meta(db)) create_first_version(db, areas);
  std::optional<std::string> version = read_schema_version(db);
  if (!version) throw CoreError::sql("schema_meta has no schema_version row");
  if (*version == "1") {
    migrate_v1_to_v2(db, areas);
  } else if (*version != "2") {
    throw CoreError::unsupported_schema_version(*version);
  }
  bring_tables_up_to_date(db, areas);
  keep_start_rows(db, areas);
}

void bring_tables_up_to_date(Connection& db, std::span<const AreaSchema> areas) {
  auto steps = [&] {
    // The tables and their indexes as SQLite parsed them, whatever the
    // spelling of their rows' type.
    const std::vector<std::string> existing = db.query_rows(
        "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
        "UNION ALL SELECT i.name FROM pragma_table_list AS t, pragma_index_list(t.name, 'main') "
        "AS i WHERE t.schema = 'main' AND t.type = 'table'",
        [](const Statement& st) { return st.get_text(0); });
    for (const AreaSchema& area : areas) {
      if (area.every_start_tables && !script_is_done(area.every_start_tables, existing)) {
        db.exec(area.every_start_tables);
      }
      if (area.every_start) area.every_start(db);
    }
  };
  // On a whole schema every step only reads, so another program's write
  // lock holds nothing up. A table or column a newer release adds cannot be
  // left out (the program's statements name it): then the steps run again
  // in a write transaction that waits its turn.
  try {
    without_waiting(db, steps);
    return;
  } catch (const CoreError& e) {
    if (e.kind() != CoreErrorKind::Busy) throw;
  }
  Transaction tx(db);
  steps();
  tx.commit();
}

void keep_start_rows(Connection& db, std::span<const AreaSchema> areas) {
  for (const AreaSchema& area : areas) {
    if (!area.every_start_rows) continue;
    // Each area's rows on their own, so that one area's write held off by
    // another program leaves the others' in place.
    try {
      without_waiting(db, [&] { area.every_start_rows(db); });
    } catch (const CoreError& e) {
      if (e.kind() != CoreErrorKind::Busy) throw;
    }
  }
}

}  // namespace loomaris::db
