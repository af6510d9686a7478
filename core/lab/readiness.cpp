/*
 * Gathers the findings on a pack's version into blockers and warnings and writes them as JSON. The
 * request handler loads the pack with its current version, the version's rows are read in one go,
 * and the list checks then run on those rows in a fixed order, which is the order the user sees.
 * The checks behind the blockers take plain lists and need no database; of the later checks, the
 * one on the size chart makes its own query. Readiness is decided last, from the blockers alone.
 */
#include "lab/readiness.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/request_readers.hpp"
#include "db/without_waiting.hpp"
#include "lab/main_fabric.hpp"
#include "lab/pom_units.hpp"
#include "lab/working_version.hpp"
#include "seasons/size_charts.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

// Absorbs floating-point noise from the grade arithmetic: a grade of 0.1 over three steps does not
// give exactly 0.3, and without a tolerance such a value would be reported as a deviation.
constexpr double kTolerance = 0.001;

// Strictly above the tolerance; a comparison with NaN never differs.
bool differs(double a, double b) {
  return std::abs(a - b) > kTolerance;
}

std::string number_text(double value) {
  return text::double_to_display_text(value);
}

// A text of spaces counts as missing, so a field that was cleared to blanks still raises its
// finding.
bool absent_or_blank(const std::optional<std::string>& value) {
  return !value || text::is_blank(*value);
}

// The position in the size set is what grading counts in, so callers need the index and not just
// whether the label is there. None means the label is outside the set.
std::optional<size_t> first_index(std::span<const std::string> labels, std::string_view label) {
  auto it = std::find(labels.begin(), labels.end(), label);
  if (it == labels.end()) return std::nullopt;
  return static_cast<size_t>(it - labels.begin());
}

// Missing sizes are reported first, for graded and ungraded POMs alike. After that a graded POM is
// held against its grade rule and an ungraded one against its own first value. Issues are appended
// to the caller's list.
void check_pom(std::vector<ValidationIssue>& out, std::span<const std::string> size_set,
               const Pom& pom) {
  const std::string who = "POM " + pom.code + " (" + pom.name + ")";
  for (const auto& label : size_set) {
    if (!pom.values.contains(label)) {
      out.push_back(new_validation_issue("pom_missing_value", "poms",
                                         who + " has no value for size " + label + "."));
    }
  }
  if (pom.graded) {
    auto base = pom.values.find(pom.base_size);
    // Without a step or a value at the base size there is no expected value to compare with. A
    // base size in the set that lacks a value has already been reported by the loop above.
    if (!pom.grade_value || base == pom.values.end()) return;
    auto base_index = first_index(size_set, pom.base_size);
    // A base outside the size set has no position to count steps from; check_pom_base_sizes
    // reports that case.
    if (!base_index) return;
    for (const auto& label : size_set) {
      auto value = pom.values.find(label);
      // Sizes without a value were reported above, so they are skipped here and do not get a
      // second issue.
      if (value == pom.values.end()) continue;
      // Steps are signed places from the base. With sizes S, M, L, base M at 50 and a grade of 2,
      // S is expected at 48 and L at 52, so a stored 52.5 for L is reported. The lookup of the
      // label cannot come back empty, because the label is taken from the same set.
      const double steps =
          static_cast<double>(*first_index(size_set, label)) - static_cast<double>(*base_index);
      const double expected = *pom.grade_value * steps + base->second;
      if (differs(expected, value->second)) {
        out.push_back(new_validation_issue(
            "pom_grade_deviation", "poms",
            who + " size " + label + " is " + number_text(value->second) +
                ", but its grade rule gives " + number_text(expected) + " from the " +
                pom.base_size + " base — fix the value or regrade."));
      }
    }
    return;
  }
  // The reference below is the first element, which an empty collection does not have.
  if (pom.values.empty()) return;
  const double reference = pom.values.begin()->second;
  for (const auto& [label, value] : pom.values) {
    if (differs(value, reference)) {
      out.push_back(
          new_validation_issue("pom_ungraded_unequal", "poms",
                               who + " is marked non-graded but its values differ across sizes."));
      // One unequal value settles the matter, so an ungraded POM gets at most one such issue
      // however many sizes differ.
      return;
    }
  }
}

void warn(ValidationReport& report, std::string_view code, std::string_view section,
          std::string message) {
  report.warnings.push_back(new_validation_issue(code, section, std::move(message)));
}

// A dip that is not required counts the same as an approved one.
bool lab_dip_cleared(std::string_view status) {
  return status == "approved" || status == "not_required";
}

