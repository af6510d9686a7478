/*
 * Appends rows to the audit log. The other functions differ only in where the user id and the
 * detail text come from, and all end in insert_audit_log_text_opt, which runs the statement and
 * drops a CoreError.
 */
#include "people/audit.hpp"

#include "base/request_readers.hpp"
#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"

namespace loomaris::people {

namespace {

const std::string kInsertAudit =
    "INSERT INTO audit_log (user_id, action, detail) VALUES (?1, ?2, ?3)";

}  // namespace

void insert_audit_log_text_opt(db::Connection& db, std::optional<int64_t> user_id,
                               std::string_view action, std::string_view detail) {
  try {
    db.execute(kInsertAudit, user_id, action, detail);
  } catch (const CoreError&) {
    // An audit row never decides the outcome of the operation it records.
  }
}

void insert_audit_log(db::Connection& db, std::optional<int64_t> user_id, std::string_view action,
                      const Json& detail) {
  // The detail is turned into text before the call, outside the try block there, so an error
  // raised by the conversion reaches the caller.
  insert_audit_log_text_opt(db, user_id, action, json::to_compact(detail));
}

void insert_audit_log_from_body(CoreState& core, const Json& body, std::string_view action,
                                Json detail) {
  // The user is whoever the request body names as actor_id.
  insert_audit_log(core.db, json::get_i64(body, "actor_id"), action, detail);
}

void insert_audit_log_text(db::Connection& db, int64_t user_id, std::string_view action,
                           std::string_view detail) {
  insert_audit_log_text_opt(db, user_id, action, detail);
}

}  // namespace loomaris::people
