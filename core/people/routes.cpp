#include "people/routes.hpp"

#include "people/app_facts.hpp"
#include "people/modules.hpp"
#include "people/permissions.hpp"
#include "people/session.hpp"
#include "people/team.hpp"
#include "people/user_management.hpp"

namespace loomaris::people {

namespace {

std::optional<api::ApiReply> route_users(api::CoreState& core, api::Route& r) {
  if (r.is("GET", {"users"})) return handle_get_users(core);
  if (r.is("POST", {"users"})) return handle_post_users(core, r.take_body());
  if (r.is("GET", {"users", "me", "can"})) return handle_get_users_me_can(core, r.raw_query);
  if (r.is("GET", {"users", "{}"})) return handle_get_users_item(core, r.seg(1));
  if (r.is("PUT", {"users", "{}"})) return handle_put_users(core, r.seg(1), r.take_body());
  if (r.is("POST", {"users", "{}", "disable"})) {
    return handle_post_users_enable_or_disable(core, r.seg(1), r.take_body(), true);
  }
  if (r.is("POST", {"users", "{}", "enable"})) {
    return handle_post_users_enable_or_disable(core, r.seg(1), r.take_body(), false);
  }
  if (r.is("POST", {"users", "{}", "reset-password"})) {
    return handle_post_users_reset_password(core, r.seg(1), r.take_body());
  }
  return std::nullopt;
}

std::optional<api::ApiReply> route_session(api::CoreState& core, api::Route& r) {
  if (r.is("POST", {"session", "change-password"})) {
    return handle_post_session_change_password(core, r.take_body());
  }
  if (r.is("POST", {"session", "disable"})) {
    return handle_post_session_enable_or_disable(core, r.take_body(), false);
  }
  if (r.is("POST", {"session", "enable"})) {
    return handle_post_session_enable_or_disable(core, r.take_body(), true);
  }
  if (r.is("POST", {"session", "login"})) return handle_post_session_login(core, r.take_body());
  if (r.is("POST", {"session", "logout"})) return handle_post_session_logout(core);
  if (r.is("GET", {"session", "me"})) return handle_get_session_me(core);
  return std::nullopt;
}

std::optional<api::ApiReply> route_team(api::CoreState& core, api::Route& r) {
  if (r.is("GET", {"team", "members"})) return handle_get_team_members(core, r.raw_query);
  if (r.is("POST", {"team", "members"})) return handle_post_team_members(core, r.take_body());
  if (r.is("PUT", {"team", "members", "{}"})) {
    return handle_put_team_members(core, r.seg(2), r.take_body());
  }
  if (r.is("GET", {"team", "pay-grants"})) return handle_get_team_pay_grants(core);
  if (r.is("PUT", {"team", "pay-grants", "{}"})) {
    return handle_put_team_pay_grants(core, r.seg(2), r.take_body());
  }
  if (r.is("GET", {"team", "role-bands"})) return handle_get_team_role_bands(core);
  if (r.is("POST", {"team", "role-bands"})) return handle_post_team_role_bands(core, r.take_body());
  return std::nullopt;
}

}  // namespace

std::optional<api::ApiReply> route_people(api::CoreState& core, api::Route& r) {
  if (r.segments.empty()) return std::nullopt;
  std::string_view area = r.segments[0];
  if (area == "users") return route_users(core, r);
  if (area == "session") return route_session(core, r);
  if (area == "team") return route_team(core, r);
  if (r.is("GET", {"meta"})) return handle_get_meta(core);
  if (r.is("GET", {"modules"})) return handle_get_modules(core);
  if (r.is("POST", {"modules", "{}", "toggle"})) {
    return handle_post_modules_toggle(core, r.seg(1), r.take_body());
  }
  return std::nullopt;
}

}  // namespace loomaris::people