// The carton check of the details: the ratio's numeric members summed and
// truncated must divide the pieces per carton (or equal them).
void check_ratio_against_carton(ValidationReport& report, const VersionDetails& details) {
  if (!details.production_ratio.is_object() || !details.pcs_per_carton) return;
  double sum = 0;
  for (const auto& [name, value] : details.production_ratio.items()) {
    if (value.is_number()) sum += value.get<double>();
  }
  const int64_t pcs = *details.pcs_per_carton;
  // Written as a negated test so that a NaN sum also stops here. Past this line both numbers are
  // positive.
  if (!(pcs > 0 && sum > 0)) return;
  const int64_t total = text::saturating_double_to_i64(sum);
  if (total == pcs) return;
  // A sum such as 0.5 truncates to 0, and the divisor of 1 avoids a division by zero; such a ratio
  // then raises no warning.
  const int64_t divisor = total >= 2 ? total : 1;
  // A ratio of 1, 2, 2, 1 sums to 6: 24 pieces per carton hold four full sets and pass, while 20
  // leave a remainder of 2 and warn. A sum larger than the carton leaves a remainder too.
  if (pcs % divisor == 0) return;
  warn(report, "ratio_carton_mismatch", "details",
       "Production ratio sums to " + text::int_to_text(total) + " but pcs per carton is " +
           text::int_to_text(pcs) +
           " — check whether the ratio is per carton or per production lot.");
}

// The version's own chart against the chart as it stands now. The pack's
// chart link can move alone (the header edit), so it is not the one the
// version copied.
void check_chart_staleness(ValidationReport& report, db::Connection& db,
                           const TechPackVersion& version) {
  // A version that records no chart, or no chart version, has nothing to compare.
  if (!version.chart_id || !version.chart_version) return;
  auto chart = seasons::query_size_chart(db, *version.chart_id);
  // Only a higher version number counts as moved on. A chart that is gone or archived raises no
  // warning, since there is nothing current to re-apply.
  if (!chart || chart->archived || chart->version <= *version.chart_version) return;
  warn(report, "chart_stale", "poms",
       "Size chart \"" + chart->name + "\" has moved to v" + text::int_to_text(chart->version) +
           " since this pack copied v" + text::int_to_text(*version.chart_version) +
           " — the pack keeps its copied values; re-apply the chart only if the new "
           "measurements are wanted.");
}

void write_issues(json::StreamWriter& out, const std::vector<ValidationIssue>& issues) {
  out.begin_array();
  for (const auto& issue : issues) {
    out.begin_object();
    out.key("code").value(issue.code);
    out.key("message").value(issue.message);
    out.key("section").value(issue.section);
    out.end_object();
  }
  out.end_array();
}

}  // namespace

ValidationIssue new_validation_issue(std::string_view code, std::string_view section,
                                     std::string message) {
  return ValidationIssue{std::string(code), std::string(section), std::move(message)};
}

// Issues come out grouped: all POMs first, then callouts, then artwork, each in the order of its
// list. An empty result means none of these checks found anything.
std::vector<ValidationIssue> check_pom_callout_artwork_issues(
    std::span<const std::string> size_set, std::span<const Pom> poms,
    std::span<const Callout> callouts, std::span<const ArtworkPlacement> artwork) {
  std::vector<ValidationIssue> out;
  for (const auto& pom : poms) check_pom(out, size_set, pom);
  for (const auto& callout : callouts) {
    // Either kind of reference is enough; the check looks at whether one is recorded, not at
    // whether the row it names exists.
    if (!callout.construction_op_id && callout.bom_line_ids.empty()) {
      out.push_back(new_validation_issue(
          "callout_without_reference", "callouts",
          "Callout " + callout.callout_code + " (" + callout.feature +
              ") does not reference a construction operation or a BOM line — a factory cannot "
              "act on it."));
    }
  }
  for (const auto& placement : artwork) {
    // An anchor that is present counts even when empty.
    if (absent_or_blank(placement.placement_text) && !placement.anchor_landmark &&
        !text::ascii_iequals(placement.technique, "none")) {
      out.push_back(new_validation_issue(
          "artwork_unplaced", "artwork",
          "The " + placement.technique +
              " artwork has no placement — anchor it to a landmark (HPS, CF, collar seam, hem) "
              "or mark the artwork as none."));
    }
  }
  return out;
}

