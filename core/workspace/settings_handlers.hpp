// The /settings routes: backups, the backup list, restore staging, cancel and
// state, and the support bundle. Backup, restore and the support bundle are
// the CEO's actions; reading the lists is open to everyone.
#pragma once

#include <optional>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::workspace {

// The import reads the picked file whole; larger backups are restored from the list.
inline constexpr uint64_t kMaxImportBytes = uint64_t{1} << 30;

ApiReply handle_post_settings_backups(CoreState& core, const std::optional<Json>& body);
ApiReply handle_get_settings_backups(CoreState& core);
ApiReply handle_post_settings_support_bundle(CoreState& core, const std::optional<Json>& body);
ApiReply handle_post_settings_restore(CoreState& core, const std::optional<Json>& body);
ApiReply handle_post_settings_restore_import(CoreState& core, const std::optional<Json>& body);
ApiReply handle_post_settings_restore_cancel(CoreState& core, const std::optional<Json>& body);
ApiReply handle_get_settings_restore(CoreState& core);

}  // namespace loomaris::workspace
