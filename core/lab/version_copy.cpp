#include "lab/version_copy.hpp"

#include <string>
#include <utility>
#include <vector>

#include "lab/section_columns.hpp"
#include "lab/version_details.hpp"

namespace loomaris::lab {

namespace {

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

void copy_pom_values(db::Connection& db, const IdMap& poms) {
  for (auto [old_id, new_id] : poms) {
    db.execute(
        "INSERT INTO tech_pack_pom_values (pom_id, size_label, value, display_value) "
        "SELECT ?1, size_label, value, display_value FROM tech_pack_pom_values WHERE pom_id = ?2 "
        "ORDER BY id",
        new_id, old_id);
  }
}

void copy_callout_bom_links(db::Connection& db, int64_t source, const IdMap& callouts,
                            const IdMap& bom_lines) {
  auto pairs = db.query_rows(
      "SELECT callout_id, bom_line_id FROM tech_pack_callout_bom_lines WHERE callout_id IN "
      "(SELECT id FROM tech_pack_callouts WHERE version_id = ?1)",
      [](const db::Statement& row) {
        return std::pair{row.get_int64(0), row.get_int64(1)};
      },
      source);
  for (auto [callout, line] : pairs) {
    auto c = callouts.find(callout);
    auto b = bom_lines.find(line);
    // A link whose either end was not copied is left out.
    if (c == callouts.end() || b == bom_lines.end()) continue;
    db.execute("INSERT INTO tech_pack_callout_bom_lines (callout_id, bom_line_id) VALUES (?1, ?2)",
               c->second, b->second);
  }
}

}  // namespace

IdMap remap_version_links(db::Connection& db, std::string_view table,
                          std::span<const std::string_view> columns, int64_t source_version_id,
                          int64_t target_version_id, std::optional<LinkRule> link) {
  const std::string table_name(table);
  std::string link_column = link ? std::string(columns[link->column]) : std::string("NULL");

  // Each source row's id, and its link value when that is an integer; all
  // read before the first copy is written.
  struct Source {
    int64_t id;
    std::optional<int64_t> link;
  };
  auto rows = db.query_rows(
      "SELECT id, " + link_column + " FROM " + table_name + " WHERE version_id = ?1 ORDER BY id",
      [](const db::Statement& row) {
        Source s{row.get_int64(0), std::nullopt};
        if (row.column_type(1) == db::ColumnType::Integer) s.link = row.get_int64(1);
        return s;
      },
      source_version_id);

  // INSERT ... SELECT keeps every value's storage class as stored; only the
  // link column, when it holds an integer, takes the mapped id from ?3.
  std::string selected;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) selected += ", ";
    std::string column(columns[i]);
    if (link && i == link->column) {
      selected += "CASE WHEN typeof(" + column + ") = 'integer' THEN ?3 ELSE " + column + " END";
    } else {
      selected += column;
    }
  }
  const std::string insert = "INSERT INTO " + table_name + " (version_id, " + joined(columns) +
                             ") SELECT ?1, " + selected + " FROM " + table_name + " WHERE id = ?2";

  IdMap copies;
  for (const auto& row : rows) {
    auto st = db.cached(insert);
    st.bind(1, target_version_id).bind(2, row.id);
    if (link) {
      std::optional<int64_t> mapped;
      if (row.link) {
        auto found = link->map->find(*row.link);
        if (found != link->map->end()) mapped = found->second;
      }
      st.bind(3, mapped);
    }
    st.run();
    copies.emplace(row.id, db.last_insert_rowid());
  }
  return copies;
}

void copy_version_children(db::Connection& db, int64_t source, int64_t target) {
  IdMap colourways =
      remap_version_links(db, "tech_pack_colourways", kColourwayColumns, source, target);
  IdMap poms = remap_version_links(db, "tech_pack_poms", kPomColumns, source, target);
  copy_pom_values(db, poms);
  IdMap bom_lines = remap_version_links(db, "tech_pack_bom_lines", kBomColumns, source, target,
                                        LinkRule{kBomColourwayColumn, &colourways});
  IdMap operations =
      remap_version_links(db, "tech_pack_construction_ops", kConstructionColumns, source, target,
                          LinkRule{kConstructionThreadColumn, &bom_lines});
  IdMap callouts = remap_version_links(db, "tech_pack_callouts", kCalloutColumns, source, target,
                                       LinkRule{kCalloutOperationColumn, &operations});
  copy_callout_bom_links(db, source, callouts, bom_lines);
  remap_version_links(db, "tech_pack_artwork_placements", kArtworkColumns, source, target);
  remap_version_links(db, "tech_pack_qc_checkpoints", kQcColumns, source, target);
  remap_version_links(db, "tech_pack_lab_tests", kLabTestColumns, source, target);
  remap_version_links(db, "tech_pack_sample_schedule", kScheduleColumns, source, target);
  db.execute("INSERT INTO tech_pack_version_details (version_id, " +
                 db::column_list<DetailsTable>() + ") SELECT ?1, " +
                 db::column_list<DetailsTable>() +
                 " FROM tech_pack_version_details WHERE version_id = ?2",
             target, source);
  db.execute(
      "INSERT INTO tech_pack_assets (version_id, asset_id, role, sort_order, caption) "
      "SELECT ?1, asset_id, role, sort_order, caption FROM tech_pack_assets WHERE version_id = ?2",
      target, source);
}

}  // namespace loomaris::lab