std::vector<ValidationIssue> check_pom_base_sizes(std::span<const std::string> size_set,
                                                  std::span<const Pom> poms) {
  std::vector<ValidationIssue> out;
  // With no sizes every graded POM would fail the test below, burying the one problem the user has
  // to solve first.
  if (size_set.empty()) return out;
  std::string sizes;
  for (const auto& label : size_set) sizes += (sizes.empty() ? "" : ", ") + label;
  for (const auto& pom : poms) {
    // An ungraded POM does not use its base size, so a base outside the set does not matter there.
    if (!pom.graded || first_index(size_set, pom.base_size)) continue;
    const std::string who = "POM " + pom.code + " (" + pom.name + ")";
    // A blank base is a missing one, not a size outside the set.
    const std::string what =
        text::is_blank(pom.base_size)
            ? " has no base size, so it cannot be graded on"
            : " is graded from base size " + pom.base_size + ", which is not in";
    out.push_back(
        new_validation_issue("pom_base_size_outside_size_set", "poms",
                             who + what + " the pack's size set (" + sizes +
                                 ") — choose one of the pack's sizes as its base and regrade."));
  }
  return out;
}

std::vector<ValidationIssue> check_pom_units(std::string_view pack_unit,
                                             std::span<const Pom> poms) {
  std::vector<ValidationIssue> out;
  for (const auto& pom : poms) {
    if (!pom_unit_differs(pom.unit, pack_unit)) continue;
    out.push_back(new_validation_issue(
        "pom_unit_differs", "poms",
        "POM " + pom.code + " (" + pom.name + ") is measured in " + pom.unit +
            ", but the pack's measurements are in " + std::string(pack_unit) +
            " — the document prints its values marked in " + pom.unit +
            "; convert them or set its unit to " + std::string(pack_unit) + "."));
  }
  return out;
}

// Loads the version's rows and hands them to the overload below, so both entries give the same
// report for the same rows.
ValidationReport check_freeze_readiness(db::Connection& db, const TechPack& pack,
                                        const TechPackVersion& version) {
  return check_freeze_readiness(db, pack, version, load_version_content(db, version.id));
}

