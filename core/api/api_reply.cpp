/*
 * Builds the error body shared by all failures and maps each kind of core error to a status and a
 * code. The message is the error's display text, so the caller sees the same wording that what()
 * gives.
 */
#include "api/api_reply.hpp"

namespace loomaris::api {

ApiReply error_reply(uint16_t status, std::string code, std::string message) {
  Json error = Json::object();
  error["code"] = std::move(code);
  error["message"] = std::move(message);
  Json body = Json::object();
  body["error"] = std::move(error);
  return ApiReply{status, std::move(body)};
}

ApiReply error_to_reply(const CoreError& error) {
  // This test has to come before the switch: a constraint failure reported as an Sql error would
  // otherwise be answered with 500 instead of 409.
  if (error.is_constraint_failure()) {
    return error_reply(409, "conflict", "conflicts with existing data: " + error.display());
  }
  // Conflict, Locked and InvalidTransition share status 409, so a client tells them apart by the
  // code. With no default label, a compiler can warn when a new kind has no case.
  switch (error.kind()) {
    case CoreErrorKind::Sql:
    case CoreErrorKind::Json:
    case CoreErrorKind::Io:
    case CoreErrorKind::UnsupportedSchemaVersion:
      return error_reply(500, "internal", error.display());
    case CoreErrorKind::UnknownCore: return error_reply(400, "unknown_core", error.display());
    case CoreErrorKind::InvalidJobStatus:
      return error_reply(400, "invalid_job_status", error.display());
    case CoreErrorKind::NotFound: return error_reply(404, "not_found", error.display());
    case CoreErrorKind::Validation: return error_reply(400, "validation", error.display());
    case CoreErrorKind::Forbidden: return error_reply(403, "forbidden", error.display());
    case CoreErrorKind::Unauthorized: return error_reply(401, "unauthorized", error.display());
    case CoreErrorKind::Conflict: return error_reply(409, "conflict", error.display());
    case CoreErrorKind::Locked: return error_reply(409, "locked", error.display());
    case CoreErrorKind::InvalidTransition:
      return error_reply(409, "invalid_transition", error.display());
  }
  // Every declared kind returns above; this answers for a value outside the enumeration.
  return error_reply(500, "internal", error.display());
}

}  // namespace loomaris::api
