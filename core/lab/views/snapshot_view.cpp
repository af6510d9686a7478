/*
 * Reads a parsed pack snapshot into typed view records by way of a table of members. descriptor()
 * holds that table, and deserialize_snapshot_view checks the value's kind and then its nesting
 * before it hands the value to the table's reader. Text, list and optional members that a document
 * lacks take the empty defaults given in the table.
 */
#include "lab/views/snapshot_view.hpp"

#include "lab/json_depth.hpp"

namespace loomaris::lab {

using json::defaulted;
using json::optional_field;

const json::RecordDescriptor<SnapshotView>& SnapshotView::descriptor() {
  using R = SnapshotView;
  // Built on the first call and shared by every later one, so the returned reference stays valid.
  // The order of entries is part of the format: a snapshot stored as an array is matched by
  // position, so moving an entry would read old arrays into the wrong members.
  static const json::RecordDescriptor<R> d{
      "struct SnapshotView",
      json::UnknownMembers::Ignore,
      {
          defaulted("version_label", &R::version_label, ""),
          optional_field("garment_class", &R::garment_class),
          defaulted("lifecycle_status", &R::lifecycle_status, ""),
          defaulted("source", &R::source, ""),
          optional_field("style", &R::style),
          optional_field("base_size", &R::base_size),
          defaulted("size_set", &R::size_set, std::vector<std::string>{}),
          optional_field("measurement_unit", &R::measurement_unit),
          optional_field("measurement_condition", &R::measurement_condition),
          optional_field("compliance_mode", &R::compliance_mode),
          optional_field("chart", &R::chart),
          defaulted("colourways", &R::colourways, std::vector<ColourwayView>{}),
          defaulted("poms", &R::poms, std::vector<PomView>{}),
          defaulted("bom", &R::bom, std::vector<BomView>{}),
          defaulted("construction", &R::construction, std::vector<OpView>{}),
          defaulted("callouts", &R::callouts, std::vector<CalloutView>{}),
          defaulted("artwork", &R::artwork, std::vector<ArtworkView>{}),
          optional_field("details", &R::details),
          defaulted("qc_checkpoints", &R::qc_checkpoints, std::vector<QcView>{}),
          defaulted("lab_tests", &R::lab_tests, std::vector<LabTestView>{}),
          defaulted("approvals", &R::approvals, std::vector<ApprovalView>{}),
          defaulted("schedule", &R::schedule, std::vector<ScheduleView>{}),
          defaulted("assets", &R::assets, std::vector<AssetView>{}),
      }};
  return d;
}

SnapshotView deserialize_snapshot_view(const Json& snapshot) {
  const auto& d = SnapshotView::descriptor();
  // Comes before the depth check so that a number, text or null is refused by kind, under the
  // descriptor's type name.
  if (!snapshot.is_object() && !snapshot.is_array()) json::fail_invalid_type(snapshot, d.type_name);
  // Skipped members are never walked, but the document as a whole is held to
  // the bound its text form has.
  require_nesting_within(snapshot, json::kMaxDepth);
  return d.read(snapshot);
}

}  // namespace loomaris::lab
