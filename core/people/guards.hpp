// The area guards: each names the acting user, loads it and asks user_can
// whether it may perform its area's action. A guard with an optional actor lets
// a request without one through; with a required actor it refuses it.
//
// Body guards read actor_id from the request body themselves and throw an
// Refusal worded as their area says (403 "forbidden", or 400 "validation"
// for a missing required actor). Actor-id guards take the id the caller read
// with actor_id_of and throw a CoreError (forbidden or validation).
// Both throw CoreError::not_found("user", id) for an id that names no user.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "people/user.hpp"

namespace loomaris::people {

// Body guards.
std::optional<User> check_tech_pack_edit(db::Connection& db, const std::optional<Json>& body);
User check_tech_pack_approve(db::Connection& db, const std::optional<Json>& body);
User check_rfq_send(db::Connection& db, const std::optional<Json>& body);
std::optional<User> check_costing_edit(db::Connection& db, const std::optional<Json>& body);
User check_costing_approve(db::Connection& db, const std::optional<Json>& body);
std::optional<User> check_team_roster_edit(db::Connection& db, const std::optional<Json>& body);
std::optional<User> check_production_edit(db::Connection& db, const std::optional<Json>& body);
void check_backup_ceo(db::Connection& db, const std::optional<Json>& body);

std::optional<User> check_tech_pack_edit(db::Connection& db, const Json& body);
User check_tech_pack_approve(db::Connection& db, const Json& body);
User check_rfq_send(db::Connection& db, const Json& body);
std::optional<User> check_costing_edit(db::Connection& db, const Json& body);
std::optional<User> check_team_roster_edit(db::Connection& db, const Json& body);
void check_backup_ceo(db::Connection& db, const Json& body);

// Actor-id guards.
std::optional<User> check_size_chart_edit(db::Connection& db, std::optional<int64_t> actor_id);
std::optional<User> check_stock_edit(db::Connection& db, std::optional<int64_t> actor_id);
std::optional<User> check_orders_edit(db::Connection& db, std::optional<int64_t> actor_id);
std::optional<User> check_social_edit(db::Connection& db, std::optional<int64_t> actor_id);
User check_social_approve(db::Connection& db, std::optional<int64_t> actor_id);
// Every change in the R&D Lab: the CEO, the Project Manager and the Marketer.
std::optional<User> check_rnd_edit(db::Connection& db, std::optional<int64_t> actor_id);
std::optional<User> check_marketing_edit(db::Connection& db, std::optional<int64_t> actor_id);
User check_marketing_approve(db::Connection& db, std::optional<int64_t> actor_id);
// Overriding the sample-before-bulk gate of a bulk production order.
User check_bulk_override(db::Connection& db, std::optional<int64_t> actor_id);
// Recording a quality check: a named, enabled user of any role. Validation
// without an actor, not found for an unknown one, forbidden "{u} is disabled —
// a disabled account cannot record a quality check".
User check_production_qc(db::Connection& db, std::optional<int64_t> actor_id);
// Moving a production order to another pack version: production approve, named always.
User check_production_version_move(db::Connection& db, std::optional<int64_t> actor_id);
// Moving a production order to `target`: cancelling asks production approve,
// shipping production edit or an enabled Warehouse Manager, any other move
// production edit. Forbidden "{u} ({r}) cannot move a production order to
// {target}". No actor passes: the caller says which moves need one.
void check_production_move(db::Connection& db, std::optional<int64_t> actor_id,
                           std::string_view target);

}  // namespace loomaris::people
