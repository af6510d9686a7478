// The technical-pack PDF of one frozen version, drawn from its sealed
// snapshot and the facts of the export alone: no table is read.
#pragma once

#include <string>

#include "lab/document/render_input.hpp"

namespace loomaris::lab {

// The file bytes. A snapshot that does not read as the pack document is a
// validation error "snapshot does not parse: {}" with the reader's message,
// raised before any page exists.
std::string render_tech_pack_pdf(const TechPackRenderInput& input);

}  // namespace loomaris::lab
