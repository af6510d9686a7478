#include "lab/pack_list.hpp"

#include <optional>
#include <string>
#include <vector>

#include "base/request_readers.hpp"
#include "json/stream_writer.hpp"
#include "lab/readiness.hpp"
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

void write_row(json::StreamWriter& out, const PackWithVersion& found,
               const std::optional<seasons::Style>& style, const ValidationReport& report) {
  const auto& [pack, version] = found;
  out.begin_object();
  out.key("blockers").value(report.blockers.size());
  out.key("chart_name").value(version.chart_name);
  out.key("id").value(pack.id);
  out.key("locked").value(pack.locked);
  out.key("season_id").value(style ? std::optional<int64_t>(style->season_id) : std::nullopt);
  out.key("source").value(pack.source);
  out.key("status").value(pack.status);
  out.key("style_code").value(style ? std::optional<std::string>(style->code) : std::nullopt);
  out.key("style_id").value(pack.style_id);
  out.key("style_name").value(style ? std::optional<std::string>(style->name) : std::nullopt);
  out.key("updated_at").value(pack.updated_at);
  out.key("version_id").value(version.id);
  out.key("version_label").value(version.version_label);
  out.key("version_no").value(version.version_no);
  out.key("warnings").value(report.warnings.size());
  out.end_object();
}

}  // namespace

ApiReply handle_get_tech_packs(CoreState& core, std::string_view raw_query) {
  auto& db = core.db;
  const auto season = season_filter(raw_query);
  std::optional<std::string> status;
  if (auto raw = query_param(raw_query, "status")) status = std::string(*raw);
  const auto pattern = search_pattern(raw_query);

  const std::vector<int64_t> ids = db.query_rows(
      "SELECT p.id FROM tech_packs p JOIN styles s ON s.id = p.style_id WHERE (?1 IS NULL OR "
      "s.season_id = ?1) AND (?2 IS NULL OR p.status = ?2) AND (?3 IS NULL OR LOWER(s.name) LIKE "
      "?3 OR LOWER(s.code) LIKE ?3) ORDER BY p.updated_at DESC, p.id DESC",
      [](const db::Statement& row) { return row.get_int64(0); }, season, status, pattern);

  // Listing makes the working version of a pack that has none: kept only
  // with the whole list.
  db::Transaction tx(db);
  json::StreamWriter out;
  out.begin_object();
  out.key("tech_packs").begin_array();
  for (int64_t id : ids) {
    auto found = load_pack_with_current_version(db, id);
    auto style = seasons::get_style(db, found.pack.style_id);
    write_row(out, found, style, check_freeze_readiness(db, found.pack, found.version));
  }
  out.end_array();
  out.end_object();
  std::string text = out.take();
  tx.commit();
  return ok_text_reply(std::move(text));
}

}  // namespace loomaris::lab
