// A generation job's output file as an asset, and assets as pictures. A done
// job names the file it produced in its result's `output`; only a file directly
// inside the workspace's generations folder, where the engine writes, is ever
// taken, and it is registered as an asset once per job and path whoever takes
// it first (a pack version, a social post, a marketing copy). The file itself
// is never opened.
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
  Link,    // linked to a pack version, any job kind
  Import,  // imported as a new style and pack
  Attach,  // a post's or a copy's picture: a design job only
};

// The output file a done job names in its result's `output`, which must lie
// directly inside the workspace's generations folder (no workspace folder
// known: refused too). Refusals, in this order, for Link and Attach as
// validation errors, for Import worded as is:
//   "job {} is {} — only a done job's output can be linked" /
//     "… — only a done Studio design can be imported into the Lab" /
//     "… — only a finished Studio design can be attached";
//   Attach only: "job {} is a {} job — only a finished Studio design can be attached";
//   "job {} has no output file to link" / "… to import" / "… to attach";
//   "job {} names an output outside the workspace's generations folder — it
//     cannot be linked" / "… imported" / "… attached".
std::string require_job_output(const ai::Job& job,
                               const std::optional<std::filesystem::path>& workspace_dir,
                               OutputUse use);

// The asset registered for the job's output at exactly that path, or none.
std::optional<int64_t> find_job_output_asset(db::Connection& db, int64_t job_id,
                                             std::string_view path);

// The part of a path after its last "/" or "\"; the whole path without one.
std::string output_file_name(std::string_view path);

// The asset of the job's output: the row already there for this job and path
// (whatever its kind and owner), else a new one of `kind` owned by the owner,
// named by the path's file name. Answers its id.
int64_t register_job_output(db::Connection& db, int64_t job_id, const std::string& path,
                            std::string_view kind, std::string_view owner_type, int64_t owner_id);

// Whether an asset can be shown as a picture: an image media type when it has
// one, else a file name ending .png, .jpg, .jpeg or .webp (any case), the
// files the engine and the studio write. A PDF export is no picture.
enum class AssetPicture { Missing, NotPicture, Picture };
AssetPicture read_asset_picture(db::Connection& db, int64_t asset_id);

}  // namespace loomaris::lab
