// The JSON forms of a tech pack's records, written straight to text through
// the streaming writer: one function per record, used by every reply and by
// the sealed snapshot, so the sealed bytes have one source. Each writes every
// key of its record, in ascending byte order; an absent optional is null, an
// empty list [] and an empty map {}. Floats print as floats (4.0), a
// non-finite one as null; integers and _minor money as integers; stored JSON
// (a pack document, a production ratio) as it was parsed, keys in byte order.
// The list writers keep the order they are handed: they never sort or filter.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "json/stream_writer.hpp"
#include "lab/pack_records.hpp"
#include "lab/section_rows.hpp"

namespace loomaris::lab {

// One object per record.
void colourway_to_json(json::StreamWriter& out, const Colourway& row);
void pom_to_json(json::StreamWriter& out, const Pom& row);
void bom_line_to_json(json::StreamWriter& out, const BomLine& row);
void construction_op_to_json(json::StreamWriter& out, const ConstructionOp& row);
void callout_to_json(json::StreamWriter& out, const Callout& row);
void artwork_placement_to_json(json::StreamWriter& out, const ArtworkPlacement& row);
void qc_checkpoint_to_json(json::StreamWriter& out, const QcCheckpoint& row);
void lab_test_to_json(json::StreamWriter& out, const LabTest& row);
void sign_off_to_json(json::StreamWriter& out, const TechPackSignOff& row);
void sample_schedule_milestone_to_json(json::StreamWriter& out, const ScheduleMilestone& row);
// The link's own id is written as link_id.
void pack_asset_to_json(json::StreamWriter& out, const TechPackAssetLink& row);

// One array per list, in list order.
void colourways_to_json(json::StreamWriter& out, std::span<const Colourway> rows);
void poms_to_json(json::StreamWriter& out, std::span<const Pom> rows);
void bom_lines_to_json(json::StreamWriter& out, std::span<const BomLine> rows);
void construction_ops_to_json(json::StreamWriter& out, std::span<const ConstructionOp> rows);
void callouts_to_json(json::StreamWriter& out, std::span<const Callout> rows);
void artwork_placements_to_json(json::StreamWriter& out, std::span<const ArtworkPlacement> rows);
void qc_checkpoints_to_json(json::StreamWriter& out, std::span<const QcCheckpoint> rows);
void lab_tests_to_json(json::StreamWriter& out, std::span<const LabTest> rows);
void sign_offs_to_json(json::StreamWriter& out, std::span<const TechPackSignOff> rows);
void sample_schedule_to_json(json::StreamWriter& out, std::span<const ScheduleMilestone> rows);
void pack_assets_to_json(json::StreamWriter& out, std::span<const TechPackAssetLink> rows);

// null for a version without details, else its object of 40 keys.
void version_details_to_json(json::StreamWriter& out, const std::optional<VersionDetails>& details);

// The pack's object of 17 keys.
void tech_pack_to_json(json::StreamWriter& out, const TechPack& pack);
// The version's object of 19 keys; the snapshot document is not among them.
void tech_pack_version_to_json(json::StreamWriter& out, const TechPackVersion& version);
// The same object with is_working (the pack's pointer names the version) and
// is_frozen (the version has its issue time).
void tech_pack_version_with_flags_to_json(json::StreamWriter& out, const TechPackVersion& version,
                                          std::optional<int64_t> current_version_id);

}  // namespace loomaris::lab
