// The export readiness check of a frozen version: whether its sealed
// document may leave the system as a PDF. It reads only the stored document
// (never the live tables) and the image files it links: blockers stop the
// export (a broken seal, no size set, the shared POM, callout and artwork
// blockers, a main fabric that disagrees with itself), warnings travel with
// it (image files missing or not embeddable, no cover image, no back flat).
// A part of the document that does not read counts as empty, unreported.
#pragma once

#include <filesystem>

#include "base/json_value.hpp"
#include "lab/readiness.hpp"

namespace loomaris::exports {

// `snapshot_intact`: the SHA-256 of the stored text equals the stored seal.
// Never fails; reads the linked asset files that lie inside the workspace
// folder (any other path counts as a missing file).
lab::ValidationReport check_export_readiness(const Json& snapshot, bool snapshot_intact,
                                             const std::filesystem::path& workspace_dir);

}  // namespace loomaris::exports
