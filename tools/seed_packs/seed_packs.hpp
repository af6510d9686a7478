// A workspace holding many packs, made fast for the benchmarks and the
// browser tests: one pack (sizes XS to 4XL) is made through the request API
// with its starter content, and the rest are copies of it, each under a style of its own, its
// working version holding a copy of every content row (links rewritten) and
// its own seal.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/core_state.hpp"

namespace loomaris::tools {

// Adds `count` packs to the workspace, in one season made for them; answers
// their ids, the first the one made through the API. Throws what the core
// throws.
std::vector<int64_t> seed_packs(SharedCore& core, int64_t count);

}  // namespace loomaris::tools
