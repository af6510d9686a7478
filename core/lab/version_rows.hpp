// Readers of the content rows of one tech pack version: each answers the
// whole list in its fixed order, or throws the database error of the first
// statement or column that fails (no partial list). A column of the wrong
// storage class, NULL in a required column or text that is not UTF-8 fails
// the read; an optional float column also takes a stored integer. A version
// without rows, or an id that names no version, gives an empty list.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "db/sqlite.hpp"
#include "lab/section_rows.hpp"

namespace loomaris::lab {

// By sort_order, then id.
std::vector<Colourway> load_version_colourways(db::Connection& db, int64_t version_id);
// By sort_order, then id; each with its per-size values and display values.
std::vector<Pom> load_version_poms(db::Connection& db, int64_t version_id);
// By sort_order, then id; each with its line_total_minor worked out.
std::vector<BomLine> load_version_bom_lines(db::Connection& db, int64_t version_id);

// The cost of a BOM line per garment, wastage included:
// round(unit_cost_minor × ((wastage_pct ÷ 100 + 1) × consumption_per_pc)),
// halves away from zero, saturating at the 64-bit bounds, NaN giving 0; none
// when the cost or the consumption is none.
std::optional<int64_t> bom_line_total_minor(std::optional<double> consumption_per_pc,
                                            double wastage_pct,
                                            std::optional<int64_t> unit_cost_minor);

// By sort_order, then id.
std::vector<ConstructionOp> load_version_construction_ops(db::Connection& db, int64_t version_id);
// By sort_order, then id; each with its linked BOM lines in ascending id.
std::vector<Callout> load_version_callouts(db::Connection& db, int64_t version_id);
// By id: artwork has no sort order.
std::vector<ArtworkPlacement> load_version_artwork(db::Connection& db, int64_t version_id);
// By sort_order, then id.
std::vector<QcCheckpoint> load_version_qc_checkpoints(db::Connection& db, int64_t version_id);
std::vector<LabTest> load_version_lab_tests(db::Connection& db, int64_t version_id);

// By id, the order they were given in.
std::vector<TechPackSignOff> load_version_sign_offs(db::Connection& db, int64_t version_id);
// By sort_order, then id.
std::vector<ScheduleMilestone> load_version_sample_schedule(db::Connection& db, int64_t version_id);
// By the link's sort_order, then its id; a link whose asset row is gone is left out.
std::vector<TechPackAssetLink> load_version_asset_links(db::Connection& db, int64_t version_id);

}  // namespace loomaris::lab
