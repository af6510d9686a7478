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

// POST /settings/backups — CEO guard (check_backup_ceo) — 400 body, workspace unavailable;
// 403 not the CEO; 404 user.
ApiReply handle_post_settings_backups(CoreState& core, const std::optional<Json>& body);
// GET /settings/backups — no guard — 400 workspace unavailable.
ApiReply handle_get_settings_backups(CoreState& core);
// POST /settings/support-bundle — CEO guard (check_backup_ceo) — 400 body, workspace
// unavailable; 403 not the CEO; 404 user.
ApiReply handle_post_settings_support_bundle(CoreState& core, const std::optional<Json>& body);
// POST /settings/restore — CEO guard (check_backup_ceo) — 400 body, file_name, workspace
// unavailable, a path, backup not found, not a sound backup; 403 not the CEO; 404 user.
ApiReply handle_post_settings_restore(CoreState& core, const std::optional<Json>& body);
// POST /settings/restore/import — CEO guard (check_backup_ceo) — 400 body, path, workspace
// unavailable, file missing or unreadable, over 1 GB, not .zip, bad backup; 403 not CEO; 404 user.
ApiReply handle_post_settings_restore_import(CoreState& core, const std::optional<Json>& body);
// POST /settings/restore/cancel — CEO guard (check_backup_ceo) — 400 body, workspace
// unavailable; 403 not the CEO; 404 user.
ApiReply handle_post_settings_restore_cancel(CoreState& core, const std::optional<Json>& body);
// GET /settings/restore — no guard — 400 workspace unavailable.
ApiReply handle_get_settings_restore(CoreState& core);

}  // namespace loomaris::workspace
