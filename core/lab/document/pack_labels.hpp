// What every section of the technical pack repeats about the pack (style
// code and name, version label, lifecycle status, the short snapshot hash and
// the season), derived once per document, and the small texts the sections
// share.
#pragma once

#include <string>

#include "lab/document/render_input.hpp"
#include "lab/views/snapshot_view.hpp"

namespace loomaris::lab {

struct PackLabels {
  std::string style_code;     // "STYLE" when the snapshot has none
  std::string style_name;     // "Untitled style" when it has none
  std::string version_label;  // "v1" when empty
  std::string lifecycle_status;
  std::string short_hash;    // the first 8 characters of the snapshot hash
  std::string season_label;  // empty when the details carry none
};

PackLabels derive_pack_labels(const SnapshotView& snapshot, const TechPackRenderInput& input);

// Style code, style name, the season when it is not blank (as stored) and the
// version label, joined with "  |  ".
std::string style_subtitle_line(const SnapshotView& snapshot, const PackLabels& labels);

// The name, then " (1/2, flat)" for a half measure, then " [construction]"
// for a construction dimension.
std::string pom_display_name(const PomView& pom);

// The garment class the flats are drawn for: the snapshot's class trimmed
// when it is not blank, else the class found in the style's name and the size
// chart's name.
std::string resolve_garment_class(const SnapshotView& snapshot);

// The first BOM line whose group is exactly "main fabric" (ASCII letters of
// either case); none without one. Later main fabric lines are not looked at.
const BomView* main_fabric_line(const SnapshotView& snapshot);

// The first colourway marked primary, else the first; none without colourways.
const ColourwayView* primary_colourway(const SnapshotView& snapshot);

// The asset a cover picture is drawn from: the first "cover_render", or
// without any the first "flat_front"; none without either. An unloaded cover
// render is still the choice (the cover then falls back to the flat drawing).
const AssetView* cover_picture_asset(const SnapshotView& snapshot);

// The snapshot's details, or a record with every field absent and empty.
const DetailsView& details_or_empty(const SnapshotView& snapshot);

}  // namespace loomaris::lab
