/*
 * Ties the people URLs to their handlers: each row joins a method and a path pattern to a small
 * adapter, and kAreas groups the rows by first path segment with the sign-in rule for that group.
 * An adapter does no work of its own beyond picking what its handler needs from the request, such
 * as a path segment, the raw query or the body. Bad ids, bad bodies and missing rights are
 * therefore refused further in, by the handlers. The tables are constants, and route_areas hands
 * out a view of them.
 */
#include "people/routes.hpp"

#include "people/app_facts.hpp"
#include "people/modules.hpp"
#include "people/permissions.hpp"
#include "people/session.hpp"
#include "people/team.hpp"
#include "people/user_management.hpp"

namespace loomaris::people {

namespace {

using R = RouteRequest;

// Segments count from zero with the area name first, so for PUT /users/7 seg(1) is "7".
constexpr RouteRow kUsers[] = {
    {"GET", "users", [](CoreState& c, R&) { return handle_get_users(c); }},
    {"POST", "users", [](CoreState& c, R& r) { return handle_post_users(c, r.take_body()); }},
    {"GET", "users/me/can",
     [](CoreState& c, R& r) { return handle_get_users_me_can(c, r.raw_query); }},
    {"GET", "users/{}", [](CoreState& c, R& r) { return handle_get_users_item(c, r.seg(1)); }},
    {"PUT", "users/{}",
     [](CoreState& c, R& r) { return handle_put_users(c, r.seg(1), r.take_body()); }},
    {"POST", "users/{}/disable",
     [](CoreState& c, R& r) {
       // Disable and enable share one handler, and the constant passed here is what tells them
       // apart; swapping the two would still compile.
       return handle_post_users_enable_or_disable(c, r.seg(1), r.take_body(),
                                                  AccountSwitch::Disable);
     }},
    {"POST", "users/{}/enable",
     [](CoreState& c, R& r) {
       return handle_post_users_enable_or_disable(c, r.seg(1), r.take_body(),
                                                  AccountSwitch::Enable);
     }},
    {"POST", "users/{}/reset-password",
     [](CoreState& c, R& r) {
       return handle_post_users_reset_password(c, r.seg(1), r.take_body());
     }},
};

// None of these paths carries an id, because there is at most one session and the handlers look it
// up themselves.
constexpr RouteRow kSession[] = {
    {"POST", "session/change-password",
     [](CoreState& c, R& r) { return handle_post_session_change_password(c, r.take_body()); }},
    {"POST", "session/disable",
     [](CoreState& c, R& r) {
       // The direction comes from the path, not from a field in the body.
       return handle_post_session_enable_or_disable(c, r.take_body(), SignInSwitch::TurnOff);
     }},
    {"POST", "session/enable",
     [](CoreState& c, R& r) {
       return handle_post_session_enable_or_disable(c, r.take_body(), SignInSwitch::TurnOn);
     }},
    {"POST", "session/login",
     [](CoreState& c, R& r) { return handle_post_session_login(c, r.take_body()); }},
    {"POST", "session/logout", [](CoreState& c, R&) { return handle_post_session_logout(c); }},
    {"GET", "session/me", [](CoreState& c, R&) { return handle_get_session_me(c); }},
};

// The placeholder is the third segment here, so the index is 2 where the users rows use 1: PUT
// /team/members/7 gives seg(2) as "7".
constexpr RouteRow kTeam[] = {
    {"GET", "team/members",
     [](CoreState& c, R& r) { return handle_get_team_members(c, r.raw_query); }},
    {"POST", "team/members",
     [](CoreState& c, R& r) { return handle_post_team_members(c, r.take_body()); }},
    {"PUT", "team/members/{}",
     [](CoreState& c, R& r) { return handle_put_team_members(c, r.seg(2), r.take_body()); }},
    {"GET", "team/pay-grants", [](CoreState& c, R&) { return handle_get_team_pay_grants(c); }},
    {"PUT", "team/pay-grants/{}",
     [](CoreState& c, R& r) { return handle_put_team_pay_grants(c, r.seg(2), r.take_body()); }},
    {"GET", "team/role-bands", [](CoreState& c, R&) { return handle_get_team_role_bands(c); }},
    {"POST", "team/role-bands",
     [](CoreState& c, R& r) { return handle_post_team_role_bands(c, r.take_body()); }},
};

constexpr RouteRow kMeta[] = {
    {"GET", "meta", [](CoreState& c, R&) { return handle_get_meta(c); }},
};

// The placeholder sits between two fixed words, so seg(1) is the module named in the path.
constexpr RouteRow kModules[] = {
    {"GET", "modules", [](CoreState& c, R&) { return handle_get_modules(c); }},
    {"POST", "modules/{}/toggle",
     [](CoreState& c, R& r) { return handle_post_modules_toggle(c, r.seg(1), r.take_body()); }},
};

// Every /session request passes the gate: those handlers check for themselves.
constexpr RouteArea kAreas[] = {
    {"users", SignInRule::ActorRequired, kUsers},
    {"session", SignInRule::SignInRequests, kSession},
    {"team", SignInRule::ActorRequired, kTeam},
    {"meta", SignInRule::ActorRequired, kMeta},
    {"modules", SignInRule::ActorRequired, kModules},
};

}  // namespace

// The span points at a constant array that lives as long as the program, so callers may keep it
// and must not free it.
std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::people
