/*
 * Ties each method and path of the settings and updates areas to its handler. The small lambdas
 * give every handler one signature and pass on only what it needs: the state alone, the body moved
 * out of the request, or the raw query. Rows are grouped into areas, which also carry the sign-in
 * rule, and route_areas hands the areas out. The settings rows that POST leave the transaction to
 * their handler.
 */
#include "workspace/routes.hpp"

#include "workspace/settings_handlers.hpp"
#include "workspace/update_check.hpp"

namespace loomaris::workspace {

namespace {

using R = RouteRequest;

// The backup, restore and support-bundle requests work on files beside the
// database (a vacuumed copy, a staged replacement, a bundle), which no
// transaction covers, and the backup's VACUUM INTO cannot run inside one.
constexpr RouteRow kSettings[] = {
    {"GET", "settings/backups", [](CoreState& c, R&) { return handle_get_settings_backups(c); }},
    {"POST", "settings/backups",
     [](CoreState& c, R& r) { return handle_post_settings_backups(c, r.take_body()); }, nullptr,
     GetEffect::ReadsOnly, RequestTransaction::Handler},
    {"GET", "settings/restore", [](CoreState& c, R&) { return handle_get_settings_restore(c); }},
    {"POST", "settings/restore",
     [](CoreState& c, R& r) { return handle_post_settings_restore(c, r.take_body()); }, nullptr,
     GetEffect::ReadsOnly, RequestTransaction::Handler},
    {"POST", "settings/restore/cancel",
     [](CoreState& c, R& r) { return handle_post_settings_restore_cancel(c, r.take_body()); },
     nullptr, GetEffect::ReadsOnly, RequestTransaction::Handler},
    {"POST", "settings/restore/import",
     [](CoreState& c, R& r) { return handle_post_settings_restore_import(c, r.take_body()); },
     nullptr, GetEffect::ReadsOnly, RequestTransaction::Handler},
    {"POST", "settings/support-bundle",
     [](CoreState& c, R& r) { return handle_post_settings_support_bundle(c, r.take_body()); },
     nullptr, GetEffect::ReadsOnly, RequestTransaction::Handler},
};

// The check row leaves the first handler slot null and fills the next, whose lambda takes the
// SharedCore instead of a CoreState.
constexpr RouteRow kUpdates[] = {
    {"GET", "updates", [](CoreState& c, R& r) { return handle_get_updates(c, r.raw_query); }},
    {"POST", "updates/check", nullptr,
     [](SharedCore& s, R& r) { return handle_post_updates_check(s, r.take_body()); }},
};

constexpr RouteArea kAreas[] = {
    {"settings", SignInRule::ActorRequired, kSettings},
    {"updates", SignInRule::ActorRequired, kUpdates},
};

}  // namespace

std::span<const RouteArea> route_areas() {
  // The span views a constant table of static lifetime, so callers may keep it.
  return kAreas;
}

}  // namespace loomaris::workspace
