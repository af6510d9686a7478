// What the interface is talking to: the product, the API version, the
// edition's country pack and the installation's machine identifier.
#pragma once

#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "frame/core_state.hpp"

namespace loomaris::people {

// The built-in country pack of this edition: compact JSON text, 1,164 bytes.
std::string_view country_pack_text();

// "LMR-XXXX-XXXX-XXXX", made once per workspace database and kept as settings::kMachineId.
std::string get_or_create_machine_id(CoreState& core);

// GET /meta — no guard — no refusals.
ApiReply handle_get_meta(CoreState& core);

}  // namespace loomaris::people
