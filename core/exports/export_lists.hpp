// What the exports have stored: every technical-pack PDF of a pack, version by
// version, with the summary its "exported" revision recorded, and one
// exported file (a technical-pack or quotation-packet PDF) with the version or
// packet it belongs to. Both only read.
#pragma once

#include <string_view>

#include "base/api_reply.hpp"
#include "frame/core_state.hpp"

namespace loomaris::exports {

// GET /tech-packs/{id}/exports — no guard — 400 invalid id; 404 tech pack.
ApiReply handle_get_tech_packs_exports(CoreState& core, std::string_view id_segment);

// GET /exports/{id} — no guard — 400 invalid id; 404 "no PDF export asset {id}".
ApiReply handle_get_exports(CoreState& core, std::string_view id_segment);

}  // namespace loomaris::exports
