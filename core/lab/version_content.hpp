// Every content row of one version, read once: the snapshot, the readiness
// check and the pack view all work from the same lists, so a freeze or a view
// reads the version's tables one time.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "db/sqlite.hpp"
#include "lab/section_rows.hpp"

namespace loomaris::lab {

struct VersionContent {
  std::vector<Colourway> colourways;
  std::vector<Pom> poms;
  std::vector<BomLine> bom;
  std::vector<ConstructionOp> construction;
  std::vector<Callout> callouts;
  std::vector<ArtworkPlacement> artwork;
  std::optional<VersionDetails> details;
  std::vector<QcCheckpoint> qc_checkpoints;
  std::vector<LabTest> lab_tests;
  std::vector<TechPackSignOff> approvals;
  std::vector<ScheduleMilestone> schedule;
  std::vector<TechPackAssetLink> assets;
};

// Each list in its loader's order. Throws the database error of the first
// read that fails.
VersionContent load_version_content(db::Connection& db, int64_t version_id);

}  // namespace loomaris::lab
