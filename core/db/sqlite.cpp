/*
 * Turns SQLite result codes into CoreError exceptions and ties SQLite handles to C++ lifetimes. A
 * Connection owns its handle and a cache of prepared statements; a Statement owns its sqlite3_stmt
 * or borrows one from that cache, and its destructor finalizes or resets it accordingly. Callers
 * bind, step, then read the current row. A Transaction sends its SQL through a Connection it only
 * refers to, so that Connection has to outlive it.
 */
#include "db/sqlite.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "db/foreign_schema.hpp"
#include "db/held_sum.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::db {

// The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067
// & 0xff is 19, SQLITE_CONSTRAINT. Plain and extended codes are thus sorted alike. A busy result
// drops the message.
CoreError sql_error(std::string message, int sqlite_code) {
  // Still locked by another program after the wait: a busy workspace, not a
  // fault. (SQLITE_LOCKED is a conflict inside this connection, a fault.)
  if ((sqlite_code & 0xff) == SQLITE_BUSY) return CoreError::busy();
  const bool constraint = (sqlite_code & 0xff) == SQLITE_CONSTRAINT;
  return CoreError::sql(std::move(message),
                        constraint ? SqlFailure::Constraint : SqlFailure::Other);
}

// Call this before anything else uses the connection, as message and code come from its last
// error. The extended code is kept only if its low byte agrees with rc; otherwise rc is used. db
// is null when SQLite could not allocate a handle.
CoreError sqlite_error(sqlite3* db, int rc) {
  const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int code = db ? sqlite3_extended_errcode(db) : rc;
  if (db && (code & 0xff) != (rc & 0xff)) code = rc;
  return sql_error(message ? message : sqlite3_errstr(rc), code);
}

// ---- Statement ----

