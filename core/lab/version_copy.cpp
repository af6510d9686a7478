/*
 * Copies a version's rows inside the database, and can work out the copied content in memory
 * without reading it back. Both halves rest on one numbering rule: the source row of rank i in
 * ascending id order is copied under id base + i, where base is the table's largest id before the
 * insert. copy_version_children hands the bases it gets for one table to the tables that link to
 * it. copied_content applies the same rule to content loaded before the copy, so a change to the
 * numbering in the SQL must be made in CopiedIds too.
 */
#include "lab/version_copy.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lab/section_columns.hpp"
#include "lab/version_details.hpp"

namespace loomaris::lab {

namespace {

// These positions index the column lists handed to copy_version_rows, so each must be counted in
// the same order as its list; a shift would rewrite the wrong column.
constexpr size_t kBomColourwayColumn = db::column_position<BomLineTable>("colourway_id");
constexpr size_t kConstructionThreadColumn =
    db::column_position<ConstructionOpTable>("thread_bom_line_id");
constexpr size_t kCalloutOperationColumn = db::column_position<CalloutTable>("construction_op_id");

std::string joined(std::span<const std::string_view> columns) {
  std::string out;
  for (auto c : columns) {
    if (!out.empty()) out += ", ";
    out += c;
  }
  return out;
}

// "name(old, new) AS (...)": each source row of a copied table beside the id
// of its copy, worked out as the copy numbered them; `version` and `base` are
// the parameters holding the source version and the copy's base.
std::string copies_of(std::string_view name, const CopiedTable& copied, std::string_view version,
                      std::string_view base) {
  // The source's rows can still be ranked once the copies are in the table, because the copies
  // carry the target's version id. With base 40 and source ids 3, 7 and 9 the pairs are (3, 41),
  // (7, 42) and (9, 43).
  return std::string(name) + "(old, new) AS (SELECT id, " + std::string(base) +
         " + row_number() OVER (ORDER BY id) FROM " + std::string(copied.table) +
         " WHERE version_id = " + std::string(version) + ")";
}

// Values keep their old order: by POM, then as they were written. The source
// version's rows lead each join (CROSS JOIN fixes the order), so the copy
// reads only them, never every version's.
void copy_pom_values(db::Connection& db, int64_t source, const CopiedTable& poms) {
  // The order matters when a POM holds a size label twice: load_version_poms lets the later row
  // win, and the copy must pick the same one.
  db.execute("WITH " + copies_of("m", poms, "?1", "?2") +
                 " INSERT INTO tech_pack_pom_values (pom_id, size_label, value, display_value) "
                 "SELECT m.new, v.size_label, v.value, v.display_value FROM m CROSS JOIN "
                 "tech_pack_pom_values v ON v.pom_id = m.old ORDER BY m.old, v.id",
             source, poms.base);
}

// A link whose either end was not copied is left out.
void copy_callout_bom_links(db::Connection& db, int64_t source, const CopiedTable& callouts,
                            const CopiedTable& bom_lines) {
  // Both lists rank rows of the same source version, so they share ?1, while ?2 and ?3 are the
  // bases of two different tables.
  db.execute("WITH " + copies_of("c", callouts, "?1", "?2") + ", " +
                 copies_of("b", bom_lines, "?1", "?3") +
                 " INSERT INTO tech_pack_callout_bom_lines (callout_id, bom_line_id) SELECT "
                 "c.new, b.new FROM c CROSS JOIN tech_pack_callout_bom_lines l ON l.callout_id = "
                 "c.old JOIN b ON b.old = l.bom_line_id",
             source, callouts.base, bom_lines.base);
}

}  // namespace

// Ids are set explicitly instead of being left to the database, so that base alone is enough to
// find any copy later. Nothing else may insert into the table between the read of max(id) and the
// insert, or the new ids could collide.
CopiedTable copy_version_rows(db::Connection& db, std::string_view table,
                              std::span<const std::string_view> columns, int64_t source_version_id,
                              int64_t target_version_id, std::optional<LinkRule> link) {
  const std::string table_name(table);
  // An empty table gives base 0, so numbering would start at 1.
  const CopiedTable copied{table, db.query_int64("SELECT ifnull(max(id), 0) FROM " + table_name)};
  // One INSERT ... SELECT keeps every value's storage class as stored; only
  // the link column, when it holds an integer, takes the id of its copy.
  std::string selected;
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string column = "s." + std::string(columns[i]);
    if (i) selected += ", ";
    if (link && i == link->column) {
      // With the pairs (3, 41) and (7, 42), a stored 7 becomes 42, while a stored 5 becomes NULL
      // because the join finds no m.new for it.
      selected += "CASE WHEN typeof(" + column + ") = 'integer' THEN m.new ELSE " + column + " END";
    } else {
      selected += column;
    }
  }
  std::string insert;
  if (link) insert = "WITH " + copies_of("m", link->linked, "?2", "?4") + " ";
  insert += "INSERT INTO " + table_name + " (id, version_id, " + joined(columns) +
            ") SELECT ?3 + row_number() OVER (ORDER BY s.id), ?1, " + selected + " FROM " +
            table_name + " s ";
  // A left join keeps rows whose link is NULL or matches nothing; an inner join would drop those
  // rows from the copy. Each old id occurs once in m, so no row is doubled.
  if (link) insert += "LEFT JOIN m ON m.old = s." + std::string(columns[link->column]) + " ";
  insert += "WHERE s.version_id = ?2 ORDER BY s.id";
  auto st = db.cached(insert);
  st.bind(1, target_version_id).bind(2, source_version_id).bind(3, copied.base);
  // The statement has a ?4 only when there is a link to rewrite.
  if (link) st.bind(4, link->linked.base);
  st.run();
  return copied;
}

