/*
 * Turns each kind of failure into its texts and into the status and code of a reply. The named
 * factories build the error, either through the constructor, which words the message by kind, or
 * through refusal(), which keeps the message as given. On reading, status(), code() and
 * reply_message() put a constraint failure first; status() and code() then take the error's own
 * value and last the default of its kind from reply_of().
 */
#include "base/core_error.hpp"

#include "text/number_text.hpp"

namespace loomaris {

namespace {

// The id is used for NotFound alone: the text "order" with id 7 gives "order not found: id 7". For
// NotFound and Locked the text names the thing concerned, while for most other kinds it is the
// detail after a prefix.
std::string display_of(CoreErrorKind kind, const std::string& text, int64_t id) {
  switch (kind) {
    case CoreErrorKind::Sql:
      return "database error: " + text;
    case CoreErrorKind::Json:
      return "json error: " + text;
    case CoreErrorKind::Io:
      return "io error: " + text;
    case CoreErrorKind::UnknownCore:
      return "unknown AI core codename: " + text +
             " (expected one of LMR\u00b7D1, LMR\u00b7L1, LMR\u00b7S1, LMR\u00b7V1, LMR\u00b7M1, "
             "LMR\u00b7B1)";
    case CoreErrorKind::InvalidJobStatus:
      return "invalid job status: " + text + " (expected queued, running, done or failed)";
    case CoreErrorKind::NotFound:
      return text + " not found: id " + text::int_to_text(id);
    case CoreErrorKind::Validation:
      return "validation error: " + text;
    case CoreErrorKind::Forbidden:
      return "forbidden: " + text;
    case CoreErrorKind::Unauthorized:
      return "unauthorized: " + text;
    case CoreErrorKind::Conflict:
      return "conflict: " + text;
    case CoreErrorKind::Locked:
      return text + " is locked";
    case CoreErrorKind::InvalidTransition:
      return "invalid status transition: " + text;
    case CoreErrorKind::UnsupportedSchemaVersion:
      return "unsupported schema version: " + text;
    case CoreErrorKind::Internal:
    case CoreErrorKind::Service:
    case CoreErrorKind::Busy:
      return text;
  }
  // Reached only by a value that matches no case. The switch has no default, so a compiler can
  // warn when a new kind is left out.
  return text;
}

const char* variant_name(CoreErrorKind kind) {
  switch (kind) {
    case CoreErrorKind::Sql:
      return "Sql";
    case CoreErrorKind::Json:
      return "Json";
    case CoreErrorKind::Io:
      return "Io";
    case CoreErrorKind::UnknownCore:
      return "UnknownCore";
    case CoreErrorKind::InvalidJobStatus:
      return "InvalidJobStatus";
    case CoreErrorKind::NotFound:
      return "NotFound";
    case CoreErrorKind::Validation:
      return "Validation";
    case CoreErrorKind::Forbidden:
      return "Forbidden";
    case CoreErrorKind::Unauthorized:
      return "Unauthorized";
    case CoreErrorKind::Conflict:
      return "Conflict";
    case CoreErrorKind::Locked:
      return "Locked";
    case CoreErrorKind::InvalidTransition:
      return "InvalidTransition";
    case CoreErrorKind::UnsupportedSchemaVersion:
      return "UnsupportedSchemaVersion";
    case CoreErrorKind::Internal:
      return "Internal";
    case CoreErrorKind::Service:
      return "Service";
    case CoreErrorKind::Busy:
      return "Busy";
  }
  return "?";
}

}  // namespace

// The display text is built from the members, because the `text` parameter has already been moved
// from by then.
CoreError::CoreError(CoreErrorKind kind, std::string text, int64_t id, SqlFailure sql_failure)
    : kind_(kind), text_(std::move(text)), id_(id), sql_failure_(sql_failure) {
  display_ = display_of(kind_, text_, id_);
}

// Replaces the prefixed display text that the constructor has just built: a Validation refusal
// with "name is empty" reads exactly so, without "validation error: " in front. An empty code
// leaves the choice to the kind's default in code().
CoreError CoreError::refusal(CoreErrorKind kind, std::string message, std::string code) {
  CoreError error(kind, std::move(message));
  error.wording_ = Wording::AsIs;
  error.display_ = error.text_;
  error.code_ = std::move(code);
  return error;
}

// The failure detail travels with the error so that a constraint failure can be answered as a
// conflict. The 0 fills the id, which the Sql wording ignores.
CoreError CoreError::sql(std::string message, SqlFailure failure) {
  return CoreError(CoreErrorKind::Sql, std::move(message), 0, failure);
}
CoreError CoreError::json(std::string m) {
  return CoreError(CoreErrorKind::Json, std::move(m));
}
CoreError CoreError::io(std::string m) {
  return CoreError(CoreErrorKind::Io, std::move(m));
}
CoreError CoreError::unknown_core(std::string c) {
  return CoreError(CoreErrorKind::UnknownCore, std::move(c));
}
CoreError CoreError::invalid_job_status(std::string s) {
  return CoreError(CoreErrorKind::InvalidJobStatus, std::move(s));
}
CoreError CoreError::not_found(std::string kind, int64_t id) {
  return CoreError(CoreErrorKind::NotFound, std::move(kind), id);
}
CoreError CoreError::validation(std::string m) {
  return CoreError(CoreErrorKind::Validation, std::move(m));
}
CoreError CoreError::forbidden(std::string m) {
  return CoreError(CoreErrorKind::Forbidden, std::move(m));
}
CoreError CoreError::unauthorized(std::string m) {
  return CoreError(CoreErrorKind::Unauthorized, std::move(m));
}
CoreError CoreError::conflict(std::string m) {
  return CoreError(CoreErrorKind::Conflict, std::move(m));
}
CoreError CoreError::locked(std::string kind) {
  return CoreError(CoreErrorKind::Locked, std::move(kind));
}
CoreError CoreError::invalid_transition(std::string m) {
  return CoreError(CoreErrorKind::InvalidTransition, std::move(m));
}
CoreError CoreError::unsupported_schema_version(std::string v) {
  return CoreError(CoreErrorKind::UnsupportedSchemaVersion, std::move(v));
}
CoreError CoreError::internal(std::string message) {
  return refusal(CoreErrorKind::Internal, std::move(message));
}
// The router compares a reply's status with this error's status to tell that the gate met another
// program's lock, so that test follows whatever reply_of() gives for Busy.
CoreError CoreError::busy() {
  return refusal(CoreErrorKind::Busy,
                 "the workspace is busy \u2014 another program is writing to it; try again");
}
// The status is set after refusal() has built the error. A status of 0 counts as unset and an
// empty code likewise, and each then falls back to the 500 and "internal" at the end of
// reply_of().
CoreError CoreError::service(uint16_t status, std::string code, std::string message) {
  CoreError error = refusal(CoreErrorKind::Service, std::move(message), std::move(code));
  error.status_ = status;
  return error;
}

namespace {

struct KindReply {
  uint16_t status;
  const char* code;
};

// The status also decides what happens to data: in the router's own write transaction a reply of
// 500 or more rolls back, while a lower one is returned normally and keeps what was written.
// Moving a kind across that line changes both.
KindReply reply_of(CoreErrorKind kind) {
  switch (kind) {
    case CoreErrorKind::Sql:
    case CoreErrorKind::Json:
    case CoreErrorKind::Io:
    case CoreErrorKind::UnsupportedSchemaVersion:
    case CoreErrorKind::Internal:
      return {500, "internal"};
    case CoreErrorKind::UnknownCore:
      return {400, "unknown_core"};
    case CoreErrorKind::InvalidJobStatus:
      return {400, "invalid_job_status"};
    case CoreErrorKind::NotFound:
      return {404, "not_found"};
    case CoreErrorKind::Validation:
      return {400, "validation"};
    case CoreErrorKind::Forbidden:
      return {403, "forbidden"};
    case CoreErrorKind::Unauthorized:
      return {401, "unauthorized"};
    case CoreErrorKind::Conflict:
      return {409, "conflict"};
    case CoreErrorKind::Locked:
      return {409, "locked"};
    case CoreErrorKind::InvalidTransition:
      return {409, "invalid_transition"};
    case CoreErrorKind::Busy:
      return {503, "busy"};
    case CoreErrorKind::Service:
      break;  // the failure names its own status and code
  }
  return {500, "internal"};
}

}  // namespace

// The constraint check comes first because such an error would otherwise get its kind's default,
// which for Sql is 500.
uint16_t CoreError::status() const {
  if (is_constraint_failure()) return 409;
  if (status_ != 0) return status_;
  return reply_of(kind_).status;
}

// The view points either at a string literal or into code_, so it must not outlive the error;
// error_to_reply() copies it into a string.
std::string_view CoreError::code() const {
  if (is_constraint_failure()) return "conflict";
  if (!code_.empty()) return code_;
  return reply_of(kind_).code;
}

// Uses text_ and not display_: "UNIQUE constraint failed: t.c" becomes "conflicts with existing
// data: UNIQUE constraint failed: t.c".
std::string CoreError::reply_message() const {
  // The database's own message: "database error: " would only repeat the kind.
  if (is_constraint_failure()) return "conflicts with existing data: " + text_;
  return display_;
}

// Shows the kind and the raw text, whatever the wording: a NotFound for "order" with id 7 gives
// "NotFound(order, 7)". The code and status that an error carries itself are left out.
std::string CoreError::debug() const {
  std::string out = variant_name(kind_);
  out += "(";
  out += text_;
  if (kind_ == CoreErrorKind::NotFound) out += ", " + text::int_to_text(id_);
  out += ")";
  return out;
}

}  // namespace loomaris
