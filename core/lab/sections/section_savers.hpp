// The section save route: PUT /tech-packs/{id}/{section} replaces one section
// of the pack's working version with the body's content and answers the pack
// view. The nine sections, by their key (compared byte for byte): colourways,
// poms, bom, construction, callouts, artwork, details, qc, schedule.
//
// Order: the id; the edit guard; the section key; the section's decoder
// (a refused body is answered before the pack is read, locked or missing);
// its writer; the pack view.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::lab {

// PUT /tech-packs/{id}/{section} — tech pack edit guard (check_tech_pack_edit) — 400 invalid id,
// body, records; 403 denied; 404 user, unknown pack section, tech pack, asset, vendor; 409 locked,
// conflict.
ApiReply handle_put_tech_packs_section(CoreState& core, std::string_view id_segment,
                                       std::string_view section_segment, std::optional<Json> body);

}  // namespace loomaris::lab
