// The columns of each content table of a version besides id and version_id,
// in the order the section tables (lab/section_tables.hpp) declare their
// fields: the one list that copying a version and saving a section both
// write. Fixed names only: no SQL built from them ever holds request text.
#pragma once

#include <string_view>

#include "lab/section_tables.hpp"

namespace loomaris::lab {

inline constexpr auto kColourwayColumns = db::column_names<ColourwayTable>();
inline constexpr auto kPomColumns = db::column_names<PomTable>();
inline constexpr auto kBomColumns = db::column_names<BomLineTable>();
inline constexpr auto kConstructionColumns = db::column_names<ConstructionOpTable>();
inline constexpr auto kCalloutColumns = db::column_names<CalloutTable>();
inline constexpr auto kArtworkColumns = db::column_names<ArtworkTable>();
inline constexpr auto kQcColumns = db::column_names<QcCheckpointTable>();
inline constexpr auto kLabTestColumns = db::column_names<LabTestTable>();
inline constexpr auto kScheduleColumns = db::column_names<ScheduleMilestoneTable>();

}  // namespace loomaris::lab
