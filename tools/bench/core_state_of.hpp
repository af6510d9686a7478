// The core state behind a shared core, for a benchmark's own reads between
// timed requests: the benchmarks run on one thread, so no lock is held
// across their steps.
#pragma once

#include "frame/core_state.hpp"

namespace loomaris {

inline CoreState& state_of(SharedCore& shared) {
  return shared.with_lock([](CoreState& state) -> CoreState& { return state; });
}

}  // namespace loomaris
