// A thin RAII wrapper over the SQLite C library: one connection, prepared
// statements with numbered parameters (?1, ?2, ...), strict typed column reads,
// and a transaction guard. Every failure is thrown as CoreError::sql with
// SQLite's own message, marked when it is a constraint failure.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/api_reply.hpp"
#include "base/core_error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace loomaris::db {

using Blob = std::vector<uint8_t>;

// SQL NULL, for binding.
struct Null {};
inline constexpr Null null{};

enum class ColumnType { Integer, Real, Text, Blob, Null };

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt, bool owned);
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binding, by parameter number (1-based, the n of ?n).
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind(int index, bool value) {
    return bind(index, static_cast<int64_t>(value ? 1 : 0));
  }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const std::string& value) {
    return bind(index, std::string_view(value));
  }
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const Blob& value);
  Statement& bind(int index, Null);
  // An optional of a kind that binds (so that `requires` can ask whether one does).
  template <typename T>
  requires requires(Statement& st, const T& v) { st.bind(1, v); }
  Statement& bind(int index, const std::optional<T>& value) {
    if (value) return bind(index, *value);
    return bind(index, null);
  }
  // Binds the arguments to ?1, ?2, ... in order.
  template <typename... Args>
  Statement& bind_all(const Args&... args) {
    int index = 0;
    (bind(++index, args), ...);
    return *this;
  }

  // One step: true while a row is available.
  bool step();
  // Runs to completion (for statements that return no rows).
  void run();
  void reset();

  // Column reads of the current row. The storage class must match: an INTEGER
  // read of a TEXT column is an error, as is NULL for a non-optional read; the
  // error names the table and column the value came from.
  // A REAL read accepts INTEGER (the value converted); text is checked as UTF-8.
  ColumnType column_type(int column) const;
  bool is_null(int column) const { return column_type(column) == ColumnType::Null; }
  int64_t get_int64(int column) const;
  double get_double(int column) const;
  std::string get_text(int column) const;
  // The same text without a copy, valid until the statement steps, resets or
  // is read as another kind.
  std::string_view get_text_view(int column) const;
  Blob get_blob(int column) const;
  bool get_bool(int column) const { return get_int64(column) != 0; }
  std::optional<int64_t> get_opt_int64(int column) const;
  std::optional<double> get_opt_double(int column) const;
  std::optional<std::string> get_opt_text(int column) const;
  std::optional<Blob> get_opt_blob(int column) const;
  int column_count() const;
  std::string column_name(int column) const;

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  // "table.column" for a column read straight from a table, else the result column's name.
  std::string column_label(int column) const;
  [[noreturn]] void fail_column(int column, const char* wanted) const;
  void check_bind(int rc);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool owned_ = true;
};

// How long a connection waits for another connection's lock before a
// statement fails with the busy refusal (503 "busy").
inline constexpr int kBusyTimeoutMillis = 5000;

class Connection {
 public:
  // Opens (creating if missing) the database file with foreign keys on and
  // the held_sum aggregate (db/held_sum.hpp), waiting up to kBusyTimeoutMillis
  // for a lock held elsewhere.
  static Connection open(const std::filesystem::path& path);
  static Connection open_in_memory();

  Connection() = default;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  bool is_open() const { return db_ != nullptr; }

  // Runs one or more statements without parameters (schema text, pragmas).
  void exec(std::string_view sql);
  // A fresh statement of its own.
  Statement prepare(std::string_view sql);
  // A statement from the connection's cache: prepared once, reset on every use.
  // The returned statement is borrowed; it must not outlive the connection.
  Statement cached(const std::string& sql);

  // Runs a statement with the arguments bound to ?1, ?2, ...; returns the rows changed.
  template <typename... Args>
  int64_t execute(const std::string& sql, const Args&... args) {
    Statement st = cached(sql);
    st.bind_all(args...);
    st.run();
    return changes();
  }

  // The first column of the single row of a query; throws when there is no row.
  template <typename... Args>
  int64_t query_int64(const std::string& sql, const Args&... args) {
    Statement st = cached(sql);
    st.bind_all(args...);
    if (!st.step()) throw_no_row();
    return st.get_int64(0);
  }
  template <typename... Args>
  std::optional<std::string> query_opt_text(const std::string& sql, const Args&... args) {
    Statement st = cached(sql);
    st.bind_all(args...);
    if (!st.step()) return std::nullopt;
    return st.get_opt_text(0);
  }