Statement::Statement(sqlite3* db, sqlite3_stmt* stmt, bool owned)
    : db_(db), stmt_(stmt), owned_(owned) {}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), owned_(other.owned_) {
  other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    this->~Statement();
    db_ = other.db_;
    stmt_ = other.stmt_;
    owned_ = other.owned_;
    other.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() {
  if (!stmt_) return;
  if (owned_) {
    sqlite3_finalize(stmt_);
  } else {
    // A borrowed statement stays in the cache. The reset ends its read and its busy state, so
    // cached can hand it out again, and clearing the bindings keeps old values from the next user.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  stmt_ = nullptr;
}

void Statement::check_bind(int rc) {
  if (rc != SQLITE_OK) throw sqlite_error(db_, rc);
}

Statement& Statement::bind(int index, int64_t value) {
  check_bind(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}
Statement& Statement::bind(int index, double value) {
  check_bind(sqlite3_bind_double(stmt_, index, value));
  return *this;
}
Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may be gone before the
  // step.
  check_bind(
      sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}
Statement& Statement::bind(int index, const Blob& value) {
  check_bind(sqlite3_bind_blob64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT));
  return *this;
}
Statement& Statement::bind(int index, Null) {
  check_bind(sqlite3_bind_null(stmt_, index));
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  CoreError error = sqlite_error(db_, rc);
  sqlite3_reset(stmt_);
  throw error;
}

void Statement::run() {
  while (step()) {
  }
}

// Clears the bindings too, which sqlite3_reset alone does not: a parameter not bound again is NULL
// on the next run.
void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

ColumnType Statement::column_type(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
      return ColumnType::Integer;
    case SQLITE_FLOAT:
      return ColumnType::Real;
    case SQLITE_TEXT:
      return ColumnType::Text;
    case SQLITE_BLOB:
      return ColumnType::Blob;
    default:
      return ColumnType::Null;
  }
}

int Statement::column_count() const {
  return sqlite3_column_count(stmt_);
}

std::string Statement::column_name(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name ? name : "";
}

// An alias is looked through: for SELECT name AS n FROM vendors this gives vendors.name. The
// metadata calls need an SQLite built with SQLITE_ENABLE_COLUMN_METADATA.
std::string Statement::column_label(int column) const {
  // The table a result column comes from, where SQLite knows it (not for expressions).
  const char* table = sqlite3_column_table_name(stmt_, column);
  const char* origin = sqlite3_column_origin_name(stmt_, column);
  if (table && origin) return std::string(table) + "." + origin;
  return column_name(column);
}

void Statement::fail_column(int column, const char* wanted) const {
  // Indexed by ColumnType, so the order must match the enum: Text is 2 and gives TEXT.
  static const char* names[] = {"INTEGER", "REAL", "TEXT", "BLOB", "NULL"};
  throw CoreError::sql("column " + text::int_to_text(column) + " (" + column_label(column) +
                       ") holds " + names[static_cast<int>(column_type(column))] + ", expected " +
                       wanted);
}

int64_t Statement::get_int64(int column) const {
  // Without this check SQLite would convert silently, and the text 'abc' would read as 0.
  if (column_type(column) != ColumnType::Integer) fail_column(column, "INTEGER");
  return sqlite3_column_int64(stmt_, column);
}

double Statement::get_double(int column) const {
  auto type = column_type(column);
  if (type != ColumnType::Real && type != ColumnType::Integer) fail_column(column, "REAL");
  return sqlite3_column_double(stmt_, column);
}

std::string_view Statement::get_text_view(int column) const {
  if (column_type(column) != ColumnType::Text) fail_column(column, "TEXT");
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  std::string_view value(data ? data : "",
                         static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
  if (!text::is_valid_utf8(value)) {
    throw CoreError::sql("column " + text::int_to_text(column) + " (" + column_label(column) +
                         ") holds text that is not valid UTF-8");
  }
  return value;
}

std::string Statement::get_text(int column) const {
  return std::string(get_text_view(column));
}

Blob Statement::get_blob(int column) const {
  if (column_type(column) != ColumnType::Blob) fail_column(column, "BLOB");
  const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
  return Blob(data, data + sqlite3_column_bytes(stmt_, column));
}

std::optional<int64_t> Statement::get_opt_int64(int column) const {
  if (is_null(column)) return std::nullopt;
  return get_int64(column);
}
std::optional<double> Statement::get_opt_double(int column) const {
  if (is_null(column)) return std::nullopt;
  return get_double(column);
}
std::optional<std::string> Statement::get_opt_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return get_text(column);
}
std::optional<Blob> Statement::get_opt_blob(int column) const {
  if (is_null(column)) return std::nullopt;
  return get_blob(column);
}

// ---- Connection ----

Connection Connection::open(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  // SQLITE_OPEN_NOMUTEX leaves out the connection's own mutex, so two threads must not use it at
  // the same time.
  int rc = sqlite3_open_v2(
      path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    CoreError error = sqlite_error(db, rc);
    sqlite3_close(db);
    throw error;
  }
  sqlite3_extended_result_codes(db, 1);
  // Another program reading the file (a backup tool, the sqlite3 shell) holds
  // its lock for a moment: wait for it rather than fail.
  sqlite3_busy_timeout(db, kBusyTimeoutMillis);
  // From here the handle has an owner, so a throw from a later step closes it.
  Connection connection(db);
  // The file may come from a backup or another tool.
  distrust_schema(db);
  // A setting of the connection, not of the file, so it is made at each open; SQLite ignores it
  // inside a transaction.
  connection.exec("PRAGMA foreign_keys = ON");
  register_held_sum(db);
  return connection;
}

namespace {

// The journal mode the file has after asking for a write-ahead log. Leaving
// the rollback journal takes the write lock from inside a read, where SQLite
// never calls the busy handler: beside another program's writer (a new
// workspace, a restored database) it fails at once. So it is asked again
// after the pauses the busy handler itself would make, until the same
// kBusyTimeoutMillis have gone; then the busy refusal goes on.
std::string ask_for_write_ahead_log(Connection& db) {
  // The first retry waits 1 ms. The twelve pauses add up to 328 ms, after which the last one, 100
  // ms, repeats until the deadline.
  static constexpr int kPausesMillis[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMillis);
  for (size_t attempt = 0;; ++attempt) {
    try {
      Statement mode = db.prepare("PRAGMA journal_mode = WAL");
      return mode.step() ? mode.get_text(0) : std::string();
    } catch (const CoreError& e) {
      if (e.kind() != CoreErrorKind::Busy) throw;
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) throw;
      const auto pause =
          std::chrono::milliseconds(kPausesMillis[std::min(attempt, std::size(kPausesMillis) - 1)]);
      // Cut to the time left: with 30 ms to go, a pause of 100 ms becomes 30, and one last try
      // follows.
      std::this_thread::sleep_for(
          std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    }
  }
}

}  // namespace

void use_write_ahead_log(Connection& db) {
  const std::string now = ask_for_write_ahead_log(db);
  // SQLite can answer a refused change with the mode still in force instead of an error: a
  // database in memory reports memory.
  if (now != "wal") {
    throw sql_error("the database cannot use a write-ahead log (journal mode " + now + ")",
                    SQLITE_ERROR);
  }
  // Unlike the write-ahead log mode, this belongs to the connection and is not kept in the file.
  db.exec("PRAGMA synchronous = FULL");
}

Connection Connection::open_in_memory() {
  return open(":memory:");
}

// Statements hold the raw handle and go on working after a move. A Transaction refers to the
// Connection object itself, so do not move one while a transaction is open on it.
Connection::Connection(Connection&& other) noexcept
    : db_(other.db_), cache_(std::move(other.cache_)) {
  other.db_ = nullptr;
  other.cache_.clear();
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = other.db_;
    cache_ = std::move(other.cache_);
    other.db_ = nullptr;
    other.cache_.clear();
  }
  return *this;
}

