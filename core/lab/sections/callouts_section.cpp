/*
 * Replaces the callouts of a pack's working version and their links to BOM lines. All callouts are
 * checked first, against the operations and BOM lines already stored, and only then does the
 * change start. It drops callouts whose code is gone, writes the others under their planned ids,
 * and rebuilds the links of each one from its list.
 */
#include "lab/sections/callouts_section.hpp"

#include <set>
#include <string>

#include "base/core_error.hpp"
#include "lab/section_columns.hpp"
#include "lab/sections/construction_section.hpp"
#include "lab/sections/section_save.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

// Looks for the id and the version in one query, so an operation of another version gives the same
// refusal as one that does not exist.
void check_version_operation(db::Connection& db, int64_t version_id, int64_t operation_id) {
  if (!row_found(db, "SELECT id FROM tech_pack_construction_ops WHERE id = ?1 AND version_id = ?2",
                 operation_id, version_id)) {
    throw CoreError::validation("construction operation " + text::int_to_text(operation_id) +
                                " does not belong to this pack version");
  }
}

// Two sets with different reach are at work: codes spans the whole save, while lines starts empty
// for each callout. Two callouts may therefore share a BOM line, but one callout may not name it
// twice.
void check_callout(db::Connection& db, int64_t version_id, const CalloutInput& c,
                   std::set<std::string>& codes) {
  if (text::is_blank(c.callout_code)) throw CoreError::validation("every callout needs a code");
  if (!codes.insert(c.callout_code).second) {
    throw CoreError::validation("duplicate callout code " + c.callout_code + " in one save");
  }
  if (c.view != "front" && c.view != "back" && c.view != "detail") {
    throw CoreError::validation("callout " + c.callout_code +
                                " view must be front, back or detail");
  }
  if (text::is_blank(c.feature)) {
    throw CoreError::validation("callout " + c.callout_code + " needs a feature description");
  }
  // The image and the operation are optional, and an absent one is simply not looked up.
  if (c.asset_id) asset_exists(db, *c.asset_id);
  if (c.construction_op_id) check_version_operation(db, version_id, *c.construction_op_id);
  std::set<int64_t> lines;
  for (int64_t line : c.bom_line_ids) {
    // This runs before the repeat test, so a wrong id is refused at its first appearance. For the
    // ids 4, 7, 4, all valid, the third insert finds 4 already in the set and the save is refused.
    check_version_bom_line(db, version_id, line);
    // The link table holds a pair once: a repeat would fail the save as a conflict.
    if (!lines.insert(line).second) {
      throw CoreError::validation("callout " + c.callout_code + " names BOM line " +
                                  text::int_to_text(line) + " twice");
    }
  }
}

}  // namespace

void save_callouts_section(db::Connection& db, int64_t pack_id,
                           const std::vector<CalloutInput>& callouts) {
  PackWithVersion target = load_pack_for_edit(db, pack_id);
  const int64_t version = target.version.id;
  std::set<std::string> codes;
  for (const auto& c : callouts) check_callout(db, version, c, codes);

  commit_section_change(db, target, {"callouts", "Callouts updated"}, callouts.size(), [&] {
    std::vector<std::string> keys;
    for (const auto& c : callouts) keys.push_back(c.callout_code);
    RowPlan plan = plan_rows(stored_text_keys(db,
                                              "SELECT id, callout_code FROM tech_pack_callouts "
                                              "WHERE version_id = ?1 ORDER BY sort_order, id",
                                              version),
                             keys);
    for (int64_t gone : plan.removed) {
      // Links go before their callout, so no link is left naming a deleted row.
      db.execute("DELETE FROM tech_pack_callout_bom_lines WHERE callout_id = ?1", gone);
      db.execute("DELETE FROM tech_pack_callouts WHERE id = ?1", gone);
    }
    const std::string write =
        section_row_sql("tech_pack_callouts", kListRowKeys, kCalloutColumns, RowWrite::InPlace);
    for (size_t i = 0; i < callouts.size(); ++i) {
      const auto& c = callouts[i];
      write_section_row<CalloutTable>(db, write, plan.ids[i], version,
                                      with_stored_sort_order(c, i));
      // A new callout has no id until its row is written, so the id can only be asked for after
      // write_section_row and before the links that need it.
      const int64_t callout = written_row_id(db, plan.ids[i]);
      // The saved list is the callout's whole set of links.
      db.execute("DELETE FROM tech_pack_callout_bom_lines WHERE callout_id = ?1", callout);
      // An empty list leaves the callout with no links, because the old ones have just been
      // deleted.
      for (int64_t line : c.bom_line_ids) {
        db.execute(
            "INSERT INTO tech_pack_callout_bom_lines (callout_id, bom_line_id) VALUES (?1, ?2)",
            callout, line);
      }
    }
  });
}

}  // namespace loomaris::lab
