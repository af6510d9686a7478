// Where the engine writes a job's picture: a new file directly inside the
// workspace's `generations` folder, named by the core. The payload's
// `output_path` is handed to the engine to write and is deleted when the job is
// cancelled, so a path from anywhere else (the database, a document of the
// user's) is refused when the job is queued and never deleted. The worker
// checks it again when it claims the job, against the workspace it runs in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ai/jobs.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/named_files.hpp"

namespace loomaris::ai {

inline constexpr const char* kGenerationsFolderName = "generations";

// `{workspace}/generations`, absolute and lexically normal.
std::filesystem::path generations_folder(const std::filesystem::path& workspace_dir);

// The file of this workspace's generations folder that a stored absolute
// path names: one lexically directly inside that folder, or directly inside a
// generations folder the workspace had before a restore elsewhere or a move
// (workspace_folder_file_of). None otherwise (a relative path, a deeper or
// another folder, a NUL, the folder a link).
std::optional<std::filesystem::path> generation_file_of(const std::filesystem::path& workspace_dir,
                                                        std::string_view path);

// Gives an object payload its output file before it is queued: a payload
// without `output_path` gets a new, random name in the generations folder
// (created when missing) when `assign` is set; a given `output_path` must be
// text naming a file directly inside that folder that does not exist yet, so
// that a cancel can never delete a picture another job or a tech pack holds.
// Refusal (400 "validation"): "output_path must name a new file directly inside
// the workspace's generations folder". Other payloads are left as they are.
void settle_output_path(Json& payload, const std::filesystem::path& workspace_dir, bool assign);

// Queues a job whose output file is named after the job's own id, so that no
// two jobs ever share a picture: `file_name(id)` names a new file directly
// inside the generations folder, refused as settle_output_path refuses. The
// row is written and named in one transaction (joining the caller's), so the
// worker never sees it without its output. Answers the job id.
int64_t enqueue_job_with_own_output(db::Connection& db, std::string_view kind,
                                    std::string_view core, Json payload,
                                    const std::filesystem::path& workspace_dir,
                                    const std::function<std::string(int64_t)>& file_name);

// Why a claimed job may not run here, or none. A row may come from a backup
// made in another folder, from a folder since moved, or from an edited
// database, so before the engine writes the picture the payload's
// `output_path` names, that path is made the file of this workspace's
// generations folder it names (a path of an older folder of this workspace is
// mapped onto it, generation_file_of). It is refused when it names a file
// anywhere else, is not a text, names a link, or the folder cannot be written
// into; no workspace folder known refuses it too. A payload without
// `output_path` (a text job's) is left as it is.
std::optional<std::string> settle_claimed_output(
    Json& payload, const std::optional<std::filesystem::path>& workspace_dir);

// The error code of a job failed by that refusal.
inline constexpr std::string_view kOutputRefusedCode = "output_path_refused";

// What the worker's claim found.
struct ClaimedJob {
  enum class Kind { Nothing, Run, Refused };
  Kind kind = Kind::Nothing;
  // Run: the job as claimed, its payload as checked and stored by the claim
  // (never read back after it), as the engine is to get it. Refused: failed.
  Job job;
  // Refused: the sentence of why, as the job's result holds it.
  std::string why;
};

// The oldest queued job, its output settled for this workspace
// (settle_claimed_output), and in one conditional write either claimed as
// claim_next_job claims it, the settled payload stored, or failed with
// {"error": {"code": kOutputRefusedCode, "message": why}} without a run.
// Nothing when nothing is queued or the row changed meanwhile.
ClaimedJob claim_next_runnable_job(db::Connection& db, std::string_view claimed_by,
                                   const std::optional<std::filesystem::path>& workspace_dir);

// Deletes the file of this workspace's generations folder that the payload's
// output path names (generation_file_of); anything else is left alone.
// Failures are ignored.
void remove_output_file(const Json& payload, const std::filesystem::path& workspace_dir);

// The pictures that done jobs name (the payload's `output_path` the engine
// wrote, the result's `output`), each found as generation_file_of finds it.
// A job not done names none: the engine may still be writing its picture, and
// a cancel removes it.
std::vector<frame::NamedFile> done_job_output_files(db::Connection& db,
                                                    const std::filesystem::path& workspace_dir);

}  // namespace loomaris::ai
