// The staff roster, its salary bands, and who may see pay.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"
#include "json/stream_writer.hpp"
#include "people/user.hpp"

namespace loomaris::people {

struct TeamMember {
  int64_t id = 0;
  std::string display_name;
  std::string designation;
  std::string band;
  std::optional<int64_t> salary_minor;
  std::optional<std::string> currency;
  std::optional<std::string> joined_date;
  bool designer_assignable = false;
  int64_t designs_count = 0;
  std::optional<int64_t> user_id;
  std::string status;
  std::string created_at;
};

struct TeamMemberInput {
  std::string display_name;
  std::string designation;
  std::string band;
  std::optional<int64_t> salary_minor;
  std::optional<std::string> currency;
  std::optional<std::string> joined_date;
  bool designer_assignable = false;
  int64_t designs_count = 0;
  std::optional<int64_t> user_id;
  std::string status = "active";
};

std::optional<TeamMember> get_team_member(db::Connection& db, int64_t id);
// Without pay visibility the salary and its currency are left out;
// write_team_member streams the same bytes.
void write_team_member(json::StreamWriter& out, const TeamMember& member, bool pay_visible);
Json team_member_to_json(const TeamMember& member, bool pay_visible);
TeamMemberInput read_team_member_input(const Json& body);
// The trimmed name, designation and band, or a validation / not-found error.
std::tuple<std::string, std::string, std::string> validate_team_member(db::Connection& db,
                                                                       const TeamMemberInput& in);
std::optional<std::string> trim_joined_date(const std::optional<std::string>& date);

// No acting user: visible. The CEO: visible. A Project Manager: with a grant.
bool can_view_team_pay(CoreState& core, const std::optional<User>& viewer);
bool read_pay_visibility_grant(db::Connection& db, int64_t user_id);
void set_pay_visibility_grant(db::Connection& db, const User& actor, int64_t user_id, bool visible);

// GET /team/members?actor= — no guard; pay shown as the session or ?actor= may see it — 400 actor
// not an id; 404 user.
ApiReply handle_get_team_members(CoreState& core, std::string_view raw_query);
// POST /team/members — check_team_roster_edit, team-hiring on — 400 body, member checks;
// 403 denied, module off; 404 user.
ApiReply handle_post_team_members(CoreState& core, std::optional<Json> body);
// PUT /team/members/{id} — check_team_roster_edit, team-hiring on — 400 invalid id, body, member
// checks; 403 denied, module off; 404 team member or user.
ApiReply handle_put_team_members(CoreState& core, std::string_view id, std::optional<Json> body);
// GET /team/role-bands — no guard — no refusals.
ApiReply handle_get_team_role_bands(CoreState& core);
// POST /team/role-bands — check_team_roster_edit, team-hiring on — 400 body, name, salary_minor;
// 403 denied, module off; 404 user; 409 band name taken.
ApiReply handle_post_team_role_bands(CoreState& core, std::optional<Json> body);
// GET /team/pay-grants — no guard — no refusals.
ApiReply handle_get_team_pay_grants(CoreState& core);
// PUT /team/pay-grants/{user_id} — the CEO only, checked here; team-hiring on — 400 invalid id,
// body, no actor, visible; 403 not the CEO, module off; 404 actor or user.
ApiReply handle_put_team_pay_grants(CoreState& core, std::string_view id, std::optional<Json> body);

}  // namespace loomaris::people
