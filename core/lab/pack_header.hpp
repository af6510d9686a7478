// The header edit of a pack: its chart link, size set, legacy document, base
// size, measurement condition and compliance mode. Every member is checked
// before anything is written, and the given members are written together with
// the pack's updated_at, so a refused edit leaves the pack as it was. The edit
// writes no revision and no snapshot: what it changes reaches the working
// version's snapshot at its next refresh, at the latest when it is frozen.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::lab {

// PUT /tech-packs/{id} — edit guard — 400 invalid id, body, size_set, compliance_mode; 404 tech
// pack; 409 locked or a chart that does not exist.
ApiReply handle_put_tech_packs(CoreState& core, std::string_view id_segment,
                               const std::optional<Json>& body);

}  // namespace loomaris::lab
