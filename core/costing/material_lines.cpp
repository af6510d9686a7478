/*
 * Derives a sheet's material lines from a BOM and tells when they no longer match it. A refresh
 * loads the version's BOM once, replaces the derived lines and stores the BOM's hash on the sheet;
 * the stale check later hashes the current BOM and compares. Both sides must load and hash the BOM
 * in the same way, or unchanged sheets would look stale. The functions that write open no
 * transaction of their own, so the caller's must cover the delete, the inserts and the hash.
 */
#include "costing/material_lines.hpp"

#include "base/digest.hpp"
#include "json/stream_writer.hpp"
#include "lab/version_rows.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::costing {

namespace {

constexpr const char* kStaleReason =
    "The pack BOM changed after this sheet was generated — recalculate to refresh the material "
    "lines.";

// Component "Body" with detail "cotton twill" gives "Body — cotton twill"; a blank detail gives
// "Body" alone.
std::string derived_description(const lab::BomLine& line) {
  if (text::is_blank(line.detail)) return line.component;
  return line.component + " — " + line.detail;
}

}  // namespace

// Key names, key order and line order all go into the hash, so changing any of them makes the
// hashes already stored on drafts differ. The line's id is left out: a line stored again under a
// new id with the same content keeps the hash.
std::string compute_bom_hash(std::span<const lab::BomLine> bom) {
  json::StreamWriter out;
  out.begin_array();
  for (const auto& line : bom) {
    out.begin_object();
    out.key("component").value(line.component);
    out.key("consumption_per_pc").value(line.consumption_per_pc);
    out.key("currency").value(line.currency);
    out.key("group_name").value(line.group_name);
    out.key("line_code").value(line.line_code);
    out.key("sort_order").value(line.sort_order);
    out.key("specification").value(line.detail);
    out.key("supplier_name").value(line.supplier_name);
    out.key("unit").value(line.unit);
    out.key("unit_cost_minor").value(line.unit_cost_minor);
    out.key("vendor_id").value(line.vendor_id);
    out.key("wastage_pct").value(line.wastage_pct);
    out.end_object();
  }
  out.end_array();
  return sha256_hex(out.take());
}

StaleState cost_sheet_stale_reason(db::Connection& db, const CostSheet& sheet) {
  if (sheet.status != kDraft || !sheet.version_id) return {};
  std::string fresh = compute_bom_hash(lab::load_version_bom_lines(db, *sheet.version_id));
  // A sheet with no stored hash never equals the fresh one, so such a draft counts as stale.
  if (sheet.source_bom_hash == fresh) return {};
  return {true, kStaleReason};
}

std::string_view line_type_for_group(std::string_view group_name) {
  // The order of this table decides, not the position in the name: "Packaging print" holds both
  // words and becomes embroidery/print, because print is tried before packaging. Each type here
  // must also be in kLineTypes, or the sheet editor would refuse the line when it is sent back.
  static constexpr std::pair<std::string_view, std::string_view> kByWord[] = {
      {"fabric", "fabric"},       {"embroidery", "embroidery/print"}, {"print", "embroidery/print"},
      {"packaging", "packaging"}, {"transport", "transport"},         {"finishing", "finishing"},
  };
  std::string lower = text::unicode_lower(group_name);
  for (const auto& [word, type] : kByWord) {
    if (lower.find(word) != std::string::npos) return type;
  }
  return "trim";
}

void check_one_currency(std::span<const lab::BomLine> bom, std::string_view sheet_currency) {
  std::string sheet_upper = text::unicode_upper(sheet_currency);
  for (const auto& line : bom) {
    if (!line.currency) continue;
    std::string_view priced_in = text::trim_unicode_ws(*line.currency);
    // A line priced in " eur " passes on an EUR sheet, and a blank currency passes on any sheet.
    if (priced_in.empty() || text::unicode_upper(priced_in) == sheet_upper) continue;
    throw CoreError::validation("BOM line " + line.line_code + " (id " +
                                text::int_to_text(line.id) + ") is priced in " +
                                std::string(priced_in) + " but this sheet is in " +
                                std::string(sheet_currency) + " — one sheet, one currency");
  }
}

void regenerate_bom_cost_lines(db::Connection& db, const CostSheet& sheet,
                               std::span<const lab::BomLine> bom) {
  check_one_currency(bom, sheet.currency);
  // Either reference marks a line as derived, so a line that has only a code is replaced too.
  // Changes made by hand to derived lines are lost here.
  db.execute(
      "DELETE FROM cost_lines WHERE cost_sheet_id = ?1 AND (bom_line_id IS NOT NULL OR "
      "bom_line_code IS NOT NULL)",
      sheet.id);
  for (const auto& line : bom) {
    // The BOM line's own currency is not copied: the line is priced in the
    // sheet's. Its amount follows the calculation's line rule.
    db.execute(
        "INSERT INTO cost_lines (cost_sheet_id, line_type, description, bom_line_id, "
        "bom_line_code, consumption, unit, wastage_pct, unit_cost_minor, amount_minor, "
        "supplier_name, vendor_id, sort_order) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
        "?11, ?12, ?13)",
        sheet.id, line_type_for_group(line.group_name), derived_description(line), line.id,
        line.line_code, line.consumption_per_pc, line.unit, line.wastage_pct, line.unit_cost_minor,
        line.line_total_minor.value_or(0), line.supplier_name, line.vendor_id, line.sort_order);
  }
}

void refresh_material_lines(db::Connection& db, const CostSheet& sheet, int64_t version_id) {
  // The same loaded BOM feeds the lines and the hash, so the stored hash describes exactly the
  // lines written.
  auto bom = lab::load_version_bom_lines(db, version_id);
  regenerate_bom_cost_lines(db, sheet, bom);
  db.execute("UPDATE cost_sheets SET source_bom_hash = ?1 WHERE id = ?2", compute_bom_hash(bom),
             sheet.id);
}

}  // namespace loomaris::costing