Connection::~Connection() {
  close();
}

void Connection::close() {
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  cache_.clear();
  // Owned statements may still be alive here: sqlite3_close_v2 then puts off freeing the handle
  // until the last of them is finalized. Cached ones are already gone.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Stops at the first failing statement; those before it stay done unless a transaction is open.
// The text is copied because sqlite3_exec needs a terminating zero, which a string_view does not
// promise.
void Connection::exec(std::string_view sql) {
  std::string text(sql);
  char* message = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string why = message ? message : sqlite3_errstr(rc);
    int code = sqlite3_extended_errcode(db_);
    sqlite3_free(message);
    throw sql_error(why, code);
  }
}

Statement Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // Only the first statement in the text is compiled; text with several belongs in exec.
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) throw sqlite_error(db_, rc);
  return Statement(db_, stmt, true);
}

Statement Connection::cached(const std::string& sql) {
  // The exact text is the key and entries stay until close, so values belong in parameters, not in
  // the text.
  auto it = cache_.find(sql);
  if (it != cache_.end()) {
    // A statement still running (a nested use of the same text) gets a fresh copy.
    if (sqlite3_stmt_busy(it->second)) return prepare(sql);
    return Statement(db_, it->second, false);
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) throw sqlite_error(db_, rc);
  cache_.emplace(sql, stmt);
  return Statement(db_, stmt, false);
}

void Connection::throw_no_row() {
  throw CoreError::sql("Query returned no rows");
}

int64_t Connection::last_insert_rowid() const {
  return sqlite3_last_insert_rowid(db_);
}
int64_t Connection::changes() const {
  return sqlite3_changes64(db_);
}
bool Connection::in_transaction() const {
  return sqlite3_get_autocommit(db_) == 0;
}

bool Connection::table_exists(std::string_view name) {
  // What SQLite parsed, never the spelling of sqlite_master.type: a row
  // typed 'TABLE' is a table as much as one typed 'table'.
  Statement st =
      cached("SELECT 1 FROM pragma_table_list(?1) WHERE schema = 'main' AND type = 'table'");
  st.bind(1, name);
  return st.step();
}

// ---- Transaction ----

Transaction::Transaction(Connection& db, TransactionStart start) : db_(db) {
  if (db_.in_transaction()) {
    static std::atomic<uint64_t> counter{0};
    nested_ = true;
    // The counter is shared by all connections, so each savepoint gets a name of its own, such as
    // sp_1 and then sp_2. The start argument has no effect when nested.
    savepoint_ = "sp_" + text::uint_to_text(++counter);
    db_.exec("SAVEPOINT " + savepoint_);
  } else {
    db_.exec(start == TransactionStart::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
  }
}

void Transaction::commit() {
  if (done_) return;
  db_.exec(nested_ ? "RELEASE " + savepoint_ : std::string("COMMIT"));
  // Set only after the SQL succeeded, so a COMMIT that throws leaves the rollback to the
  // destructor. A released savepoint is still undone if the outer transaction rolls back.
  done_ = true;
}

Transaction::~Transaction() {
  if (done_) return;
  try {
    if (nested_) {
      // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE after it removes
      // it.
      db_.exec("ROLLBACK TO " + savepoint_);
      db_.exec("RELEASE " + savepoint_);
    } else if (db_.in_transaction()) {
      db_.exec("ROLLBACK");
    }
  } catch (...) {
    // Nothing more can be done while unwinding; SQLite rolls back on close.
  }
}

std::string quoted_identifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    // The name a"b becomes "a""b", so a quote inside cannot end the identifier early.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace loomaris::db
