#include "workspace/staged_database.hpp"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/core_error.hpp"
#include "db/foreign_schema.hpp"
#include "db/migrations.hpp"
#include "db/sqlite.hpp"
#include "json/canonical_writer.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"
#include "workspace/backup.hpp"
#include "workspace/file_bytes.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDamagedDatabase =
    "the database inside this backup is damaged — restore refused";
constexpr const char* kMismatchedDatabase =
    "the database inside this backup does not match its manifest — restore refused";

// The schema the backup's file is attached under.
constexpr const char* kBackup = "backup";

[[noreturn]] void refuse(const std::string& text) {
  throw CoreError::validation(text);
}

// A table's name as the refusals give it: a JSON string.
std::string named(const std::string& table) {
  std::string out;
  json::append_string_literal(out, table);
  return out;
}

// Whether the schema holds an ordinary table of the name, as SQLite parsed
// it: a view, a virtual table or a shadow table of that name is none, and is
// never read.
bool is_ordinary_table(db::Connection& db, const std::string& table, const char* schema) {
  db::Statement st =
      db.prepare("SELECT 1 FROM pragma_table_list(?1) WHERE schema = ?2 AND type = 'table'");
  st.bind(1, table);
  st.bind(2, schema);
  return st.step();
}

// The backup's schema version, or none when it keeps none the program reads.
std::optional<int64_t> backup_schema_version(db::Connection& db) {
  if (!is_ordinary_table(db, "schema_meta", kBackup)) return std::nullopt;
  try {
    db::Statement st =
        db.prepare("SELECT value FROM backup.schema_meta WHERE key = 'schema_version'");
    // The value's text: an integer stored as such reads as its decimal.
    if (!st.step()) return std::nullopt;
    if (st.column_type(0) == db::ColumnType::Text) return text::parse_i64(st.get_text(0));
    if (st.column_type(0) == db::ColumnType::Integer) return st.get_int64(0);
  } catch (const CoreError& e) {
    if (e.kind() != CoreErrorKind::Sql) throw;
  }
  return std::nullopt;
}

// SQLite's quick_check of the backup's file, run on a connection of its own
// beside the copy, which reads the same file: the check adds no time of its
// own to the staging.
class BackupCheck {
 public:
  explicit BackupCheck(const fs::path& unpacked) : thread_([this, unpacked] { run(unpacked); }) {}
  ~BackupCheck() {
    if (thread_.joinable()) thread_.join();
  }
  BackupCheck(const BackupCheck&) = delete;
  BackupCheck& operator=(const BackupCheck&) = delete;

  // Whether SQLite found the file sound, once the check is done.
  bool sound() {
    if (thread_.joinable()) thread_.join();
    return sound_;
  }

 private:
  void run(const fs::path& unpacked) noexcept {
    try {
      db::Connection db = db::Connection::open_in_memory();
      db::attach_read_only(db, unpacked, kBackup);
      db::Statement check = db.prepare("PRAGMA backup.quick_check");
      sound_ = check.step() && !check.is_null(0) && check.get_text(0) == "ok";
    } catch (...) {
      sound_ = false;
    }
  }

  bool sound_ = false;
  std::thread thread_;
};

// The backup's refusals after the check of its file, in the order they were
// always given: a schema version this build does not make, code in it. The
// last is a courtesy that names what was found; the rebuild is what keeps
// every such object out.
int64_t check_backup(db::Connection& db) {
  std::optional<int64_t> version = backup_schema_version(db);
  if (!version || *version < 1 || *version > kAppSchemaVersion) refuse(kMismatchedDatabase);
  std::vector<db::SchemaObject> code = db::foreign_schema_objects(db, kBackup);
  if (!code.empty()) {
    refuse("the database inside this backup holds code that Loomaris never makes (" +
           db::describe_schema_objects(code) + ") — restore refused");
  }
  return *version;
}

