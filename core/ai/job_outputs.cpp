#include "ai/job_outputs.hpp"

#include <system_error>

#include "ai/jobs.hpp"
#include "base/core_error.hpp"
#include "base/digest.hpp"
#include "base/workspace_folder.hpp"
#include "json/canonical_writer.hpp"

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
  // The system would stop at a NUL that the lexical check reads past.
  if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
  fs::path given(path);
  if (!given.is_absolute()) return std::nullopt;
  fs::path normal = given.lexically_normal();
  fs::path name = normal.filename();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  fs::path folder = generations_folder(workspace_dir);
  if (normal.parent_path() != folder) return std::nullopt;
  return folder / name;
}

void settle_output_path(Json& payload, const fs::path& workspace_dir, bool assign) {
  if (!payload.is_object()) return;
  auto given = payload.find("output_path");
  if (given == payload.end() && !assign) return;
  std::error_code ec;
  std::optional<fs::path> file;
  if (given != payload.end()) {
    if (given->is_string()) file = generation_file_of(workspace_dir, given->get<std::string>());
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

void remove_output_file(const Json& payload, const fs::path& workspace_dir) {
  if (!payload.is_object()) return;
  auto it = payload.find("output_path");
  if (it == payload.end() || !it->is_string()) return;
  if (std::optional<fs::path> file = generation_file_of(workspace_dir, it->get<std::string>())) {
    std::error_code ignored;
    fs::remove(*file, ignored);
  }
}

}  // namespace loomaris::ai
