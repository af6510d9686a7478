/*
 * Judges a frozen snapshot and collects what it finds in two lists, blockers and warnings, where
 * the blockers alone decide whether the report is ready. The checks append to the list they are
 * given and none ends the run early, so one report can name a broken seal, a fabric mismatch and a
 * missing image together. Document sections are read through one helper that turns a decode error
 * into an empty list, so a check then has nothing to compare rather than failing. The image check
 * also goes to disk, through the workspace path lookup.
 */
#include "exports/readiness.hpp"

#include <cmath>

#include "exports/workspace_files.hpp"
#include "json/record_decoder.hpp"
#include "json/stored_json.hpp"
#include "lab/frozen_readers.hpp"
#include "pdf/image.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::exports {

namespace {

using lab::new_validation_issue;

// A section list of the document, or the empty list when it does not read.
template <typename Read>
auto list_or_empty(const Json& snapshot, Read&& read) -> decltype(read(snapshot)) {
  // Catches a DecodeError alone; other exceptions pass through to the caller. The read is all or
  // nothing: one entry that fails to decode loses the whole list, not just that entry.
  try {
    return read(snapshot);
  } catch (const json::DecodeError&) {
    return {};
  }
}

std::string gsm_words(const std::optional<double>& gsm) {
  return gsm ? text::double_to_display_text(*gsm) + " GSM" : "no GSM";
}

// A missing composition and one of nothing but white space both come back empty, which the caller
// takes as "none stated". " 95% Cotton " becomes "95% cotton", so case and outer spaces never
// cause a mismatch.
std::string normal_composition(const std::optional<std::string>& composition) {
  if (!composition) return {};
  return text::unicode_lower(text::trim_unicode_ws(*composition));
}

// The summary's GSM: a number, or a text that is a number as a whole.
std::optional<double> summary_gsm(const Json& snapshot) {
  if (!snapshot.is_object()) return std::nullopt;
  auto legacy = snapshot.find("legacy_pack");
  if (legacy == snapshot.end() || !legacy->is_object()) return std::nullopt;
  auto gsm = legacy->find("gsm");
  if (gsm == legacy->end()) return std::nullopt;
  if (gsm->is_number()) return gsm->get<double>();
  if (gsm->is_string()) return text::parse_double(gsm->get<std::string>());
  return std::nullopt;
}

// Compares every further main fabric line with the first one and stops at the first disagreement,
// so the loop adds at most one blocker. With GSMs 180, 180 and 200 the message names the first and
// third lines.
void check_main_fabric(const Json& snapshot, std::vector<lab::ValidationIssue>& blockers) {
  std::vector<lab::BomLine> bom = list_or_empty(snapshot, lab::read_frozen_bom);
  // Holds pointers into bom, so bom must not grow or be reordered while they are in use.
  std::vector<const lab::BomLine*> fabric;
  for (const lab::BomLine& line : bom) {
    if (text::ascii_iequals(line.group_name, "main fabric")) fabric.push_back(&line);
  }
  if (fabric.empty()) return;
  const lab::BomLine& first = *fabric.front();
  for (size_t i = 1; i < fabric.size(); ++i) {
    const lab::BomLine& other = *fabric[i];
    // A line with a GSM and one without disagree; two without agree. Once the first half is false
    // and the first line has a GSM, the other has one too, so both can be dereferenced. The
    // tolerance lets 180 and 180.0005 pass as equal.
    const bool gsm_differs = first.gsm.has_value() != other.gsm.has_value() ||
                             (first.gsm && std::fabs(*first.gsm - *other.gsm) > 0.001);
    if (gsm_differs) {
      blockers.push_back(new_validation_issue(
          "gsm_mismatch", "bom",
          "The main fabric GSM does not agree across the pack \u2014 line " + first.line_code +
              " says " + gsm_words(first.gsm) + " and line " + other.line_code + " says " +
              gsm_words(other.gsm) + ". One fabric must carry one GSM everywhere it appears."));
      break;
    }
    const std::string a = normal_composition(first.composition);
    const std::string b = normal_composition(other.composition);
    // Unlike the GSM, a composition stated on one side only is no mismatch. The non-empty test
    // also guarantees that both optionals hold a value for the message below.
    if (!a.empty() && !b.empty() && a != b) {
      blockers.push_back(new_validation_issue(
          "composition_mismatch", "bom",
          "The main fabric composition does not agree across the pack \u2014 line " +
              first.line_code + " says \"" + *first.composition + "\" and line " + other.line_code +
              " says \"" + *other.composition +
              "\". One fabric must carry one composition everywhere it appears."));
      break;
    }
  }
  std::optional<double> summary = summary_gsm(snapshot);
  // Runs even after the loop has stopped at a mismatch, so a pack can carry a blocker for its
  // lines and another for its summary. It is skipped when either the summary or the first line has
  // no GSM.
  if (summary && first.gsm && std::fabs(*first.gsm - *summary) > 0.001) {
    blockers.push_back(new_validation_issue(
        "gsm_mismatch", "bom",
        "The main fabric GSM does not agree across the pack \u2014 the BOM says " +
            text::double_to_display_text(*first.gsm) + " GSM and the pack summary says " +
            text::double_to_display_text(*summary) +
            " GSM. One fabric must carry one GSM everywhere it appears."));
  }
}

void check_assets(const Json& snapshot, const std::filesystem::path& workspace_dir,
                  std::vector<lab::ValidationIssue>& warnings) {
  bool cover = false;
  bool back = false;
  if (snapshot.is_object()) {
    auto assets = snapshot.find("assets");
    if (assets != snapshot.end() && assets->is_array()) {
      for (const Json& entry : *assets) {
        const std::string role = json::get_string(entry, "role").value_or("");
        // The flags follow the role alone, before the file is read. A cover whose file is gone is
        // therefore warned about as missing, but not also as never linked.
        cover = cover || role == "cover_render" || role == "flat_front";
        back = back || role == "flat_back";
        const std::string path = json::get_string(entry, "path").value_or("");
        std::string name = json::get_string(entry, "original_name").value_or("");
        if (name.empty()) name = path;
        std::optional<std::string> bytes;
        if (auto file = workspace_file_of(workspace_dir, path)) bytes = read_whole_file(*file);
        // A path outside the workspace, a file that cannot be read and a file of zero bytes all
        // end in this one warning; only real content goes on to the image test.
        if (!bytes || bytes->empty()) {
          warnings.push_back(new_validation_issue(
              "asset_file_missing", "assets",
              "The " + role + " image file \"" + name +
                  "\" is missing or empty \u2014 re-link the image before exporting."));
        } else if (!pdf::try_load_pdf_image(*bytes)) {
          warnings.push_back(new_validation_issue(
              "asset_not_image", "assets",
              "The " + role + " file \"" + name +
                  "\" is not a PNG or JPEG image the PDF can embed \u2014 re-link it as a PNG or "
                  "JPEG."));
        }
      }
    }
  }
  if (!cover) {
    warnings.push_back(new_validation_issue(
        "render_missing", "assets",
        "No design render or front flat is linked \u2014 the cover page needs the design image. "
        "Link it from the Studio design or the flats section before exporting."));
  } else if (!back) {
    // Reported only when a cover is linked, so a pack without any image gets the cover warning
    // alone.
    warnings.push_back(new_validation_issue(
        "no_flat_back", "assets",
        "No back flat image is linked \u2014 the flats page draws the vector back flat for the "
        "garment class instead."));
  }
}

}  // namespace

