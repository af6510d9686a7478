// The readiness check of a working version: blockers stop a freeze, warnings
// only inform. The POM, callout and artwork blockers are one routine on plain
// lists, shared with the export check of a frozen document. The check only
// reads.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "json/stream_writer.hpp"
#include "lab/pack_records.hpp"
#include "lab/section_rows.hpp"
#include "lab/version_content.hpp"

namespace loomaris::lab {

// One finding: a fixed snake_case code, the section it belongs to, one
// English sentence for the user.
struct ValidationIssue {
  std::string code;
  std::string section;
  std::string message;
};

struct ValidationReport {
  std::vector<ValidationIssue> blockers;  // in the order found
  std::vector<ValidationIssue> warnings;  // in the order found
  bool ready = true;                      // no blockers; warnings never change it
};

ValidationIssue new_validation_issue(std::string_view code, std::string_view section,
                                     std::string message);

// Blockers of the lists: per POM its missing sizes, its deviations from its
// grade rule (graded) or its unequal values (not graded); callouts that
// reference neither an operation nor a BOM line; artwork without a
// placement. Labels compare byte for byte; a difference counts only above
// 0.001; numbers in messages are shortest, without exponent or ".0".
std::vector<ValidationIssue> check_pom_callout_artwork_issues(
    std::span<const std::string> size_set, std::span<const Pom> poms,
    std::span<const Callout> callouts, std::span<const ArtworkPlacement> artwork);

// Blockers of the working version's graded POMs whose base size is not one of
// the pack's sizes (an empty size set has its own blocker): nothing can be
// graded from a size the pack is not made in.
std::vector<ValidationIssue> check_pom_base_sizes(std::span<const std::string> size_set,
                                                  std::span<const Pom> poms);

// Warnings of the POMs measured in another unit than the pack's (a row's
// blank unit is the pack's), one per row, naming it and its unit: the
// document marks their values with their own unit.
std::vector<ValidationIssue> check_pom_units(std::string_view pack_unit, std::span<const Pom> poms);

// The report of the pack's working version, from its tables (or from its rows
// read already). Throws the database error of a failed read; no partial report.
ValidationReport check_freeze_readiness(db::Connection& db, const TechPack& pack,
                                        const TechPackVersion& version);
ValidationReport check_freeze_readiness(db::Connection& db, const TechPack& pack,
                                        const TechPackVersion& version,
                                        const VersionContent& content);

// {"blockers":[...],"ready":bool,"warnings":[...]}, each issue {code, message, section}.
void serialize_validation_report(json::StreamWriter& out, const ValidationReport& report);

// GET /tech-packs/{id}/validate — no guard — 400 invalid id; 404 tech pack.
ApiReply handle_get_tech_packs_validate(CoreState& core, std::string_view id_segment);

}  // namespace loomaris::lab
