/*
 * Answers the settings requests for backups, restores and the support bundle. A handler that
 * changes something first passes the body through ceo_body, then asks for the workspace folder,
 * does its file work and writes the audit entry last, so work that throws leaves no entry. Both
 * ways of staging a restore, from the backups folder or from a picked path, open the archive, hand
 * it to stage_restore_file and answer through staged_reply. The reading handlers need only the
 * workspace folder.
 */
#include "workspace/settings_handlers.hpp"

#include <optional>
#include <system_error>

#include "ai/model_pack_status.hpp"
#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "frame/program_hold.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "text/unicode.hpp"
#include "workspace/backup.hpp"
#include "workspace/backup_list.hpp"
#include "workspace/file_bytes.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/restore_files.hpp"
#include "workspace/restore_staging.hpp"
#include "workspace/support_bundle.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

// Gives a reference into the core's own state, so it holds only as long as that path stays set.
// The refusal carries the code workspace_unavailable beside its text.
const fs::path& require_workspace(const CoreState& core) {
  if (!core.workspace_dir) {
    throw CoreError::refusal(
        CoreErrorKind::Validation,
        "this workspace's file location is not set in this build — backup, restore and the "
        "support bundle are unavailable",
        "workspace_unavailable");
  }
  return *core.workspace_dir;
}

// The body as an object, then the CEO guard on it.
const Json& ceo_body(CoreState& core, const std::optional<Json>& body) {
  // The shape is checked before the guard, which reads the body. The reference returned points
  // into the caller's optional, which must outlive it.
  if (!body || !body->is_object()) throw validation_refusal("request body must be a JSON object");
  people::check_backup_ceo(core.db, *body);
  return *body;
}

// A missing key and a value that is not a string get the same refusal; an empty string passes
// here.
std::string required_text(const Json& body, const char* key, const char* refusal) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) throw validation_refusal(refusal);
  return it->get<std::string>();
}

// This program's name in the workspace, which its temporaries carry.
std::string program_name(const CoreState& core) {
  return core.program ? core.program->name() : std::string();
}

// Whether a waiting restore waits for another program on the workspace to
// close: only a program that holds the workspace alone applies it, at its
// start, so restarting this one alone would not.
bool restore_waits_for_other_program(CoreState& core) {
  // Without a program hold the answer is false, as nothing is known to wait for.
  return core.program && !core.program->holds_alone();
}

// The staging result, saying whether the restore waits for another program.
ApiReply staged_reply(CoreState& core, Json result) {
  result["waits_for_other_program"] = restore_waits_for_other_program(core);
  return ok_reply(std::move(result));
}

}  // namespace

ApiReply handle_post_settings_backups(CoreState& core, const std::optional<Json>& body) {
  const Json& b = ceo_body(core, body);
  const fs::path& workspace = require_workspace(core);
  // The backup is complete before the audit entry is written, because the entry takes its size and
  // file name from the result.
  Json result = create_backup(core.db, workspace, app_version_of(b), program_name(core));
  people::insert_audit_log_from_body(
      core, b, "workspace.backup_created",
      Json{{"bytes", result["bytes"]}, {"file_name", result["file_name"]}});
  return ApiReply{201, Json{{"backup", result}}};
}

ApiReply handle_get_settings_backups(CoreState& core) {
  return ok_reply(list_backups(require_workspace(core)));
}

ApiReply handle_post_settings_support_bundle(CoreState& core, const std::optional<Json>& body) {
  const Json& b = ceo_body(core, body);
  const fs::path& workspace = require_workspace(core);
  const Json models = ai::model_pack_status(*core.models);
  Json result = create_support_bundle(core.db, workspace, app_version_of(b), models);
  people::insert_audit_log_from_body(core, b, "workspace.support_bundle_created",
                                     Json{{"file_name", result["file_name"]}});
  return ApiReply{201, Json{{"bundle", result}}};
}

