// Where the engine writes a job's picture: a new file directly inside the
// workspace's `generations` folder, named by the core. The payload's
// `output_path` is handed to the engine to write and is deleted when the job is
// cancelled, so a path from anywhere else (the database, a document of the
// user's) is refused when the job is queued and never deleted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"

namespace loomaris::ai {

inline constexpr const char* kGenerationsFolderName = "generations";

// `{workspace}/generations`, absolute and lexically normal.
std::filesystem::path generations_folder(const std::filesystem::path& workspace_dir);

// The file that `path` names when it is an absolute path whose lexically
// normal form lies directly inside the generations folder; none otherwise.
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

// Deletes the payload's output file when it lies inside the generations
// folder; anything else is left alone. Failures are ignored.
void remove_output_file(const Json& payload, const std::filesystem::path& workspace_dir);

}  // namespace loomaris::ai
