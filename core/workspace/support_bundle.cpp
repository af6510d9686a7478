/*
 * Gathers facts about the installation and its recent activity into one JSON report and writes it
 * as the single member support.json of a ZIP archive in the workspace's support folder.
 * create_support_bundle drives the work: it reads settings and recent rows from the database,
 * builds the report, packs it in memory and only then writes the file. Error texts of jobs, outbox
 * rows and model downloads pass through scrubbed_or_null on their way into the report. The answer
 * describes the written file by name, path, size and digest.
 */
#include "workspace/support_bundle.hpp"

#include <system_error>

#include "base/core_error.hpp"
#include "base/digest.hpp"
#include "base/workspace_folder.hpp"
#include "dispatch/recent_outbox.hpp"
#include "frame/settings.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "people/session.hpp"
#include "workspace/backup.hpp"
#include "workspace/error_scrub.hpp"
#include "workspace/file_bytes.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/restore_files.hpp"
#include "workspace/zip_writer.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

// One limit serves job, outbox and model download errors alike, since all of them go through
// scrubbed_or_null.
constexpr size_t kMaxErrorChars = 200;

#if defined(__x86_64__)
// Chosen when the program is compiled, so the report names the architecture of the build.
constexpr const char* kArch = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kArch = "aarch64";
#else
constexpr const char* kArch = "unknown";
#endif

// A NULL column becomes a JSON null, so the key is present in the report either way.
Json opt_text(const db::Statement& st, int column) {
  std::optional<std::string> v = st.get_opt_text(column);
  return v ? Json(*v) : Json(nullptr);
}

// A value that is not a string becomes null: an object or number in a text's place is dropped
// rather than copied unscrubbed.
Json scrubbed_or_null(const Json& v) {
  return v.is_string() ? Json(scrub_error_text(v.get_ref<const std::string&>(), kMaxErrorChars))
                       : Json(nullptr);
}

// {"code", "message"} of a failed job's result, or null.
Json job_error(const std::string& status, const std::optional<std::string>& result_json) {
  if (status != "failed" || !result_json) return nullptr;
  // A result that does not parse, or has no error in it, gives null, so one odd row does not cost
  // the whole bundle.
  std::optional<Json> result = json::try_parse_strict(*result_json);
  if (!result || !result->is_object() || !result->contains("error")) return nullptr;
  const Json& error = (*result)["error"];
  // An error of another shape, such as a plain string, still shows that there was one: both fields
  // are null and its content is left out.
  if (!error.is_object()) return Json{{"code", nullptr}, {"message", nullptr}};
  Json code = error.contains("code") ? error["code"] : Json(nullptr);
  // Only a text code needs scrubbing; a numeric one passes through as it is.
  if (code.is_string()) code = scrubbed_or_null(code);
  return Json{
      {"code", code},
      {"message", error.contains("message") ? scrubbed_or_null(error["message"]) : nullptr}};
}

// The model status with its download error scrubbed like the others.
Json scrubbed_model_status(Json status) {
  // The status came by value, so the edits below stay out of the caller's object. Indexing with
  // "error" adds a null member when the download has none, which the is_object test then passes
  // over.
  if (status.is_object() && status.contains("download") && status["download"].is_object()) {
    Json& error = status["download"]["error"];
    if (error.is_object()) {
      for (const char* key : {"code", "message"}) {
        if (error.contains(key) && error[key].is_string())
          error[key] = scrubbed_or_null(error[key]);
      }
    }
  }
  return status;
}

}  // namespace

Json recent_jobs_json(db::Connection& db) {
  Json items = Json::array();
  // The id gives the order, so "newest" means last inserted, not last updated.
  db::Statement st = db.prepare(
      "SELECT id, kind, core, status, result_json, created_at, updated_at FROM jobs ORDER BY id "
      "DESC LIMIT 25");
  while (st.step()) {
    // The column numbers follow the SELECT list (3 status, 4 result_json, 5 and 6 the times); a
    // change to that list must change them too.
    const std::string status = st.get_text(3);
    items.push_back({{"id", st.get_int64(0)},
                     {"kind", st.get_text(1)},
                     {"core", st.get_text(2)},
                     {"status", status},
                     {"created_at", opt_text(st, 5)},
                     {"updated_at", opt_text(st, 6)},
                     {"error", job_error(status, st.get_opt_text(4))}});
  }
  return items;
}

Json recent_outbox_json(db::Connection& db) {
  auto or_null_text = [](const std::optional<std::string>& v) {
    return v ? Json(*v) : Json(nullptr);
  };
  Json items = Json::array();
  for (const dispatch::RecentOutboxRow& row : dispatch::list_recent_outbox(db, 25)) {
    items.push_back({{"id", row.id},
                     {"kind", row.kind},
                     {"state", row.state},
                     {"attempts", row.attempts},
                     {"last_error", scrubbed_or_null(or_null_text(row.last_error))},
                     {"created_at", or_null_text(row.created_at)},
                     {"updated_at", or_null_text(row.updated_at)}});
  }
  return items;
}

Json create_support_bundle(db::Connection& db, const fs::path& workspace,
                           const std::string& app_version, const Json& model_status) {
  Json machine_id = nullptr;
  if (std::optional<std::string> stored = settings::read_text(db, settings::kMachineId)) {
    machine_id = std::move(*stored);
  }
  Json audit = Json::array();
  {
    // Only the action and its time are selected, which keeps the details of audited records out of
    // the bundle.
    db::Statement st =
        db.prepare("SELECT action, created_at FROM audit_log ORDER BY id DESC LIMIT 25");
    while (st.step())
      audit.push_back({{"action", st.get_text(0)}, {"created_at", opt_text(st, 1)}});
  }
  const std::string generated_at = now_iso8601();
  Json report = {
      {"format", "loomaris-support"},
      {"generated_at", generated_at},
      {"app",
       {{"name", "Loomaris"},
        {"version", app_version},
        {"core_version", kCoreVersion},
        {"os", "linux"},
        {"arch", kArch}}},
      {"workspace", {{"schema_version", read_schema_version(db)}}},
      {"machine_id", machine_id},
      {"models", scrubbed_model_status(model_status)},
      {"session_enabled", people::read_sign_in_setting(db)},
      {"jobs_recent", recent_jobs_json(db)},
      {"dispatch_recent", recent_outbox_json(db)},
      {"audit_recent", audit},
  };
  const int64_t now = unix_now_secs();
  // The archive is whole in memory before it is written, so the size and digest in the answer are
  // taken from the very bytes handed to the file.
  const std::string archive = write_zip_archive({{"support.json", json::to_pretty(report)}}, now);

  const fs::path dir = workspace_subfolder(workspace, "support");
  const std::string name = "Loomaris-Support-" + compact_utc_stamp(now) + ".zip";
  write_file_replacing(dir / name, archive);
  return Json{{"bytes", archive.size()},
              {"file_name", name},
              {"generated_at", generated_at},
              {"path", name_to_text((dir / name).native())},
              {"sha256", sha256_hex(archive)}};
}

}  // namespace loomaris::workspace