VersionCopy copy_version_children(db::Connection& db, int64_t source, int64_t target) {
  VersionCopy copy;
  copy.colourways =
      copy_version_rows(db, "tech_pack_colourways", kColourwayColumns, source, target);
  copy.poms = copy_version_rows(db, "tech_pack_poms", kPomColumns, source, target);
  copy_pom_values(db, source, copy.poms);
  // The order of these calls is fixed by the links: BOM lines need the colourways' base,
  // operations the BOM lines' base, and callouts the operations' base.
  copy.bom_lines = copy_version_rows(db, "tech_pack_bom_lines", kBomColumns, source, target,
                                     LinkRule{kBomColourwayColumn, copy.colourways});
  copy.operations =
      copy_version_rows(db, "tech_pack_construction_ops", kConstructionColumns, source, target,
                        LinkRule{kConstructionThreadColumn, copy.bom_lines});
  copy.callouts = copy_version_rows(db, "tech_pack_callouts", kCalloutColumns, source, target,
                                    LinkRule{kCalloutOperationColumn, copy.operations});
  copy_callout_bom_links(db, source, copy.callouts, copy.bom_lines);
  copy.artwork =
      copy_version_rows(db, "tech_pack_artwork_placements", kArtworkColumns, source, target);
  copy.qc_checkpoints =
      copy_version_rows(db, "tech_pack_qc_checkpoints", kQcColumns, source, target);
  copy.lab_tests = copy_version_rows(db, "tech_pack_lab_tests", kLabTestColumns, source, target);
  copy.schedule =
      copy_version_rows(db, "tech_pack_sample_schedule", kScheduleColumns, source, target);
  // A source without a details row selects nothing, so the target gets none either. The same
  // generated list names the columns on both sides, which keeps every value in its own column.
  db.execute("INSERT INTO tech_pack_version_details (version_id, " +
                 db::column_list<DetailsTable>() + ") SELECT ?1, " +
                 db::column_list<DetailsTable>() +
                 " FROM tech_pack_version_details WHERE version_id = ?2",
             target, source);
  // The link rows get their ids from the database, not from a base, so VersionCopy has no entry
  // for them.
  db.execute(
      "INSERT INTO tech_pack_assets (version_id, asset_id, role, sort_order, caption) "
      "SELECT ?1, asset_id, role, sort_order, caption FROM tech_pack_assets WHERE version_id = ?2",
      target, source);
  return copy;
}

