// The /settings routes: backups, the backup list, restore staging, cancel and
// state, and the support bundle. Backup, restore and the support bundle are
// the CEO's actions; reading the lists is open to everyone.
#pragma once

#include <optional>

#include "api/api_reply.hpp"
#include "api/core_state.hpp"
#include "json/json.hpp"

namespace loomaris::workspace {

// The import reads the picked file whole; larger backups are restored from the list.
inline constexpr uint64_t kMaxImportBytes = uint64_t{1} << 30;

api::ApiReply handle_post_settings_backups(api::CoreState& core, const std::optional<Json>& body);
api::ApiReply handle_get_settings_backups(api::CoreState& core);
api::ApiReply handle_post_settings_support_bundle(api::CoreState& core,
                                                  const std::optional<Json>& body);
api::ApiReply handle_post_settings_restore(api::CoreState& core, const std::optional<Json>& body);
api::ApiReply handle_post_settings_restore_import(api::CoreState& core,
                                                  const std::optional<Json>& body);
api::ApiReply handle_post_settings_restore_cancel(api::CoreState& core,
                                                  const std::optional<Json>& body);
api::ApiReply handle_get_settings_restore(api::CoreState& core);

}  // namespace loomaris::workspace
