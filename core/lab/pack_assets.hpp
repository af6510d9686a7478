// Assets shown by a pack: a version links stored files (design renders, flats,
// swatches ...) under a role through tech_pack_assets. Links are made only on
// the working version; an existing asset is linked as it is, a done job's
// output file is registered as an asset first (once per job and path) and is
// never opened. A job's output is taken only when it names a file directly
// inside the workspace's generations folder, where the engine writes: a path
// anywhere else, named by the engine or an edited row, is refused.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ai/jobs.hpp"
#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "lab/job_output_assets.hpp"

namespace loomaris::lab {

// The link roles, in the order the role refusal lists them.
inline constexpr std::array<std::string_view, 8> kAssetRoles = {
    "cover_render", "flat_front", "flat_back", "detail",
    "reference",    "label",      "motif",     "colourway_swatch"};

// The kind a job output linked under `role` is registered as; "reference" for
// any text that is not one of the roles.
std::string_view asset_kind_for_role(std::string_view role);

// The link of the asset to the version under the role, or none.
std::optional<int64_t> find_tech_pack_asset_link(db::Connection& db, int64_t version_id,
                                                 int64_t asset_id, std::string_view role);

struct AssetLinkInput {
  std::optional<int64_t> asset_id;  // wins over job_id
  std::optional<int64_t> job_id;
  std::string role;
  std::optional<std::string> caption;
  int64_t sort_order = 0;
};

// Links the asset, or the job's output, to the pack's working version and
// answers the link id. In order: not found for "tech pack"; locked; the role
// ("role must be one of …, got {quoted}"); not found for "asset"; the job's
// refusals; "asset_id or job_id is required". A link of the same asset and
// role takes the new sort order and caption and keeps its id. Then the
// snapshot is refreshed and a content_changed revision appended; each step
// commits on its own.
int64_t attach_tech_pack_asset(db::Connection& db,
                               const std::optional<std::filesystem::path>& workspace_dir,
                               int64_t pack_id, const AssetLinkInput& input);

// POST /tech-packs/{id}/assets — tech pack edit guard (check_tech_pack_edit) — 400 invalid id,
// body, role, job not done or without output, output outside the generations folder, neither
// asset nor job; 403 denied; 404 tech pack, asset, job; 409 locked.
ApiReply handle_post_tech_packs_assets(CoreState& core, std::string_view id_segment,
                                       const std::optional<Json>& body);

}  // namespace loomaris::lab
