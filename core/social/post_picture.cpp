/*
 * Turns an edit's picture request into the asset id to store: an asset is checked and its id
 * returned as it is, while a job's output is first registered as an asset owned by the day.
 */
#include "social/post_picture.hpp"

#include "ai/jobs.hpp"
#include "base/core_error.hpp"
#include "lab/job_output_assets.hpp"

namespace loomaris::social {

std::optional<int64_t> attach_design_to_social_day(
    db::Connection& db, const std::optional<std::filesystem::path>& workspace_dir,
    const SocialDay& day, const ImageChange& change) {
  switch (change.kind) {
    case ImageChange::Kind::Keep:
    case ImageChange::Kind::Clear:
      return std::nullopt;
    case ImageChange::Kind::Asset:
      lab::require_image_asset(db, change.id);
      return change.id;
    case ImageChange::Kind::Job:
      break;
  }
  std::optional<ai::Job> job = ai::get_job(db, change.id);
  if (!job) throw CoreError::not_found("job", change.id);
  // Checked before registering, so a refused job leaves no asset row.
  const std::string path = lab::require_job_output(*job, workspace_dir, lab::OutputUse::Attach);
  return lab::register_job_output_asset(db, job->id, path, "design_render", "social_day", day.id);
}

}  // namespace loomaris::social
