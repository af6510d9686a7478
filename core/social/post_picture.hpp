// A post's picture: an existing image asset, or the output file of a finished
// Studio design job, registered once as an asset owned by the social day (the
// same job's file taken by another day or a marketing copy keeps its one row).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "db/sqlite.hpp"
#include "social/days.hpp"

namespace loomaris::social {

// The picture request of an edit.
struct ImageChange {
  enum class Kind { Keep, Clear, Asset, Job };
  Kind kind = Kind::Keep;
  int64_t id = 0;  // the asset or the job
};

// The post's new image_asset_id for a change other than Keep (none: cleared).
// Refusals: not found "asset" or "job"; validation "asset {} is not an image —
// only a picture can be attached" and the job refusals of
// lab::require_job_output (a done design job whose output lies inside the
// workspace's generations folder). May insert the asset row of a job output.
std::optional<int64_t> attach_design_to_social_day(
    db::Connection& db, const std::optional<std::filesystem::path>& workspace_dir,
    const SocialDay& day, const ImageChange& change);

}  // namespace loomaris::social
