/*
 * Turns a style snapshot into the short texts and picks that tech pack pages need: labels, a
 * subtitle line, a garment class, the main fabric line, the colourway and the cover picture.
 * style_subtitle_line builds on the PackLabels that derive_pack_labels returns, so the labels come
 * first. The functions that pick a line, colourway or asset hand back pointers into the snapshot,
 * which must outlive them and stay unchanged meanwhile.
 */
#include "pdf/techpack/pack_labels.hpp"

#include "lab/garment_class.hpp"
#include "pdf/number_format.hpp"
#include "text/unicode.hpp"

namespace loomaris::pdf {

PackLabels derive_pack_labels(const lab::SnapshotView& snapshot, const TechPackRenderInput& input) {
  PackLabels labels;
  labels.style_code =
      snapshot.style && !snapshot.style->code.empty() ? snapshot.style->code : "STYLE";
  labels.style_name =
      snapshot.style && !snapshot.style->name.empty() ? snapshot.style->name : "Untitled style";
  labels.version_label = snapshot.version_label.empty() ? "v1" : snapshot.version_label;
  labels.lifecycle_status = snapshot.lifecycle_status;
  // A hash shorter than eight characters is kept whole, since substr stops at the end of the
  // string.
  labels.short_hash = input.snapshot_hash.substr(0, 8);
  if (snapshot.details && snapshot.details->season_label) {
    labels.season_label = *snapshot.details->season_label;
  }
  return labels;
}

std::string style_subtitle_line(const lab::SnapshotView& snapshot, const PackLabels& labels) {
  std::string line = labels.style_code + "  |  " + labels.style_name;
  const lab::DetailsView& details = details_or_empty(snapshot);
  if (details.season_label && !text::is_blank(*details.season_label)) {
    line += "  |  " + *details.season_label;
  }
  return line + "  |  " + labels.version_label;
}

std::string pom_display_name(const lab::PomView& pom) {
  std::string name = pom.name;
  if (pom.half_measure) name += " (1/2, flat)";
  if (pom.pom_kind && *pom.pom_kind == "construction") name += " [construction]";
  return name;
}

std::string resolve_garment_class(const lab::SnapshotView& snapshot) {
  if (snapshot.garment_class && !text::is_blank(*snapshot.garment_class)) {
    return std::string(text::trim_unicode_ws(*snapshot.garment_class));
  }
  // Either name may be missing; with both gone the classifier gets a single blank, so it must cope
  // with text that names no garment.
  std::string style_name = snapshot.style ? snapshot.style->name : std::string();
  std::string chart_name =
      snapshot.chart && snapshot.chart->name ? *snapshot.chart->name : std::string();
  return std::string(lab::garment_class_from_text(style_name + " " + chart_name));
}

const lab::BomView* main_fabric_line(const lab::SnapshotView& snapshot) {
  for (const lab::BomView& line : snapshot.bom) {
    if (is_main_fabric_text(line.group_name)) return &line;
  }
  return nullptr;
}

const lab::ColourwayView* primary_colourway(const lab::SnapshotView& snapshot) {
  for (const lab::ColourwayView& c : snapshot.colourways) {
    if (c.is_primary) return &c;
  }
  return snapshot.colourways.empty() ? nullptr : &snapshot.colourways.front();
}

// Two passes let a cover_render anywhere in the list win over a flat_front that stands before it;
// with neither role the result is null.
const lab::AssetView* cover_picture_asset(const lab::SnapshotView& snapshot) {
  for (const lab::AssetView& a : snapshot.assets) {
    if (a.role == "cover_render") return &a;
  }
  for (const lab::AssetView& a : snapshot.assets) {
    if (a.role == "flat_front") return &a;
  }
  return nullptr;
}

const lab::DetailsView& details_or_empty(const lab::SnapshotView& snapshot) {
  // Static because the function returns a reference: a local object would be gone before the
  // caller reads it.
  static const lab::DetailsView empty;
  return snapshot.details ? *snapshot.details : empty;
}

}  // namespace loomaris::pdf
