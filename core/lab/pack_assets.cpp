/*
 * Links a stored asset, or the output file of a job, to a pack's working version under a role. The
 * handler turns the request body into an AssetLinkInput and passes it to the attach function,
 * which checks the pack and role, settles on one asset id, writes the link and then brings the
 * snapshot and the revision list up to date. The version loaded at the start is used throughout,
 * so link, job asset and revision all name the same one.
 */
#include "lab/pack_assets.hpp"

#include "ai/job_outputs.hpp"
#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "lab/pack_view.hpp"
#include "lab/revisions.hpp"
#include "lab/sections/section_save.hpp"
#include "lab/snapshot.hpp"
#include "lab/working_version.hpp"
#include "people/guards.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

// Must be kept in step with kAssetRoles: a role added only there passes check_role, but its job
// outputs are registered as "reference" through the fallback of asset_kind_for_role.
constexpr std::pair<std::string_view, std::string_view> kRoleKinds[] = {
    {"cover_render", "design_render"},
    {"flat_front", "flat_front"},
    {"flat_back", "flat_back"},
    {"detail", "detail"},
    {"reference", "reference"},
    {"label", "label_artwork"},
    {"motif", "motif"},
    {"colourway_swatch", "swatch_image"},
};

// The match is exact, so "Detail" is refused. The refusal text is built from the same array that
// is searched and so lists what is accepted.
void check_role(std::string_view role) {
  for (std::string_view known : kAssetRoles) {
    if (role == known) return;
  }
  std::string listed;
  for (std::string_view known : kAssetRoles) {
    if (!listed.empty()) listed += ", ";
    listed += known;
  }
  throw CoreError::validation("role must be one of " + listed + ", got " + text::quote_value(role));
}

}  // namespace

std::string_view asset_kind_for_role(std::string_view role) {
  for (const auto& [known, kind] : kRoleKinds) {
    if (role == known) return kind;
  }
  return "reference";
}

std::optional<int64_t> find_tech_pack_asset_link(db::Connection& db, int64_t version_id,
                                                 int64_t asset_id, std::string_view role) {
  return db.query_row(
      "SELECT id FROM tech_pack_assets WHERE version_id = ?1 AND asset_id = ?2 AND role = ?3",
      [](const db::Statement& row) { return row.get_int64(0); }, version_id, asset_id,
      std::string(role));
}

int64_t attach_tech_pack_asset(db::Connection& db,
                               const std::optional<std::filesystem::path>& workspace_dir,
                               int64_t pack_id, const AssetLinkInput& input) {
  const PackWithVersion target = load_pack_with_current_version(db, pack_id);
  if (target.pack.locked) throw CoreError::locked("tech pack");
  check_role(input.role);
  const int64_t version_id = target.version.id;

  int64_t asset_id = 0;
  if (input.asset_id) {
    asset_exists(db, *input.asset_id);
    asset_id = *input.asset_id;
  } else if (input.job_id) {
    std::optional<ai::Job> job = ai::get_job(db, *input.job_id);
    if (!job) throw CoreError::not_found("job", *input.job_id);
    const std::string path = require_job_output(*job, workspace_dir, OutputUse::Link);
    asset_id = register_job_output_asset(db, job->id, path, asset_kind_for_role(input.role),
                                         "tech_pack_version", version_id);
  } else {
    throw CoreError::validation("asset_id or job_id is required");
  }

  // Linking asset 7 as "detail" with sort order 1 and again with 3 leaves one row with 3. The
  // caption is overwritten too, so a second link without a caption clears the first one's.
  db.execute(
      "INSERT INTO tech_pack_assets (version_id, asset_id, role, sort_order, caption) VALUES (?1, "
      "?2, ?3, ?4, ?5) ON CONFLICT(version_id, asset_id, role) DO UPDATE SET sort_order = "
      "excluded.sort_order, caption = excluded.caption",
      version_id, asset_id, input.role, input.sort_order, input.caption);
  // Looked up rather than taken from the last inserted rowid, because the update branch inserts no
  // row and that rowid would belong to some earlier insert.
  std::optional<int64_t> link = find_tech_pack_asset_link(db, version_id, asset_id, input.role);
  if (!link) throw CoreError::not_found("tech pack asset", asset_id);

  // Comes after the link is written, so that the refreshed snapshot can include it.
  refresh_version_snapshot(db, pack_id);
  insert_tech_pack_revision(
      db, pack_id, target.version.version_label, RevisionEvent::ContentChanged,
      "Asset linked as " + input.role, version_id,
      Json{{"asset_id", asset_id}, {"role", input.role}, {"section", "assets"}});
  return *link;
}

ApiReply handle_post_tech_packs_assets(CoreState& core, std::string_view id_segment,
                                       const std::optional<Json>& body) {
  const int64_t pack_id = parse_path_id(id_segment);
  people::check_tech_pack_edit(core.db, body);
  const Json& object = require_body_object(body);
  AssetLinkInput input;
  input.role = require_text_field(object, "role");
  input.asset_id = json::get_i64(object, "asset_id");
  input.job_id = json::get_i64(object, "job_id");
  input.caption = json::get_string(object, "caption");
  // A missing sort order counts as 0, so posting an existing link again without one moves it back
  // to 0.
  input.sort_order = json::get_i64(object, "sort_order").value_or(0);
  attach_tech_pack_asset(core.db, core.workspace_dir, pack_id, input);
  // The link id is dropped here; the client gets the whole pack view, built after the link is in
  // place.
  return ApiReply{201, Json(), build_tech_pack_view(core.db, pack_id)};
}

}  // namespace loomaris::lab
