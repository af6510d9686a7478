// The full snapshot fixture shared by the suites: every row kind of a tech
// pack version twice (one record with every field set, awkward texts
// included, one with every optional NULL), loaded back the way the snapshot
// builder loads it, and the builder's document of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.hpp"
#include "lab/pack_records.hpp"
#include "lab/section_rows.hpp"
#include "lab/snapshot.hpp"
#include "lab/version_details.hpp"
#include "seasons/styles.hpp"

namespace loomaris::testing {

// Pack 1 and its version 1 of the fixture.
inline constexpr int64_t kFixturePack = 1;
inline constexpr int64_t kFixtureVersion = 1;

// The rows of one version, as the snapshot builder loads them.
struct VersionRows {
  lab::TechPack pack;
  lab::TechPackVersion version;
  std::optional<seasons::Style> style;
  std::vector<lab::Colourway> colourways;
  std::vector<lab::Pom> poms;
  std::vector<lab::BomLine> bom;
  std::vector<lab::ConstructionOp> construction;
  std::vector<lab::Callout> callouts;
  std::vector<lab::ArtworkPlacement> artwork;
  std::optional<lab::VersionDetails> details;
  std::vector<lab::QcCheckpoint> qc_checkpoints;
  std::vector<lab::LabTest> lab_tests;
  std::vector<lab::TechPackSignOff> approvals;
  std::vector<lab::ScheduleMilestone> schedule;
  std::vector<lab::TechPackAssetLink> assets;
};

// Writes the fixture's rows into a fresh workspace's database; its version 1
// carries the chart of version 2 so that the chart fields travel too.
void insert_full_fixture(db::Connection& db);

VersionRows load_version_rows(db::Connection& db, int64_t pack_id, int64_t version_id);

// The snapshot the builder writes of the fixture's version 1.
lab::TechPackSnapshot full_fixture_snapshot(db::Connection& db);

}  // namespace loomaris::testing
