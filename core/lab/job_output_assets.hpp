// Stored files made from a job's output, and the pictures other records
// attach. A done job's output file is registered as an asset once per job and
// path, and only when it lies directly inside the workspace's generations
// folder, where the engine writes: a path anywhere else, named by the engine
// or an edited row, is refused and never opened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ai/jobs.hpp"
#include "db/sqlite.hpp"

namespace loomaris::lab {

// What a job's output is taken for: the refusals below name it.
enum class OutputUse {
  Link,    // linked to a tech pack version
  Import,  // imported into the Lab as a new style's pack
  Attach,  // attached as the picture of another record (a copy, a post)
};

// The output file a done job names in its result's `output`, which must lie
// directly inside the workspace's generations folder (no workspace folder
// known: refused too). Refusals, for Link and Attach as validation errors, for
// Import worded as is: "job {} is {} — only a done job's output can be linked"
// / "… — only a done Studio design can be imported into the Lab" / "… — only a
// finished Studio design can be attached"; for Attach, a job of another kind
// than "design": "job {} is a {kind} job — only a finished Studio design can
// be attached"; "job {} has no output file to link" / "… to import" / "… to
// attach"; "job {} names an output outside the workspace's generations folder
// — it cannot be linked" / "… imported" / "… attached".
std::string require_job_output(const ai::Job& job,
                               const std::optional<std::filesystem::path>& workspace_dir,
                               OutputUse use);

// The asset registered for the job's output at exactly that path, or none.
std::optional<int64_t> find_job_output_asset(db::Connection& db, int64_t job_id,
                                             std::string_view path);

// The asset of the job's output: the row already registered for this job and
// path (whatever its kind and owner), else a new row of `kind` owned by
// (`owner_type`, `owner_id`), named after the path's last part. The file
// itself is not opened.
int64_t register_job_output_asset(db::Connection& db, int64_t job_id, const std::string& path,
                                  std::string_view kind, std::string_view owner_type,
                                  int64_t owner_id);

// An asset that is a picture: its media type is an image type, or, without a
// media type (a registered job output), its file ends .png, .jpg, .jpeg or
// .webp. Refusals: not found for "asset"; validation "asset {} is not an image
// — only a picture can be attached".
void require_image_asset(db::Connection& db, int64_t asset_id);

}  // namespace loomaris::lab
