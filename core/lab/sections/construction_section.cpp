/*
 * Saves a version's sewing operations by updating rows in place, because callouts hold the ids of
 * those rows. save_construction_section loads the pack for edit, tests the whole list, then hands
 * the row work to commit_section_change, so a refused list has changed no row. Stored and sent
 * operations are matched by op_no: a matched row keeps its id, a stored row without a match is
 * deleted, and the remaining operations are inserted.
 */
#include "lab/sections/construction_section.hpp"

#include <set>
#include <string>

#include "base/core_error.hpp"
#include "lab/section_columns.hpp"
#include "lab/sections/section_save.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

// Id and version are matched together, so a line that exists in another version is refused just
// like an id no line has.
void check_version_bom_line(db::Connection& db, int64_t version_id, int64_t bom_line_id) {
  if (!row_found(db, "SELECT id FROM tech_pack_bom_lines WHERE id = ?1 AND version_id = ?2",
                 bom_line_id, version_id)) {
    throw CoreError::validation("BOM line " + text::int_to_text(bom_line_id) +
                                " does not belong to this pack version");
  }
}

void save_construction_section(db::Connection& db, int64_t pack_id,
                               const std::vector<ConstructionOpInput>& operations) {
  PackWithVersion target = load_pack_for_edit(db, pack_id);
  const int64_t version = target.version.id;
  std::set<int64_t> numbers;
  for (const auto& op : operations) {
    const std::string number = text::int_to_text(op.op_no);
    if (text::is_blank(op.operation)) {
      throw CoreError::validation("construction operation " + number + " needs a description");
    }
    // op_no is the key the rows are matched by below, so it has to name one operation: 10, 20, 10
    // stops at the third.
    if (!numbers.insert(op.op_no).second) {
      throw CoreError::validation("duplicate construction operation number " + number +
                                  " in one save");
    }
    if (op.thread_bom_line_id) check_version_bom_line(db, version, *op.thread_bom_line_id);
  }

  commit_section_change(
      db, target, {"construction", "Construction updated"}, operations.size(), [&] {
        std::vector<int64_t> keys;
        for (const auto& op : operations) keys.push_back(op.op_no);
        // With operations 10 and 20 stored as ids 5 and 6, saving 20 and 30 plans the ids 6 and
        // none, and removes 5.
        RowPlan plan = plan_rows(stored_int_keys(db,
                                                 "SELECT id, op_no FROM tech_pack_construction_ops "
                                                 "WHERE version_id = ?1 ORDER BY sort_order, id",
                                                 version),
                                 keys);
        // Callouts let go first: after the delete they would hold the id of a row that is gone.
        for (int64_t gone : plan.removed) {
          db.execute(
              "UPDATE tech_pack_callouts SET construction_op_id = NULL WHERE version_id = ?1 AND "
              "construction_op_id = ?2",
              version, gone);
          db.execute("DELETE FROM tech_pack_construction_ops WHERE id = ?1", gone);
        }
        const std::string write = section_row_sql("tech_pack_construction_ops", kListRowKeys,
                                                  kConstructionColumns, RowWrite::InPlace);
        for (size_t i = 0; i < operations.size(); ++i) {
          write_section_row<ConstructionOpTable>(db, write, plan.ids[i], version,
                                                 with_stored_sort_order(operations[i], i));
        }
      });
}

}  // namespace loomaris::lab
