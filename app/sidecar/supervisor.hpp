// The engine supervisor: starts the engine, watches it four times a second,
// kills it on request and starts it again after it ended, with a back-off
// when starting fails.
#pragma once

#include <memory>

#include "sidecar/sidecar_state.hpp"

namespace loomaris::sidecar {

// Thread body; runs until `shutting_down` is seen.
void run_sidecar_supervisor(std::shared_ptr<SidecarState> state);

// The exit path of the program: stop restarting, ask the engine to shut down
// and wait at most 0.5 s for its answer (whatever it is).
void shut_down_sidecar(SidecarState& state);

}  // namespace loomaris::sidecar