lab::ValidationReport check_export_readiness(const Json& snapshot, bool snapshot_intact,
                                             const std::filesystem::path& workspace_dir) {
  lab::ValidationReport report;
  if (!snapshot_intact) {
    report.blockers.push_back(new_validation_issue(
        "snapshot_integrity", "pack",
        "This version's saved content does not match its fingerprint \u2014 it may have been "
        "damaged. Freeze a new version before exporting."));
  }
  std::vector<std::string> sizes;
  if (snapshot.is_object()) {
    auto set = snapshot.find("size_set");
    if (set != snapshot.end() && set->is_array()) {
      for (const Json& size : *set) {
        // Entries that are not strings are passed over: ["S", 4, "M"] gives S and M, while [4]
        // leaves the list empty and raises the blocker below.
        if (size.is_string()) sizes.push_back(size.get<std::string>());
      }
    }
  }
  if (sizes.empty()) {
    report.blockers.push_back(new_validation_issue(
        "size_set_empty", "poms",
        "The pack has no size set yet \u2014 choose the sizes this style will be made in."));
  }
  auto poms = list_or_empty(snapshot, lab::read_frozen_poms);
  auto callouts = list_or_empty(snapshot, lab::read_frozen_callouts);
  auto artwork = list_or_empty(snapshot, lab::read_frozen_artwork);
  for (auto& issue : lab::check_pom_callout_artwork_issues(sizes, poms, callouts, artwork)) {
    report.blockers.push_back(std::move(issue));
  }
  // A snapshot that names no unit is checked as inches. Unit issues go to the warnings, so they
  // never stop an export.
  const std::string unit = json::get_string(snapshot, "measurement_unit").value_or("in");
  for (auto& issue : lab::check_pom_units(unit, poms)) report.warnings.push_back(std::move(issue));
  check_main_fabric(snapshot, report.blockers);
  check_assets(snapshot, workspace_dir, report.warnings);
  // Must come after the last check that can add a blocker.
  report.ready = report.blockers.empty();
  return report;
}

}  // namespace loomaris::exports
