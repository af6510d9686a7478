/*
 * Derives the repeated labels of the pack and answers the small choices its sections share: which
 * fabric line, colourway, picture or garment class stands for the snapshot. These functions only
 * read the snapshot and keep no state between calls. The pointers and references they hand out
 * lead into the snapshot itself, so it must outlive them and its lists must not change meanwhile.
 */
#include "lab/document/pack_labels.hpp"

#include "lab/garment_class.hpp"
#include "lab/main_fabric.hpp"
#include "pdf/number_format.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

PackLabels derive_pack_labels(const SnapshotView& snapshot, const TechPackRenderInput& input) {
  PackLabels labels;
  labels.style_code =
      snapshot.style && !snapshot.style->code.empty() ? snapshot.style->code : "STYLE";
  labels.style_name =
      snapshot.style && !snapshot.style->name.empty() ? snapshot.style->name : "Untitled style";
  labels.version_label = snapshot.version_label.empty() ? "v1" : snapshot.version_label;
  labels.lifecycle_status = snapshot.lifecycle_status;
  // A hash shorter than eight characters is taken whole, and an empty one stays empty.
  labels.short_hash = input.snapshot_hash.substr(0, 8);
  if (snapshot.details && snapshot.details->season_label) {
    labels.season_label = *snapshot.details->season_label;
  }
  return labels;
}

std::string style_subtitle_line(const SnapshotView& snapshot, const PackLabels& labels) {
  std::string line = labels.style_code + "  |  " + labels.style_name;
  // The season is read from the details again, not from the labels, and a blank one is dropped
  // together with its separator: "AB1  |  Polo  |  SS  |  v3" becomes "AB1  |  Polo  |  v3".
  const DetailsView& details = details_or_empty(snapshot);
  if (details.season_label && !text::is_blank(*details.season_label)) {
    line += "  |  " + *details.season_label;
  }
  return line + "  |  " + labels.version_label;
}

std::string pom_display_name(const PomView& pom) {
  std::string name = pom.name;
  if (pom.half_measure) name += " (1/2, flat)";
  if (pom.pom_kind && *pom.pom_kind == "construction") name += " [construction]";
  return name;
}

std::string resolve_garment_class(const SnapshotView& snapshot) {
  if (snapshot.garment_class && !text::is_blank(*snapshot.garment_class)) {
    return std::string(text::trim_unicode_ws(*snapshot.garment_class));
  }
  std::string style_name = snapshot.style ? snapshot.style->name : std::string();
  // Either name may be missing; the search text is then just the other name with a space beside
  // it.
  std::string chart_name =
      snapshot.chart && snapshot.chart->name ? *snapshot.chart->name : std::string();
  return std::string(garment_class_from_text(style_name + " " + chart_name));
}

const BomView* main_fabric_line(const SnapshotView& snapshot) {
  for (const BomView& line : snapshot.bom) {
    if (is_main_fabric_group(line.group_name)) return &line;
  }
  return nullptr;
}

const ColourwayView* primary_colourway(const SnapshotView& snapshot) {
  for (const ColourwayView& c : snapshot.colourways) {
    if (c.is_primary) return &c;
  }
  return snapshot.colourways.empty() ? nullptr : &snapshot.colourways.front();
}

const AssetView* cover_picture_asset(const SnapshotView& snapshot) {
  // Two separate passes, so that a cover render late in the list still wins over a flat front that
  // comes before it.
  for (const AssetView& a : snapshot.assets) {
    if (a.role == "cover_render") return &a;
  }
  for (const AssetView& a : snapshot.assets) {
    if (a.role == "flat_front") return &a;
  }
  return nullptr;
}

const DetailsView& details_or_empty(const SnapshotView& snapshot) {
  // The empty record is static because a reference to it is returned; a local one would be gone by
  // the time the caller reads it.
  static const DetailsView empty;
  return snapshot.details ? *snapshot.details : empty;
}

}  // namespace loomaris::lab
