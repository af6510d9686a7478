#include "ai/job_outputs.hpp"

#include <system_error>

#include "ai/jobs.hpp"
#include "base/core_error.hpp"
#include "base/digest.hpp"
#include "base/workspace_folder.hpp"
#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"

namespace loomaris::ai {

namespace fs = std::filesystem;

namespace {

constexpr const char* kOutputPathRefusal =
    "output_path must name a new file directly inside the workspace's generations folder";

}  // namespace

fs::path generations_folder(const fs::path& workspace_dir) {
  std::error_code ec;
  fs::path absolute = fs::absolute(workspace_dir, ec);
  if (ec) absolute = workspace_dir;
  return (absolute / kGenerationsFolderName).lexically_normal();
}

std::optional<fs::path> generation_file_of(const fs::path& workspace_dir, std::string_view path) {
  // The engine is told, and answers, absolute paths: a relative one would be
  // taken from wherever the engine runs.
  if (!fs::path(path).is_absolute()) return std::nullopt;
  return workspace_folder_file_of(workspace_dir, kGenerationsFolderName, path);
}

void settle_output_path(Json& payload, const fs::path& workspace_dir, bool assign) {
  if (!payload.is_object()) return;
  auto given = payload.find("output_path");
  if (given == payload.end() && !assign) return;
  std::error_code ec;
  std::optional<fs::path> file;
  if (given != payload.end()) {
    // A new job names this workspace's folder itself, never an older one.
    if (given->is_string()) {
      const std::string& text = given->get_ref<const std::string&>();
      file = generation_file_of(workspace_dir, text);
      if (file && fs::path(text).lexically_normal() != *file) file.reset();
    }
    // A link counts as there: the engine would write through it.
    if (!file || fs::symlink_status(*file, ec).type() != fs::file_type::not_found) {
      throw validation_refusal(kOutputPathRefusal);
    }
  } else {
    std::vector<uint8_t> token = random_bytes(8);
    file = generations_folder(workspace_dir) /
           ("job-" + hex_lower(token.data(), token.size()) + ".png");
  }
  // The engine writes into the folder; a new workspace has none yet, and a
  // link standing for it would have the engine write outside the workspace.
  if (std::optional<SubfolderProblem> problem =
          prepare_workspace_subfolder(workspace_dir, kGenerationsFolderName)) {
    throw CoreError::refusal(problem->kind,
                             "the generations folder could not be created: " + problem->why);
  }
  payload["output_path"] = file->string();
}

int64_t enqueue_job_with_own_output(db::Connection& db, std::string_view kind,
                                    std::string_view core, Json payload,
                                    const fs::path& workspace_dir,
                                    const std::function<std::string(int64_t)>& file_name) {
  if (!payload.is_object()) throw CoreError::validation("a job's payload must be an object");
  db::Transaction tx(db);
  payload.erase("output_path");
  const int64_t id = enqueue_job(db, kind, core, payload);
  payload["output_path"] = (generations_folder(workspace_dir) / file_name(id)).string();
  settle_output_path(payload, workspace_dir, false);
  db.execute("UPDATE jobs SET payload_json = ?1 WHERE id = ?2", json::to_compact(payload), id);
  tx.commit();
  return id;
}

namespace {

// The end of every refusal of a claimed job's output.
constexpr const char* kNotRun = ", so the AI engine was not asked to run it";

}  // namespace

std::optional<std::string> settle_claimed_output(Json& payload,
                                                 const std::optional<fs::path>& workspace_dir) {
  if (!payload.is_object()) return std::nullopt;
  auto given = payload.find("output_path");
  if (given == payload.end()) return std::nullopt;
  if (!given->is_string()) {
    return std::string("this job's output_path is not a file name") + kNotRun;
  }
  const std::string text = given->get<std::string>();
  if (!workspace_dir) {
    return std::string(
        "the workspace folder is not known, so the AI engine was not asked to "
        "write this job's picture");
  }
  // A folder restored without pictures has none yet; a link in its place is
  // named as such.
  if (std::optional<SubfolderProblem> problem =
          prepare_workspace_subfolder(*workspace_dir, kGenerationsFolderName)) {
    return "the generations folder cannot be written into: " + problem->why;
  }
  std::optional<fs::path> file = generation_file_of(*workspace_dir, text);
  if (!file) {
    return "this job would write its picture to " + text +
           ", outside this workspace's generations folder" + kNotRun;
  }
  std::error_code ec;
  if (fs::symlink_status(*file, ec).type() == fs::file_type::symlink) {
    return "this job's picture file " + file->string() + " is a link to another place" + kNotRun;
  }
  *given = file->string();
  return std::nullopt;
}

ClaimedJob claim_next_runnable_job(db::Connection& db, std::string_view claimed_by,
                                   const std::optional<fs::path>& workspace_dir) {
  std::optional<int64_t> id =
      db.query_row("SELECT id FROM jobs WHERE status = 'queued' ORDER BY id LIMIT 1",
                   [](const db::Statement& st) { return st.get_int64(0); });
  if (!id) return {};
  std::optional<Job> queued = get_job(db, *id);
  if (!queued) return {};
  ClaimedJob claimed;
  // The job as checked and written here, never read back after the write:
  // a trigger or another program may rewrite the row at once, and the engine
  // is sent only what was checked.
  claimed.job = std::move(*queued);
  Json& payload = claimed.job.payload;
  if (std::optional<std::string> why = settle_claimed_output(payload, workspace_dir)) {
    const Json result = {{"error", job_error(kOutputRefusedCode, *why)}};
    const int64_t changed = db.execute(
        "UPDATE jobs SET status = 'failed', result_json = ?1, updated_at = datetime('now') "
        "WHERE id = ?2 AND status = 'queued'",
        json::to_compact(result), *id);
    if (changed == 0) return {};
    claimed.kind = ClaimedJob::Kind::Refused;
    claimed.job.status = kJobFailed;
    claimed.job.result = result;
    claimed.why = std::move(*why);
    return claimed;
  }
  // The claim stores the payload checked, whatever another program wrote
  // since it was read; a payload that does not parse reads as null and is
  // never written back as "null".
  std::optional<std::string> checked;
  if (!payload.is_null()) checked = json::to_compact(payload);
  const int64_t changed = db.execute(
      "UPDATE jobs SET status = 'running', claimed_by = ?2, "
      "payload_json = COALESCE(?3, payload_json), updated_at = datetime('now') "
      "WHERE id = ?1 AND status = 'queued'",
      *id, claimed_by, checked);
  if (changed == 0) return {};
  claimed.kind = ClaimedJob::Kind::Run;
  claimed.job.status = kJobRunning;
  return claimed;
}

void remove_output_file(const Json& payload, const fs::path& workspace_dir) {
  if (!payload.is_object()) return;
  auto it = payload.find("output_path");
  if (it == payload.end() || !it->is_string()) return;
  if (std::optional<fs::path> file = generation_file_of(workspace_dir, it->get<std::string>())) {
    std::error_code ignored;
    fs::remove(*file, ignored);
  }
}

std::vector<frame::NamedFile> done_job_output_files(db::Connection& db,
                                                    const fs::path& workspace_dir) {
  std::vector<frame::NamedFile> files;
  db::Statement st =
      db.prepare("SELECT payload_json, result_json FROM jobs WHERE status = ?1 ORDER BY id");
  st.bind(1, kJobDone);
  while (st.step()) {
    const std::optional<std::string> payload_text = frame::readable_text(st, 0);
    const std::optional<std::string> result_text = frame::readable_text(st, 1);
    const Json payload = payload_text ? json::parse_text(*payload_text) : Json();
    const Json result = result_text ? json::parse_text(*result_text) : Json();
    for (const Json* named : {&payload, &result}) {
      if (!named->is_object()) continue;
      const char* key = named == &payload ? "output_path" : "output";
      if (std::optional<std::string> path = json::get_string(*named, key)) {
        if (std::optional<fs::path> file = generation_file_of(workspace_dir, *path)) {
          files.push_back({std::move(*file), std::nullopt, std::nullopt});
        }
      }
    }
  }
  return files;
}

}  // namespace loomaris::ai
