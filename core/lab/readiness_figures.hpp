// The readiness figures the pack list shows (how many blockers and warnings
// each working version has), kept between lists with what they were worked
// out from. A pack's figures are used again only while every input of its
// readiness check reads as it did: the version's sealed snapshot (all of its
// sections), the pack's size set and measurement condition (edited without a
// new seal), the version's own size set, the chart it copied and that chart's
// row as it is now. Anything else moving means the check runs again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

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

  bool operator==(const ReadinessInputs&) const = default;
};

struct ReadinessFigures {
  size_t blockers = 0;
  size_t warnings = 0;
};

class ReadinessFigureStore {
 public:
  // The pack's figures when they were worked out from exactly these inputs.
  std::optional<ReadinessFigures> find(int64_t pack_id, const ReadinessInputs& inputs) const;
  // Keeps the figures of these inputs, in place of any the pack had. A
  // version that was never sealed (no snapshot hash) is not kept: its
  // sections have no seal to stand for them.
  void keep(int64_t pack_id, ReadinessInputs inputs, ReadinessFigures figures);

 private:
  struct Kept {
    ReadinessInputs inputs;
    ReadinessFigures figures;
  };
  std::unordered_map<int64_t, Kept> kept_;
};

}  // namespace loomaris::lab
