#include "lab/readiness_figures.hpp"

namespace loomaris::lab {

std::optional<ReadinessFigures> ReadinessFigureStore::find(int64_t pack_id,
                                                           const ReadinessInputs& inputs) const {
  auto it = kept_.find(pack_id);
  if (it == kept_.end() || inputs.snapshot_hash.empty() || it->second.inputs != inputs) {
    return std::nullopt;
  }
  return it->second.figures;
}

void ReadinessFigureStore::keep(int64_t pack_id, ReadinessInputs inputs, ReadinessFigures figures) {
  if (inputs.snapshot_hash.empty()) {
    kept_.erase(pack_id);
    return;
  }
  kept_.insert_or_assign(pack_id, Kept{std::move(inputs), figures});
}

}  // namespace loomaris::lab
