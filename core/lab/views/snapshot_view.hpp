// The frozen pack document as the technical-pack and quotation-packet
// documents read it: the version's labels and settings, its style and size
// chart, and every section list as view records. Read from the parsed
// snapshot, an object by key or an array by position (23 fields in the order
// below). The reader is lenient towards the document's age and strict towards
// kinds: every field has an empty default, so a document without a key still
// reads; keys it does not name (`format`, `provenance`, `version_no`,
// `legacy_pack`, any later writer's) are skipped unseen; a value of the wrong
// kind anywhere refuses the whole document.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lab/views/header_views.hpp"
#include "lab/views/section_views.hpp"

namespace loomaris::lab {

struct SnapshotView {
  std::string version_label;
  std::optional<std::string> garment_class;
  std::string lifecycle_status;
  std::string source;
  std::optional<StyleView> style;
  std::optional<std::string> base_size;
  std::vector<std::string> size_set;  // in grading order
  std::optional<std::string> measurement_unit;
  std::optional<std::string> measurement_condition;
  std::optional<std::string> compliance_mode;
  std::optional<ChartView> chart;
  std::vector<ColourwayView> colourways;
  std::vector<PomView> poms;
  std::vector<BomView> bom;
  std::vector<OpView> construction;
  std::vector<CalloutView> callouts;
  std::vector<ArtworkView> artwork;
  std::optional<DetailsView> details;
  std::vector<QcView> qc_checkpoints;
  std::vector<LabTestView> lab_tests;
  std::vector<ApprovalView> approvals;
  std::vector<ScheduleView> schedule;
  std::vector<AssetView> assets;

  static const json::RecordDescriptor<SnapshotView>& descriptor();
  friend bool operator==(const SnapshotView&, const SnapshotView&) = default;
};

// The view of a parsed snapshot. Throws json::DecodeError with the first
// refusal met: the whole value's kind ("struct SnapshotView" expected), a
// document nested deeper than the strict reader reads, then the members in
// ascending byte order of their keys (or the elements in order), each list
// element in order; an array of more than 23 elements fails after its first
// 23 are read. The documents report it as "snapshot does not parse: {}".
SnapshotView deserialize_snapshot_view(const Json& snapshot);

}  // namespace loomaris::lab
