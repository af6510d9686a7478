// The append-only audit log. Writing a row never makes the surrounding
// operation fail: every insert error is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::people {

// The detail is the value's compact JSON text (members in ascending key order).
void insert_audit_log(db::Connection& db, std::optional<int64_t> user_id, std::string_view action,
                      const Json& detail);
// The user id is the body's actor_id when it is a JSON integer that fits; else NULL.
void insert_audit_log_from_body(CoreState& core, const Json& body, std::string_view action,
                                Json detail);
// The detail text as given; the user id is never NULL.
void insert_audit_log_text(db::Connection& db, int64_t user_id, std::string_view action,
                           std::string_view detail);
// The same with an optional user id (NULL when none), for the sign-in rows.
void insert_audit_log_text_opt(db::Connection& db, std::optional<int64_t> user_id,
                               std::string_view action, std::string_view detail);

}  // namespace loomaris::people
