// The starter rows that are written straight into a version, without a
// section writer: callouts with their BOM line links, the quality plan, the
// sample schedule and the diagram positions of the POMs. None of them writes
// a revision or refreshes the snapshot; their callers do. And whether a
// section was ever saved, which keeps starter content out of a section a user
// emptied on purpose.
#pragma once

#include <cstdint>
#include <string_view>

#include <vector>

#include "db/sqlite.hpp"
#include "lab/section_rows.hpp"

namespace loomaris::lab {

// Whether a content_changed revision of the pack names the section key (byte
// for byte) in its summary's "section". Summaries that do not parse, are no
// object or carry no text "section" are skipped. Throws the database error.
bool section_was_edited(db::Connection& db, int64_t pack_id, std::string_view section);

// The class's flat-sketch callouts linked to the version's operations and BOM
// lines, inserted with their links in one transaction (joining the caller's).
// Answers how many were inserted: 0 for a version with neither operations nor
// BOM lines. A version that already has callout "1" fails on the unique code.
uint64_t seed_default_callouts(db::Connection& db, int64_t version_id,
                               std::string_view garment_class);
// The same, linked to the version's operations and BOM lines read already.
uint64_t seed_default_callouts(db::Connection& db, int64_t version_id,
                               std::string_view garment_class,
                               const std::vector<ConstructionOp>& operations,
                               const std::vector<BomLine>& bom_lines);

// The starter checkpoints and lab tests inserted in one transaction (joining
// the caller's); answers the rows inserted (14, or 16 for a knit class).
uint64_t seed_default_qc_and_lab_tests(db::Connection& db, int64_t version_id,
                                       std::string_view garment_class);

// The seven starter milestones inserted in one transaction (joining the
// caller's); answers 7.
uint64_t seed_default_sample_schedule(db::Connection& db, int64_t version_id);

// Gives each POM of the version that lacks diagram_x or diagram_y the
// flat-sketch anchor of its name (view, both ends and label side); answers
// how many were placed. POMs placed already, or whose name finds no anchor,
// are left alone.
uint64_t place_pom_diagram_positions(db::Connection& db, int64_t version_id,
                                     std::string_view garment_class);
// The same for the version's POMs read already.
uint64_t place_pom_diagram_positions(db::Connection& db, const std::vector<Pom>& poms,
                                     std::string_view garment_class);

}  // namespace loomaris::lab