ValidationReport check_freeze_readiness(db::Connection& db, const TechPack& pack,
                                        const TechPackVersion& version,
                                        const VersionContent& content) {
  ValidationReport report;
  // The checks go on after this blocker. With an empty set the per-size loops have nothing to
  // visit, so graded POMs add no issues, while ungraded POMs, callouts and artwork are still
  // checked.
  if (pack.size_set.empty()) {
    report.blockers.push_back(new_validation_issue(
        "size_set_empty", "poms",
        "The pack has no size set yet — choose the sizes this style will be made in."));
  }
  const auto& poms = content.poms;
  const auto& callouts = content.callouts;
  const auto& artwork = content.artwork;
  for (auto& issue : check_pom_callout_artwork_issues(pack.size_set, poms, callouts, artwork)) {
    report.blockers.push_back(std::move(issue));
  }
  for (auto& issue : check_pom_base_sizes(pack.size_set, poms)) {
    report.blockers.push_back(std::move(issue));
  }

  const auto& colourways = content.colourways;
  if (colourways.empty()) {
    warn(report, "no_colourways", "colourways",
         "No colourways yet — the cover page lists at least one colourway with its colour "
         "standard.");
  }
  for (const auto& colourway : colourways) {
    if (absent_or_blank(colourway.standard_code)) {
      warn(report, "colourway_no_standard", "colourways",
           "Colourway " + colourway.name +
               " has no colour standard code (e.g. Pantone TCX) — the shade is undefined until "
               "one is recorded.");
    }
    // One cleared dip out of the three is enough; the warning comes only when A, B and C are all
    // uncleared.
    if (!lab_dip_cleared(colourway.lab_dip_a_status) &&
        !lab_dip_cleared(colourway.lab_dip_b_status) &&
        !lab_dip_cleared(colourway.lab_dip_c_status)) {
      warn(report, "lab_dip_unapproved", "colourways",
           "Colourway " + colourway.name +
               " has no approved lab dip yet — bulk fabric needs written lab-dip approval first.");
    }
  }

  for (auto& issue : check_pom_units(pack.measurement_unit, poms)) {
    report.warnings.push_back(std::move(issue));
  }

  // A condition stated on a single POM silences the pack-wide warning, even when the other POMs
  // state none.
  const bool pom_condition = std::any_of(poms.begin(), poms.end(), [](const Pom& pom) {
    return !absent_or_blank(pom.measurement_condition);
  });
  if (absent_or_blank(pack.measurement_condition) && !pom_condition) {
    warn(report, "measurement_condition_missing", "poms",
         "Measurement condition is not stated — record whether values are flat/relaxed and "
         "before or after washing.");
  }

  const auto& construction = content.construction;
  // Only operations with a stitch density are looked at, and one warning covers them all, however
  // many lack a class.
  if (std::any_of(construction.begin(), construction.end(), [](const ConstructionOp& op) {
        return op.spi && absent_or_blank(op.iso_stitch_class);
      })) {
    warn(report, "construction_iso_missing", "construction",
         "Some sewn operations have no ISO stitch class — add it so the stitch is unambiguous "
         "across factories.");
  }

  // Either list is enough to count as a plan, so the warning needs both to be empty.
  if (content.qc_checkpoints.empty() && content.lab_tests.empty()) {
    warn(report, "no_qc_plan", "qc",
         "No QC checkpoints or lab tests yet — add inspection points and the lab-test matrix "
         "before bulk.");
  }
  if (content.schedule.empty()) {
    warn(report, "no_sample_schedule", "schedule",
         "No sample schedule yet — plan proto / fit / PP / TOP and ex-factory milestones.");
  }

  const auto& bom = content.bom;
  if (!find_main_fabric_bom_line(bom)) {
    warn(report, "no_main_fabric", "bom", "The BOM has no main fabric line yet.");
  }
  for (const auto& line : bom) {
    // A line that lacks both still gets one warning, which names the line so the user can find it.
    if (!line.supplier_name || !line.unit_cost_minor) {
      warn(report, "bom_line_incomplete", "bom",
           "BOM line " + line.line_code + " (" + line.component +
               ") is missing a supplier or a unit cost — costing will be incomplete.");
    }
  }

  const auto& details = content.details;
  // A version without a details row is treated as having no care text, and the test order keeps
  // the missing row from being read.
  if (!details || absent_or_blank(details->care_text_en)) {
    warn(report, "no_care_text", "details",
         "No care text selected yet — care comes from the approved library, never free-typed at "
         "export time.");
  }
  // Without a details row the AQL and carton checks have nothing to read and stay silent.
  if (details) {
    if (!details->aql_critical || !details->aql_major || !details->aql_minor) {
      warn(report, "aql_not_set", "qc",
           "AQL critical/major/minor are not all set — inspection cannot be executed from a "
           "single number.");
    }
    check_ratio_against_carton(report, *details);
  }

  if (std::any_of(bom.begin(), bom.end(), [](const BomLine& line) { return !line.colour_mode; })) {
    warn(report, "bom_colour_mode_missing", "bom",
         "Some BOM lines have no colour mode — record matched-to-body, per-colourway, fixed shade "
         "or natural/clear per line.");
  }
  // An empty artwork list is accepted only with an explicit confirmation in the details, so a
  // version without details is also undecided.
  if (artwork.empty() && (!details || !details->artwork_none_confirmed)) {
    warn(report, "artwork_unconfirmed", "artwork",
         "Artwork is undecided — add a placement or confirm there is none; blank does not mean "
         "none.");
  }
  check_chart_staleness(report, db, version);

  // Must stay after the last check that can add a blocker, or the flag would disagree with the
  // list.
  report.ready = report.blockers.empty();
  return report;
}

// Writes one complete object, so the caller must have placed the writer where a value is expected,
// as the handler does by writing the "validation" key first.
void serialize_validation_report(json::StreamWriter& out, const ValidationReport& report) {
  out.begin_object();
  out.key("blockers");
  write_issues(out, report.blockers);
  out.key("ready").value(report.ready);
  out.key("warnings");
  write_issues(out, report.warnings);
  out.end_object();
}

// The id is parsed before the database is touched, so a malformed one is refused without any read.
// The answer is written only once the whole report exists, so a failed read leaves no half-written
// reply.
ApiReply handle_get_tech_packs_validate(CoreState& core, std::string_view id_segment) {
  int64_t pack_id = parse_path_id(id_segment);
  // The report reads without waiting for another program's write lock. A
  // pack with no working version open for edits gets one first, kept only
  // with the report: the one write it cannot answer without, which waits.
  ValidationReport report = db::without_waiting_or_in_turn(core.db, [&] {
    auto [pack, version] = load_pack_with_current_version(core.db, pack_id);
    return check_freeze_readiness(core.db, pack, version);
  });
  json::StreamWriter out;
  out.begin_object();
  serialize_validation_report(out.key("validation"), report);
  out.end_object();
  return ok_text_reply(out.take());
}

}  // namespace loomaris::lab
