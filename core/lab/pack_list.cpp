#include "lab/pack_list.hpp"

#include <optional>
#include <string>
#include <vector>

#include "base/request_readers.hpp"
#include "db/without_waiting.hpp"
#include "json/stream_writer.hpp"
#include "lab/readiness.hpp"
#include "lab/readiness_figures.hpp"
#include "lab/working_version.hpp"
#include "seasons/styles.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

std::optional<int64_t> season_filter(std::string_view raw_query) {
  auto raw = query_param(raw_query, "season");
  if (!raw) return std::nullopt;
  auto id = text::parse_i64(*raw);
  if (!id) throw validation_refusal("invalid season filter: " + std::string(*raw));
  return id;
}

// "%" and "_" keep their LIKE meaning: the text is a pattern, never SQL.
std::optional<std::string> search_pattern(std::string_view raw_query) {
  auto raw = query_param(raw_query, "q");
  if (!raw) return std::nullopt;
  std::string text = text::unicode_lower(text::trim_unicode_ws(*raw));
  if (text.empty()) return std::nullopt;
  return "%" + text + "%";
}

// The members of one row of the list.
struct ListRow {
  int64_t id = 0;
  int64_t style_id = 0;
  std::optional<std::string> style_code;
  std::optional<std::string> style_name;
  std::optional<int64_t> season_id;
  std::string source;
  std::string status;
  bool locked = false;
  int64_t version_id = 0;
  int64_t version_no = 0;
  std::string version_label;
  std::optional<std::string> chart_name;
  std::string updated_at;
  ReadinessFigures figures;
};

void write_row(json::StreamWriter& out, const ListRow& row) {
  out.begin_object();
  out.key("blockers").value(row.figures.blockers);
  out.key("chart_name").value(row.chart_name);
  out.key("id").value(row.id);
  out.key("locked").value(row.locked);
  out.key("season_id").value(row.season_id);
  out.key("source").value(row.source);
  out.key("status").value(row.status);
  out.key("style_code").value(row.style_code);
  out.key("style_id").value(row.style_id);
  out.key("style_name").value(row.style_name);
  out.key("updated_at").value(row.updated_at);
  out.key("version_id").value(row.version_id);
  out.key("version_label").value(row.version_label);
  out.key("version_no").value(row.version_no);
  out.key("warnings").value(row.figures.warnings);
  out.end_object();
}

// The row of a pack read whole, with its report worked out now.
ListRow row_of(const PackWithVersion& found, const std::optional<seasons::Style>& style,
               const ValidationReport& report) {
  const auto& [pack, version] = found;
  ListRow row{pack.id,
              pack.style_id,
              std::nullopt,
              std::nullopt,
              std::nullopt,
              pack.source,
              pack.status,
              pack.locked,
              version.id,
              version.version_no,
              version.version_label,
              version.chart_name,
              pack.updated_at,
              {report.blockers.size(), report.warnings.size()}};
  if (style) {
    row.style_code = style->code;
    row.style_name = style->name;
    row.season_id = style->season_id;
  }
  return row;
}

// One matching pack as the list's query reads it: its row, with the kept
// figures when they still hold, and the inputs of its readiness check, when
// the pack's pointer names a version that is open for edits. Any other pack
// is read whole, as that read may open its working version.
struct ListedPack {
  ListRow row;
  std::optional<ReadinessFigures> kept;
  std::optional<ReadinessInputs> open_version;
};

// The styles are joined as the filters need them; a pack whose style row is
// missing is not listed. The versions are read from their index
// (db/schema_tech_pack.cpp), never from rows that hold the snapshot document.
const std::string& list_query() {
  static const std::string query =
      "SELECT p.id, p.style_id, s.code, s.name, s.season_id, p.source, p.status, p.locked, "
      "p.updated_at, p.size_set_json, p.measurement_condition, v.id, v.issued_at, v.version_no, "
      "v.version_label, v.chart_name, v.snapshot_hash, v.size_set_json, v.chart_id, "
      "v.chart_version, c.version, c.archived, c.name, f.blockers, f.warnings FROM tech_packs p "
      "JOIN styles s ON s.id = p.style_id LEFT JOIN tech_pack_versions v INDEXED BY "
      "tech_pack_versions_listed ON v.id = p.current_version_id LEFT JOIN size_charts c ON c.id "
      "= v.chart_id " +
      kept_figures_join() +
      " WHERE (?1 IS NULL OR s.season_id = ?1) AND (?2 IS NULL OR p.status = ?2) AND (?3 IS "
      "NULL OR LOWER(s.name) LIKE ?3 OR LOWER(s.code) LIKE ?3) ORDER BY p.updated_at DESC, p.id "
      "DESC";
  return query;
}