// The program's own tables in the new database, SQLite's own left out.
std::vector<std::string> own_tables(db::Connection& db) {
  return db.query_rows(
      "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' AND "
      "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
      [](const db::Statement& st) { return st.get_text(0); });
}

// The stored columns of a table (a generated or hidden one holds no value of
// its own), by name as bytes: a crafted name need not be valid UTF-8.
std::vector<std::string> stored_columns(db::Connection& db, const std::string& table,
                                        const char* schema) {
  db::Statement st = db.prepare(
      "SELECT CAST(name AS BLOB) FROM pragma_table_xinfo(?1, ?2) WHERE hidden = 0 ORDER BY cid");
  st.bind(1, table);
  st.bind(2, schema);
  std::vector<std::string> out;
  while (st.step()) {
    if (st.column_type(0) != db::ColumnType::Blob) continue;
    const db::Blob name = st.get_blob(0);
    out.emplace_back(name.begin(), name.end());
  }
  return out;
}

// The refusal of a row the program's schema does not take.
[[noreturn]] void refuse_rows(const std::string& table, const std::string& why) {
  refuse("the table " + named(table) +
         " in this backup holds rows that Loomaris's own tables refuse (" + why +
         ") — restore refused");
}

// Copies the values of the table's columns that both schemas store, the
// backup's read only when it is an ordinary table there. Nothing of the
// backup's schema acts on this read: no trigger fires on a SELECT, a view or
// a virtual table is never read, a generated column is left out, a DEFAULT or
// CHECK is never evaluated, and no function its schema names may run
// (trusted_schema off). Only the new table's own constraints and defaults
// apply to what goes in.
void copy_table(db::Connection& db, const std::string& table) {
  if (!is_ordinary_table(db, table, kBackup)) return;
  const std::vector<std::string> theirs = stored_columns(db, table, kBackup);
  std::string columns;
  for (const std::string& column : stored_columns(db, table, "main")) {
    bool stored = false;
    for (const std::string& t : theirs) {
      if (text::ascii_iequals(t, column)) stored = true;
    }
    if (!stored) continue;
    if (!columns.empty()) columns += ", ";
    columns += db::quoted_identifier(column);
  }
  if (columns.empty()) return;
  try {
    db.exec("INSERT INTO main." + db::quoted_identifier(table) + " (" + columns + ") SELECT " +
            columns + " FROM backup." + db::quoted_identifier(table));
  } catch (const CoreError& e) {
    // A value its new column's type refuses (a text where an INTEGER
    // PRIMARY KEY stands) is a row refused as much as a constraint's is,
    // never a damaged file.
    if (!e.is_constraint_failure() && sqlite3_errcode(db.raw()) != SQLITE_MISMATCH) throw;
    refuse_rows(table, e.text());
  }
}

// The next id an AUTOINCREMENT table hands out stays past every id the
// backup's workspace ever gave, rows deleted since included.
void copy_sequences(db::Connection& db) {
  if (!is_ordinary_table(db, "sqlite_sequence", kBackup)) return;
  // Read from the new database's own schema, which this program has just
  // made: the backup's schema text is never read.
  const std::vector<std::string> counted = db.query_rows(
      "SELECT name FROM main.sqlite_master WHERE type = 'table' AND "
      "instr(upper(sql), 'AUTOINCREMENT') > 0",
      [](const db::Statement& st) { return st.get_text(0); });
  for (const std::string& table : counted) {
    // A count near the largest id would soon give no id again (SQLite then
    // refuses each insert as a full database), and one at 2^53 - 1 or past
    // gives ids the screens cannot name exactly: such a count stands only
    // where a copied row holds it, and the copy has counted past every row.
    std::optional<int64_t> seq = db.query_row(
        "SELECT seq FROM backup.sqlite_sequence WHERE name = ?1 COLLATE NOCASE AND "
        "typeof(seq) = 'integer' AND seq < 9007199254740991 ORDER BY seq DESC LIMIT 1",
        [](const db::Statement& st) { return st.get_int64(0); }, table);
    if (!seq) continue;
    if (db.execute("UPDATE main.sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1", table,
                   *seq) == 0) {
      db.execute("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?1, ?2)", table, *seq);
    }
  }
}