  // The first row of a query turned into a record by `map` (a function of the
  // statement standing on the row), or none when there is no row.
  template <typename Map, typename... Args>
  auto query_row(const std::string& sql, Map&& map, const Args&... args)
      -> std::optional<std::invoke_result_t<Map&, const Statement&>> {
    Statement st = cached(sql);
    st.bind_all(args...);
    if (!st.step()) return std::nullopt;
    return map(static_cast<const Statement&>(st));
  }
  // Every row of a query, each turned into a record by `map`, in order.
  template <typename Map, typename... Args>
  auto query_rows(const std::string& sql, Map&& map, const Args&... args)
      -> std::vector<std::invoke_result_t<Map&, const Statement&>> {
    Statement st = cached(sql);
    st.bind_all(args...);
    std::vector<std::invoke_result_t<Map&, const Statement&>> out;
    while (st.step()) out.push_back(map(static_cast<const Statement&>(st)));
    return out;
  }

  int64_t last_insert_rowid() const;
  int64_t changes() const;
  bool in_transaction() const;
  // Whether the main schema holds an ordinary table of that name (ASCII case
  // ignored, as SQLite compares names), as SQLite parsed it: a view or a
  // virtual table of the name is none.
  bool table_exists(std::string_view name);

  sqlite3* raw() const { return db_; }

  [[noreturn]] static void throw_no_row();

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  void close();

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// A name as an SQL identifier, for the places a name cannot be bound as a
// parameter (a table, a column, a schema): quoted, every quote in it doubled.
std::string quoted_identifier(const std::string& name);

// Puts the database file in write-ahead-log mode with full syncs: a commit
// appends to the log and syncs it once, where the rollback journal syncs the
// journal, its folder and the database, and a commit that returned still
// survives a power cut. The mode stays with the file. A file still in the
// rollback journal needs the write lock for the change: while another
// program holds it, this waits for it up to kBusyTimeoutMillis, as a write
// would, and then throws CoreError::busy. Throws CoreError::sql when the
// file does not take the mode (a database in memory, a read-only folder).
void use_write_ahead_log(Connection& db);

// How an outermost transaction begins: Immediate takes the write lock at once
// (a request that will write); Deferred takes it at the first write (the
// schema migrations, which read before they write).
enum class TransactionStart { Immediate, Deferred };

// Rolls back unless committed. Nests through savepoints when a transaction is open.
class Transaction {
 public:
  explicit Transaction(Connection& db, TransactionStart start = TransactionStart::Immediate);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void commit();

 private:
  Connection& db_;
  bool nested_ = false;
  bool done_ = false;
  std::string savepoint_;
};

// Runs `change` and builds its reply inside one transaction, committed only
// once a success reply is built: a reply that fails (a view read after the
// write), thrown or returned, undoes the write, so no request answers a
// failure after it has committed. Nested in a caller's transaction it is a
// savepoint.
template <typename Change>
ApiReply in_one_transaction(Connection& db, Change&& change) {
  Transaction tx(db);
  ApiReply reply = change();
  if (reply.status >= 200 && reply.status < 300) tx.commit();
  return reply;
}

// Runs `step` (a function of no arguments) inside a write transaction that
// begins before it reads anything: BEGIN IMMEDIATE waits for another
// program's writer and then holds the write lock, so every row the step reads
// to decide its change stays as read until the commit. What the step wrote is
// committed whether it returns or throws a CoreError: a refusal keeps what
// was written before it, as it would without the transaction (the audit row
// of a denial), and a transaction of its own inside it, a savepoint now, has
// undone its part already. The CoreError then goes on; any other failure
// rolls everything back. Returns the step's result.
template <typename Step>
auto in_write_transaction(Connection& db, Step&& step) -> std::invoke_result_t<Step&> {
  using Result = std::invoke_result_t<Step&>;
  Transaction tx(db);
  std::exception_ptr refusal;
  std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
  try {
    if constexpr (std::is_void_v<Result>) {
      step();
    } else {
      result.emplace(step());
    }
  } catch (const CoreError&) {
    refusal = std::current_exception();
  }
  // Some failures (a full disk, an I/O error) have rolled the whole
  // transaction back already; there is nothing left to commit then.
  if (db.in_transaction()) tx.commit();
  if (refusal) std::rethrow_exception(refusal);
  if constexpr (!std::is_void_v<Result>) return std::move(*result);
}

// A CoreError::sql with `message`: a constraint failure when SQLite's
// (extended) result code `sqlite_code` is one; CoreError::busy when the code
// says the database is still locked by another connection after the wait.
CoreError sql_error(std::string message, int sqlite_code);
// A CoreError::sql from the connection's last error.
CoreError sqlite_error(sqlite3* db, int rc);

}  // namespace loomaris::db
