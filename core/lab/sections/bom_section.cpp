/*
 * Replaces the BOM lines of a pack's working version with the given list. Each line is checked
 * before commit_section_change is called, so a refused line throws before the first delete or
 * write made here. Inside the change, stored rows are paired with the new list by line_code. Rows
 * whose code is gone are deleted together with what points at them, and the others are written in
 * list order.
 */
#include "lab/sections/bom_section.hpp"

#include <algorithm>
#include <set>
#include <string>

#include "base/core_error.hpp"
#include "lab/bom_line_links.hpp"
#include "lab/section_columns.hpp"
#include "lab/sections/section_save.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"
#include "vendors/vendors.hpp"

namespace loomaris::lab {

namespace {

// The comparison is exact, so a value that differs in case or has a trailing space counts as
// outside the list.
bool one_of(std::span<const std::string_view> values, std::string_view value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The caller passes the same codes set for every line of one save, which is how a line is compared
// with those before it. The code is tested first because several of the later messages name the
// line by it.
void check_line(db::Connection& db, int64_t version_id, const BomLineInput& line,
                std::set<std::string>& codes) {
  if (text::is_blank(line.line_code)) {
    throw CoreError::validation("every BOM line needs a line code");
  }
  const std::string& code = line.line_code;
  if (!codes.insert(code).second) {
    throw CoreError::validation("duplicate BOM line code " + code + " in one save");
  }
  if (text::is_blank(line.group_name) || text::is_blank(line.component)) {
    throw CoreError::validation("BOM line " + code + " needs a group and a component");
  }
  if (line.colour_mode && !one_of(kBomColourModes, *line.colour_mode)) {
    throw CoreError::validation("BOM line " + code + " colour_mode must be one of " +
                                join_words(kBomColourModes));
  }
  if (!one_of(kBomApprovalStatuses, line.approval_status)) {
    throw CoreError::validation("BOM line " + code + " approval_status must be one of " +
                                join_words(kBomApprovalStatuses));
  }
  // The version is part of the query, so a colourway that exists under another version is refused
  // just like an unknown id.
  if (line.colourway_id &&
      !row_found(db, "SELECT id FROM tech_pack_colourways WHERE id = ?1 AND version_id = ?2",
                 *line.colourway_id, version_id)) {
    throw CoreError::validation("colourway " + text::int_to_text(*line.colourway_id) +
                                " does not belong to this pack version");
  }
  if (line.vendor_id && !vendors::vendor_exists(db, *line.vendor_id)) {
    throw CoreError::not_found("vendor", *line.vendor_id);
  }
}

// Cuts every link to a line that the save drops, then the line.
void delete_line(db::Connection& db, int64_t version_id, int64_t line_id) {
  db.execute("DELETE FROM tech_pack_callout_bom_lines WHERE bom_line_id = ?1", line_id);
  // The operation itself stays and only its thread reference is emptied, whereas a callout link
  // has no use without its line and is deleted.
  db.execute(
      "UPDATE tech_pack_construction_ops SET thread_bom_line_id = NULL WHERE version_id = ?1 AND "
      "thread_bom_line_id = ?2",
      version_id, line_id);
  release_cost_lines_of_bom_line(db, line_id);
  db.execute("DELETE FROM tech_pack_bom_lines WHERE id = ?1", line_id);
}

}  // namespace

void save_bom_section(db::Connection& db, int64_t pack_id, const std::vector<BomLineInput>& lines) {
  PackWithVersion target = load_pack_for_edit(db, pack_id);
  const int64_t version = target.version.id;
  std::set<std::string> codes;
  for (const auto& line : lines) check_line(db, version, line, codes);

  commit_section_change(db, target, {"bom", "BOM updated"}, lines.size(), [&] {
    std::vector<std::string> keys;
    // Keys are pushed in list order because plan.ids[i] is later used as the row id for lines[i].
    for (const auto& line : lines) keys.push_back(line.line_code);
    RowPlan plan = plan_rows(stored_text_keys(db,
                                              "SELECT id, line_code FROM tech_pack_bom_lines "
                                              "WHERE version_id = ?1 ORDER BY sort_order, id",
                                              version),
                             keys);
    // With A, B and C stored and C, A and D given, B is deleted here, A and C keep their row ids,
    // and D becomes a new row.
    for (int64_t gone : plan.removed) delete_line(db, version, gone);
    const std::string write =
        section_row_sql("tech_pack_bom_lines", kListRowKeys, kBomColumns, RowWrite::InPlace);
    for (size_t i = 0; i < lines.size(); ++i) {
      write_section_row<BomLineTable>(db, write, plan.ids[i], version,
                                      with_stored_sort_order(lines[i], i));
    }
  });
}

}  // namespace loomaris::lab