ApiReply handle_post_settings_restore(CoreState& core, const std::optional<Json>& body) {
  const Json& b = ceo_body(core, body);
  const std::string name = required_text(b, "file_name", "choose a backup file to restore");
  require_whole_path_field(b, "file_name");
  const fs::path& workspace = require_workspace(core);
  // A separator or two dots could lead the join below out of the backups folder. The test is on
  // the text alone, so a name like a..b.zip is refused too.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name.find("..") != std::string::npos) {
    throw CoreError::validation("choose a backup from the list — a file name, not a path");
  }
  // The optional lets the file be opened inside the try and still be there for the staging after
  // it. Any CoreError from opening is answered as a backup not found, whatever its kind.
  std::optional<ReadOnlyFile> archive;
  try {
    archive.emplace(workspace / kBackupsDir / name);
  } catch (const CoreError&) {
    throw CoreError::validation("backup file not found: " + name);
  }
  Json result = stage_restore_file(workspace, name, *archive, program_name(core), core.schema);
  people::insert_audit_log_from_body(core, b, "workspace.restore_staged",
                                     Json{{"file_name", name}});
  return staged_reply(core, std::move(result));
}

ApiReply handle_post_settings_restore_import(CoreState& core, const std::optional<Json>& body) {
  const Json& b = ceo_body(core, body);
  const fs::path path = required_text(b, "path", "choose a backup file to import");
  require_whole_path_field(b, "path");
  const fs::path& workspace = require_workspace(core);
  std::error_code ec;
  // The status follows symbolic links, so a link to an archive is judged by its target. A failed
  // lookup and a missing file share one refusal.
  fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st))
    throw CoreError::validation("that backup file could not be found — pick it again");
  if (fs::is_directory(st)) throw CoreError::validation("choose a backup file, not a folder");
  // A FIFO or a device would be read for ever, or wait for a writer.
  if (!fs::is_regular_file(st)) {
    throw CoreError::validation("that is not a regular file — choose a backup file");
  }
  uintmax_t size = fs::file_size(path, ec);
  if (ec) throw CoreError::validation("that backup file could not be found — pick it again");
  // The limit itself is allowed: 1073741824 bytes pass, one more is refused. This comes before the
  // archive is opened.
  if (size > kMaxImportBytes) {
    throw CoreError::validation(
        "this backup is larger than 1 GB and cannot be imported here — copy it into the app's "
        "backups folder "
        "and restore it from the list instead");
  }
  std::string name =
      path.has_filename() ? name_to_text(path.filename().native()) : "imported-backup.zip";
  const std::string lower = text::ascii_lower(name);
  // The length is tested first because the size is unsigned and subtracting 4 from a shorter one
  // would wrap round. Backup.ZIP passes, since the comparison uses the lowered copy, while the
  // name handed on keeps its own case.
  if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".zip") != 0) {
    throw CoreError::validation("a Orvanta backup is a .zip file — choose the backup archive");
  }
  std::optional<ReadOnlyFile> archive;
  try {
    archive.emplace(path);
  } catch (const CoreError&) {
    throw CoreError::validation("that backup file could not be read");
  }
  Json result = stage_restore_file(workspace, name, *archive, program_name(core), core.schema);
  people::insert_audit_log_from_body(core, b, "workspace.restore_import_staged",
                                     Json{{"source_file", result["source_file"]}});
  return staged_reply(core, std::move(result));
}

ApiReply handle_post_settings_restore_cancel(CoreState& core, const std::optional<Json>& body) {
  const Json& b = ceo_body(core, body);
  const fs::path& workspace = require_workspace(core);
  const fs::path staging = workspace / kPendingRestoreDir;
  std::error_code ec;
  // The link itself is looked at, not its target, so even a dangling link in the staging folder's
  // place is found and removed. With nothing staged the removal is skipped and the cancel still
  // succeeds, so repeating it does no harm.
  if (fs::exists(fs::symlink_status(staging, ec))) {
    fs::remove_all(staging, ec);
    if (ec) throw CoreError::io("cannot remove " + staging.string() + ": " + ec.message());
  }
  people::insert_audit_log_from_body(core, b, "workspace.restore_cancelled", Json::object());
  return ok_reply(Json{{"pending", nullptr}});
}

// With no marker, pending is null and the waiting flag is false without asking the program hold.
ApiReply handle_get_settings_restore(CoreState& core) {
  std::optional<Json> marker = read_pending_restore_marker(require_workspace(core));
  return ok_reply(
      Json{{"pending", marker ? *marker : Json(nullptr)},
           {"waits_for_other_program", marker && restore_waits_for_other_program(core)}});
}

}  // namespace loomaris::workspace
