/*
 * Reads and writes rows of the styles table and answers the /styles requests. The SELECT text, the
 * row mapping and the JSON all come from the field lists of StyleTable and NewStyleTable, so a
 * column's name and order are settled there. The handlers check the request before they use the
 * database and report refusals by throwing. The season list streams its rows straight into the
 * reply text, while a single style passes through a Style record and a Json value.
 */
#include "seasons/styles.hpp"

#include <algorithm>

#include "base/request_readers.hpp"
#include "base/value_bounds.hpp"
#include "db/placeholders.hpp"
#include "json/stored_json.hpp"
#include "text/number_text.hpp"

namespace loomaris::seasons {

namespace {

// Shared by the record reader and the list handler, so both give the same rows in the same order.
const std::string& styles_of_season_sql() {
  static const std::string sql =
      db::select_from<StyleTable>() + " WHERE season_id = ?1 ORDER BY id";
  return sql;
}

}  // namespace

std::optional<Style> get_style(db::Connection& db, int64_t id) {
  static const std::string sql = db::select_from<StyleTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<StyleTable>, id);
}

// Sorting and removing repeats must come before the batching: each batch then holds higher ids
// than the one before, so ordering inside a batch orders the whole result, and no id falls into
// two batches and comes back twice. An empty list runs no statement.
std::vector<Style> get_styles(db::Connection& db, std::vector<int64_t> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  // Batches stay far below SQLite's bound on a statement's parameters.
  constexpr size_t kBatch = 500;
  std::vector<Style> styles;
  // 1200 ids run as batches of 500, 500 and 200.
  for (size_t first = 0; first < ids.size(); first += kBatch) {
    const size_t count = std::min(kBatch, ids.size() - first);
    std::string sql = db::select_from<StyleTable>() + " WHERE id IN (";
    const std::vector<std::string> marks = db::sql_placeholders(1, static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) sql += (i == 0 ? "" : ", ") + marks[i];
    db::Statement st = db.prepare(sql + ") ORDER BY id");
    // Parameter numbers start again at 1 in each batch: in the second, ids[500] goes to parameter
    // 1.
    for (size_t i = 0; i < count; ++i) st.bind(static_cast<int>(i + 1), ids[first + i]);
    while (st.step()) styles.push_back(db::read_row<StyleTable>(st));
  }
  return styles;
}

std::vector<Style> list_styles_by_season(db::Connection& db, int64_t season_id) {
  return db.query_rows(styles_of_season_sql(), db::read_row<StyleTable>, season_id);
}

int64_t insert_style(db::Connection& db, const NewStyle& s) {
  return db::insert_row<NewStyleTable>(db, s);
}

void set_style_target_price(db::Connection& db, int64_t style_id, double price) {
  // An UPDATE that matches no row still succeeds in SQLite, so a missing style has to be looked
  // for first.
  if (!get_style(db, style_id)) throw CoreError::not_found("style", style_id);
  db.execute("UPDATE styles SET target_price = ?1 WHERE id = ?2", price, style_id);
}

void write_style(json::StreamWriter& out, const Style& style) {
  db::write_json<StyleTable>(out, style);
}

Json style_to_json(const Style& style) {
  return db::to_json<StyleTable>(style);
}

int64_t require_season_query(std::string_view raw_query) {
  auto value = query_param(raw_query, "season");
  if (!value) throw validation_refusal("query parameter 'season' is required");
  auto id = text::parse_i64(*value);
  if (!id) throw validation_refusal("query parameter 'season' must be an id");
  return *id;
}

ApiReply handle_get_styles(CoreState& core, std::string_view raw_query) {
  const std::string& sql = styles_of_season_sql();
  int64_t season_id = require_season_query(raw_query);
  json::StreamWriter out;
  out.begin_object();
  // The array is opened before any row is read, so a season without styles answers with an empty
  // array, not an error.
  out.key("styles").begin_array();
  auto st = core.db.cached(sql);
  st.bind(1, season_id);
  while (st.step()) db::write_json_of_row<StyleTable>(out, st, 0);
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_post_styles(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  NewStyle s;
  s.season_id = require_int_field(obj, "season_id");
  s.code = require_text_field(obj, "code");
  s.name = require_text_field(obj, "name");
  s.category_id = json::get_i64(obj, "category_id");
  s.moq_per_colour = whole_number_field(obj, "moq_per_colour");
  s.lead_days = whole_number_field(obj, "lead_days");
  // A price that does not read is refused, never taken for no price.
  s.target_price = optional_number_field(obj, "target_price");
  // Tests whether a price was given, not its value: a price of 0 is still checked.
  if (s.target_price) {
    // In major units: its cost sheets and sales take it ×100 as minor units.
    check_major_money_bound("target_price", *s.target_price);
  }
  int64_t id = insert_style(core.db, s);
  // Read back because the id, status and created_at are set by the database and are not in
  // NewStyle.
  auto style = get_style(core.db, id);
  if (!style) throw CoreError::internal("style vanished after create");
  return ApiReply{201, style_to_json(*style)};
}

ApiReply handle_get_styles_item(CoreState& core, std::string_view id_segment) {
  int64_t id = parse_path_id(id_segment);
  auto style = get_style(core.db, id);
  if (!style) throw CoreError::not_found("style", id);
  return ok_reply(style_to_json(*style));
}

}  // namespace loomaris::seasons