// The tables an area makes when first used, where the backup holds any of
// them: a workspace that never used them gets none, as before its backup.
void make_tables_made_when_used(db::Connection& db, std::span<const db::AreaSchema> schema) {
  for (const db::AreaSchema& area : schema) {
    if (!area.made_when_used) continue;
    const std::vector<std::string> before = own_tables(db);
    db::Transaction tx(db);
    area.made_when_used(db);
    bool held = false;
    for (const std::string& table : own_tables(db)) {
      bool made = true;
      for (const std::string& b : before) {
        if (b == table) made = false;
      }
      if (made && is_ordinary_table(db, table, kBackup)) held = true;
    }
    // Undone otherwise, sqlite_sequence with it.
    if (held) tx.commit();
  }
}

// Every program table's rows in one transaction, each table read once, the
// foreign keys checked once all are in.
void copy_rows(db::Connection& db) {
  // Foreign keys are checked after the copy, whatever the tables' order.
  db.exec("PRAGMA foreign_keys = OFF");
  db::Transaction tx(db);
  const std::vector<std::string> tables = own_tables(db);
  // A new schema's rows (a seed row of the move to '2') give way to the
  // backup's own.
  for (const std::string& table : tables)
    db.exec("DELETE FROM main." + db::quoted_identifier(table));
  for (const std::string& table : tables) copy_table(db, table);
  copy_sequences(db);
  db::Statement orphans =
      db.prepare("SELECT \"table\", parent FROM pragma_foreign_key_check(NULL, 'main')");
  if (orphans.step()) {
    refuse_rows(orphans.get_text(0),
                "a row names a row of " + named(orphans.get_text(1)) + " that is not there");
  }
  orphans = db::Statement();
  tx.commit();
}

void remove_file(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) throw CoreError::io("cannot remove " + path.string() + ": " + ec.message());
}

}  // namespace

void rebuild_staged_database(const fs::path& unpacked, std::span<const db::AreaSchema> schema) {
  if (schema.empty()) throw CoreError::internal("the restore was given no schema to rebuild with");
  const fs::path rebuilt = unpacked.parent_path() / "rebuilt.db";
  // A file SQLite cannot read (not a database, cut short, its pages or its
  // schema broken) is a damaged backup, refused like any other, before any
  // other refusal.
  BackupCheck check(unpacked);
  try {
    db::Connection db = db::Connection::open(rebuilt);
    // A new file read at once and synced once whole: no journal on the disk;
    // a cache that holds the indexes' pages as the rows go in.
    // The indexes are built as the rows go in: a cache that holds their
    // pages keeps the copy from reading them back from the file.
    db.exec("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA cache_size = -65536;");
    db::attach_read_only(db, unpacked, kBackup);
    const int64_t version = check_backup(db);
    db::create_schema_at_version(db, schema, version);
    make_tables_made_when_used(db, schema);
    copy_rows(db);
  } catch (const CoreError& e) {
    if (!check.sound() || e.kind() == CoreErrorKind::Sql) refuse(kDamagedDatabase);
    throw;
  }
  if (!check.sound()) refuse(kDamagedDatabase);
  // What SQLite made beside the backup's file goes with it: a log left
  // beside the new file would be read into it.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::path companion = unpacked;
    companion += suffix;
    remove_file(companion);
  }
  std::error_code ec;
  fs::rename(rebuilt, unpacked, ec);
  if (ec) throw CoreError::io("cannot move " + rebuilt.string() + ": " + ec.message());
  scrub_backup_snapshot(unpacked);
  // The scrub writes without syncs; the staged database becomes the live
  // one at the next start, so it is on the disk before the marker says so.
  sync_file_to_disk(unpacked);
}

}  // namespace loomaris::workspace