namespace {

// Old id to the id of its copy, as copy_version_rows numbered them: by rank
// among the source rows in ascending id order.
class CopiedIds {
 public:
  template <typename Row>
  CopiedIds(const std::vector<Row>& rows, const CopiedTable& copied) {
    // The rows arrive in their loader's order, often by sort_order, so the ids first go into the
    // sorted map and are numbered in a second pass. Rows loaded as 9, 3, 7 with base 40 still give
    // 3 the id 41, 7 the id 42 and 9 the id 43. A source row left out of the list would shift the
    // ids after it.
    for (const Row& row : rows) ids_.emplace(row.id, 0);
    int64_t next = copied.base;
    for (auto& [old_id, new_id] : ids_) new_id = ++next;
  }
  // For the ids of the rows the map was built from; an unknown id throws std::out_of_range.
  int64_t of(int64_t old_id) const { return ids_.at(old_id); }
  // For links, where an id without a copy is a normal case and gives none, as the left join gives
  // NULL.
  std::optional<int64_t> link(std::optional<int64_t> old_id) const {
    if (!old_id) return std::nullopt;
    auto found = ids_.find(*old_id);
    if (found == ids_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::map<int64_t, int64_t> ids_;
};

// Takes the rows by value, so the source content stays as it was. The copies keep the old id
// order, so ties on sort_order fall the same way and the list stands as a fresh load would give
// it.
template <typename Row>
std::vector<Row> renumbered(std::vector<Row> rows, const CopiedIds& ids) {
  for (Row& row : rows) row.id = ids.of(row.id);
  return rows;
}

}  // namespace

VersionContent copied_content(const VersionContent& source, const VersionCopy& copy) {
  // These three maps are named because links in other rows go through them too; the remaining
  // tables need theirs only for their own ids.
  const CopiedIds colourways(source.colourways, copy.colourways);
  const CopiedIds bom_lines(source.bom, copy.bom_lines);
  const CopiedIds operations(source.construction, copy.operations);
  VersionContent out;
  out.colourways = renumbered(source.colourways, colourways);
  out.poms = renumbered(source.poms, CopiedIds(source.poms, copy.poms));
  out.bom = renumbered(source.bom, bom_lines);
  for (BomLine& line : out.bom) line.colourway_id = colourways.link(line.colourway_id);
  out.construction = renumbered(source.construction, operations);
  for (ConstructionOp& op : out.construction) {
    op.thread_bom_line_id = bom_lines.link(op.thread_bom_line_id);
  }
  out.callouts = renumbered(source.callouts, CopiedIds(source.callouts, copy.callouts));
  for (Callout& callout : out.callouts) {
    callout.construction_op_id = operations.link(callout.construction_op_id);
    // Ascending still: the copies keep their lines' order.
    std::vector<int64_t> lines;
    for (int64_t line : callout.bom_line_ids) {
      if (auto copied = bom_lines.link(line)) lines.push_back(*copied);
    }
    callout.bom_line_ids = std::move(lines);
  }
  out.artwork = renumbered(source.artwork, CopiedIds(source.artwork, copy.artwork));
  out.details = source.details;
  out.qc_checkpoints =
      renumbered(source.qc_checkpoints, CopiedIds(source.qc_checkpoints, copy.qc_checkpoints));
  out.lab_tests = renumbered(source.lab_tests, CopiedIds(source.lab_tests, copy.lab_tests));
  out.schedule = renumbered(source.schedule, CopiedIds(source.schedule, copy.schedule));
  return out;
}

}  // namespace loomaris::lab
