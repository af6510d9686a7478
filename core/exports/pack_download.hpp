// Downloading a pack as a PDF: the copy the pack's store freezes for a
// download, exported as the technical-pack PDF. The frozen copy and the export
// stand or fall together: an export refused on its blockers leaves no extra
// frozen version behind.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::exports {

// POST /tech-packs/{id}/download — edit guard — 400 invalid id; 404 tech pack; the export's own
// refusals.
ApiReply handle_post_tech_packs_download(CoreState& core, std::string_view id_segment,
                                         std::optional<Json> body);

}  // namespace loomaris::exports
