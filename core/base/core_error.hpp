// The one error type of the core. Every operation either returns its value or
// throws a CoreError; the router turns it into a reply at its edge.
//
// An error carries its kind, and from the kind its status and code, and one of
// two wordings: the core's own failures read behind their kind's prefix
// ("validation error: share_pct must be …"), while a refusal that a handler,
// a guard or a request reader words whole reads as it is ("invalid id: x").
// The wording is chosen where the error is made, never by how it travels.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace loomaris {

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
  // A fault of the program itself (a row gone right after its write, a part
  // this build lacks): 500 "internal", worded whole.
  Internal,
  // The maker's online service failed or refused, or cannot be called: the
  // reply's status and code are the ones the failure names, worded whole.
  Service,
  // Another program holds the workspace's database past the wait for it:
  // 503 "busy", worded whole; the request may simply be sent again.
  Busy,
};

enum class Wording { Prefixed, AsIs };

// What the store says of a database failure: a constraint failed (unique,
// primary key, not null, check, foreign key), or anything else. The store
// layer (db/) reads it from the database's own result code.
enum class SqlFailure { Other, Constraint };

class CoreError : public std::exception {
 public:
  // A failure of the database layer: a constraint failure when the store says
  // so, anything else (no row, a column of another type, ...) otherwise.
  static CoreError sql(std::string message, SqlFailure failure = SqlFailure::Other);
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
  static CoreError internal(std::string message);
  static CoreError service(uint16_t status, std::string code, std::string message);
  // "the workspace is busy — another program is writing to it; try again".
  static CoreError busy();

  // A refusal worded whole by its maker: the message is shown as is, with the
  // kind's status and the kind's code unless another code is named
  // ("password_change_required", "workspace_unavailable", ...).
  static CoreError refusal(CoreErrorKind kind, std::string message, std::string code = {});

  CoreErrorKind kind() const { return kind_; }
  Wording wording() const { return wording_; }
  // The payload text: the message, the codename, the record kind, ...
  const std::string& text() const { return text_; }
  int64_t id() const { return id_; }
  // The store reported a constraint failure (unique, primary key, not null, check, foreign key).
  bool is_constraint_failure() const { return sql_failure_ == SqlFailure::Constraint; }

  // The reply's status and code: the kind's, except that a constraint failure
  // is a 409 "conflict", a refusal may name its own code and a service failure
  // carries both.
  uint16_t status() const;
  std::string_view code() const;
  // The reply's message: the display text; for a constraint failure
  // "conflicts with existing data: " and the database's own message.
  std::string reply_message() const;

  // The display text: "validation error: ..." when prefixed, the text when as is.
  const std::string& display() const { return display_; }
  // The variant name with its payload, for diagnostics.
  std::string debug() const;
  const char* what() const noexcept override { return display_.c_str(); }

 private:
  CoreError(CoreErrorKind kind, std::string text, int64_t id = 0,
            SqlFailure sql_failure = SqlFailure::Other);

  CoreErrorKind kind_;
  Wording wording_ = Wording::Prefixed;
  std::string text_;
  int64_t id_ = 0;
  SqlFailure sql_failure_ = SqlFailure::Other;
  uint16_t status_ = 0;  // a service failure's own status; 0 for the kind's
  std::string code_;     // a refusal's own code; empty for the kind's
  std::string display_;
};

// The display text of an error.
inline const std::string& fmt_core_error(const CoreError& e) {
  return e.display();
}

// A 400 "validation" refusal with the sentence alone.
inline CoreError validation_refusal(std::string message) {
  return CoreError::refusal(CoreErrorKind::Validation, std::move(message));
}

}  // namespace loomaris
