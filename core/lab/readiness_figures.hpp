// The readiness figures the pack list shows (how many blockers and warnings
// each working version has), kept in the workspace (one row per pack in
// tech_pack_readiness_figures) with what they were worked out from, so the
// first list after a start reads them like any other column. A pack's
// figures are used again only while every input of its readiness check reads
// as it did: the version's sealed snapshot (all of its sections), the pack's
// size set and measurement condition (edited without a new seal), the
// version's own size set, the chart it copied and that chart's row as it is
// now, and the rules of the check itself. Anything else moving means the
// check runs again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/sqlite.hpp"

namespace loomaris::lab {

// What one pack's readiness check read, as the list's query reads it.
struct ReadinessInputs {
  int64_t version_id = 0;
  std::string snapshot_hash;
  std::string pack_size_set_json;
  std::optional<std::string> pack_measurement_condition;
  std::string version_size_set_json;
  std::optional<int64_t> chart_id;
  std::optional<int64_t> copied_chart_version;
  // The chart's row now; all empty when it is gone.
  std::optional<int64_t> chart_version_now;
  std::optional<int64_t> chart_archived_now;
  std::optional<std::string> chart_name_now;
};

struct ReadinessFigures {
  size_t blockers = 0;
  size_t warnings = 0;
};

// The join of the kept row `f` to a pack `p` (alias of tech_packs), its
// version `v` and that version's chart `c`, for the list's query: f is found
// only when it was worked out from exactly what p, v and c hold now, by the
// check as this program runs it. A version never sealed finds none.
const std::string& kept_figures_join();

// Keeps the figures of these inputs, in place of any the pack had, inside the
// caller's transaction. A version that was never sealed (no snapshot hash) is
// not kept: its sections have no seal to stand for them.
void keep_readiness_figures(db::Connection& db, int64_t pack_id, const ReadinessInputs& inputs,
                            ReadinessFigures figures);

}  // namespace loomaris::lab
