// Freezing a version: the working version is sealed for good (its issue time,
// the pack's status of the moment, a change summary, and the snapshot and seal
// its last refresh wrote) and the next working version opens as a full copy of
// it, one number higher. The last refresh, the seal, the new version with
// every copied row and its own snapshot, the pointer move and the frozen
// revision are one transaction: a freeze that is refused or fails half-way
// leaves nothing of itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "lab/pack_records.hpp"
#include "lab/version_content.hpp"

namespace loomaris::lab {

enum class FreezeReadiness {
  Required,  // a report with blockers refuses the freeze
  Ignored,   // approvals and downloads seal whatever the pack holds
};

struct FreezeResult {
  TechPackVersion frozen;
  TechPackVersion working;
  // The new working version's rows, as its snapshot was made from them.
  VersionContent working_content;
};

// Refreshes the working version's snapshot, checks readiness, then seals it
// and opens the next one. `summary` replaces the version's own change summary
// when given; `actor_user_id` becomes the new version's created_by_user_id.
// Locked for "tech pack"; "{label} is already frozen" (invalid transition);
// "{n} blocker(s) stop {label} from freezing — first: {message}" (validation);
// not found for "tech pack" or "tech pack version".
FreezeResult freeze_tech_pack_version(db::Connection& db, int64_t pack_id,
                                      const std::optional<std::string>& summary,
                                      std::optional<int64_t> actor_user_id,
                                      FreezeReadiness readiness);

// POST /tech-packs/{id}/versions — edit guard — 400 invalid id or blockers; 404 tech pack; 409
// locked.
ApiReply handle_post_tech_packs_versions(CoreState& core, std::string_view id_segment,
                                         const std::optional<Json>& body);

}  // namespace loomaris::lab