ListedPack read_listed_pack(const db::Statement& r) {
  ListedPack listed;
  ListRow& row = listed.row;
  row.id = r.get_int64(0);
  row.style_id = r.get_int64(1);
  row.style_code = r.get_text(2);
  row.style_name = r.get_text(3);
  row.season_id = r.get_int64(4);
  row.source = r.get_text(5);
  row.status = r.get_text(6);
  row.locked = r.get_bool(7);
  row.updated_at = r.get_text(8);
  if (r.is_null(11) || !r.is_null(12)) return listed;
  row.version_id = r.get_int64(11);
  row.version_no = r.get_int64(13);
  row.version_label = r.get_text(14);
  row.chart_name = r.get_opt_text(15);
  if (!r.is_null(23)) {
    listed.kept = ReadinessFigures{static_cast<size_t>(r.get_int64(23)),
                                   static_cast<size_t>(r.get_int64(24))};
    return listed;
  }
  listed.open_version = ReadinessInputs{
      row.version_id,      r.get_text(16),      r.get_text(9),       r.get_opt_text(10),
      r.get_text(17),      r.get_opt_int64(18), r.get_opt_int64(19), r.get_opt_int64(20),
      r.get_opt_int64(21), r.get_opt_text(22)};
  return listed;
}

// The list's filters, read from the query.
struct ListFilters {
  std::optional<int64_t> season;
  std::optional<std::string> status;
  std::optional<std::string> pattern;
};

// Figures worked out for the reply, to be kept with the inputs they came from.
struct FiguresToKeep {
  int64_t pack_id = 0;
  ReadinessInputs inputs;
  ReadinessFigures figures;
};

// Keeps the figures, all or none: only when the write lock is free now (the
// caller's busy wait is off), else they are left for a later list to keep.
void keep_when_free(db::Connection& db, const std::vector<FiguresToKeep>& figures) {
  if (figures.empty()) return;
  db::keep_if_free(db, [&] {
    for (const FiguresToKeep& f : figures) {
      keep_readiness_figures(db, f.pack_id, f.inputs, f.figures);
    }
  });
}

// The list's reply, inside the caller's transaction. The figures it works
// out are kept under the inputs read in that same transaction, which another
// program cannot change before they are written.
ApiReply list_reply(db::Connection& db, const ListFilters& filters) {
  std::vector<ListedPack> listed = db.query_rows(list_query(), read_listed_pack, filters.season,
                                                 filters.status, filters.pattern);
  std::vector<FiguresToKeep> to_keep;
  json::StreamWriter out;
  out.begin_object();
  out.key("tech_packs").begin_array();
  for (ListedPack& pack : listed) {
    if (pack.kept) {
      pack.row.figures = *pack.kept;
      write_row(out, pack.row);
      continue;
    }
    // Only a pack without a working version open for edits has one made here.
    auto found = load_pack_with_current_version(db, pack.row.id);
    auto style = seasons::get_style(db, found.pack.style_id);
    const ListRow row = row_of(found, style, check_freeze_readiness(db, found.pack, found.version));
    if (pack.open_version) to_keep.push_back({pack.row.id, *pack.open_version, row.figures});
    write_row(out, row);
  }
  out.end_array();
  out.end_object();
  keep_when_free(db, to_keep);
  return ok_text_reply(out.take());
}

}  // namespace

ApiReply handle_get_tech_packs(CoreState& core, std::string_view raw_query) {
  auto& db = core.db;
  ListFilters filters;
  filters.season = season_filter(raw_query);
  if (auto raw = query_param(raw_query, "status")) filters.status = std::string(*raw);
  filters.pattern = search_pattern(raw_query);

  // A list never waits for another program's write lock: it reads without
  // it, and keeps the figures it works out only while the lock is free. Only
  // a listed pack that needs its working version made waits its turn: a
  // write no list can do without.
  return db::without_waiting_or_in_turn(db, [&] { return list_reply(db, filters); });
}

}  // namespace loomaris::lab
