// The one error type of the core. Every operation either returns its value or
// throws a CoreError; the router turns it into a reply at its edge.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace loomaris::api {

enum class CoreErrorKind {
  Sql,
  Json,
  Io,
  UnknownCore,
  InvalidJobStatus,
  NotFound,
  Validation,
  Forbidden,
  Unauthorized,
  Conflict,
  Locked,
  InvalidTransition,
  UnsupportedSchemaVersion,
};

class CoreError : public std::exception {
 public:
  // A failure of the database layer. `sqlite_code` is SQLite's extended result
  // code when SQLite reported it, 0 for failures of the binding itself (no row,
  // a column of another type).
  static CoreError sql(std::string message, int sqlite_code = 0);
  static CoreError json(std::string message);
  static CoreError io(std::string message);
  static CoreError unknown_core(std::string codename);
  static CoreError invalid_job_status(std::string status);
  static CoreError not_found(std::string kind, int64_t id);
  static CoreError validation(std::string message);
  static CoreError forbidden(std::string message);
  static CoreError unauthorized(std::string message);
  static CoreError conflict(std::string message);
  static CoreError locked(std::string kind);
  static CoreError invalid_transition(std::string message);
  static CoreError unsupported_schema_version(std::string version);

  CoreErrorKind kind() const { return kind_; }
  // The payload text: the message, the codename, the record kind, ...
  const std::string& text() const { return text_; }
  int64_t id() const { return id_; }
  int sqlite_code() const { return sqlite_code_; }
  // SQLite reported a constraint failure (unique, primary key, not null, check, foreign key).
  bool is_constraint_failure() const;

  // The display text ("validation error: ...").
  const std::string& display() const { return display_; }
  // The variant name with its payload, for diagnostics.
  std::string debug() const;
  const char* what() const noexcept override { return display_.c_str(); }

 private:
  CoreError(CoreErrorKind kind, std::string text, int64_t id = 0, int sqlite_code = 0);

  CoreErrorKind kind_;
  std::string text_;
  int64_t id_ = 0;
  int sqlite_code_ = 0;
  std::string display_;
};

// The display text of an error.
inline const std::string& fmt_core_error(const CoreError& e) { return e.display(); }

}  // namespace loomaris::api
