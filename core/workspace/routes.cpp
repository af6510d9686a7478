#include "workspace/routes.hpp"

#include "workspace/settings_handlers.hpp"
#include "workspace/update_check.hpp"

namespace loomaris::workspace {

std::optional<api::ApiReply> route_workspace(api::CoreState& core, api::Route& route) {
  if (route.is("GET", {"settings", "backups"})) return handle_get_settings_backups(core);
  if (route.is("POST", {"settings", "backups"}))
    return handle_post_settings_backups(core, route.take_body());
  if (route.is("GET", {"settings", "restore"})) return handle_get_settings_restore(core);
  if (route.is("POST", {"settings", "restore"}))
    return handle_post_settings_restore(core, route.take_body());
  if (route.is("POST", {"settings", "restore", "cancel"})) {
    return handle_post_settings_restore_cancel(core, route.take_body());
  }
  if (route.is("POST", {"settings", "restore", "import"})) {
    return handle_post_settings_restore_import(core, route.take_body());
  }
  if (route.is("POST", {"settings", "support-bundle"})) {
    return handle_post_settings_support_bundle(core, route.take_body());
  }
  if (route.is("GET", {"updates"})) return handle_get_updates(core, route.raw_query);
  if (route.is("POST", {"updates", "check"}))
    return handle_post_updates_check(core, route.take_body());
  return std::nullopt;
}

}  // namespace loomaris::workspace
