#include "seasons/styles.hpp"

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "text/number_text.hpp"

namespace loomaris::seasons {

Style map_styles_row(const db::Statement& row) {
  Style s;
  s.id = row.get_int64(0);
  s.season_id = row.get_int64(1);
  s.code = row.get_text(2);
  s.name = row.get_text(3);
  s.category_id = row.get_opt_int64(4);
  s.target_price = row.get_opt_double(5);
  s.moq_per_colour = row.get_opt_int64(6);
  s.lead_days = row.get_opt_int64(7);
  s.status = row.get_text(8);
  s.created_at = row.get_text(9);
  return s;
}

std::optional<Style> get_style(db::Connection& db, int64_t id) {
  static const std::string sql =
      std::string("SELECT ") + kStyleColumns + " FROM styles WHERE id = ?1";
  return db.query_row(sql, map_styles_row, id);
}

std::vector<Style> list_styles_by_season(db::Connection& db, int64_t season_id) {
  static const std::string sql =
      std::string("SELECT ") + kStyleColumns + " FROM styles WHERE season_id = ?1 ORDER BY id";
  return db.query_rows(sql, map_styles_row, season_id);
}

int64_t insert_style(db::Connection& db, const NewStyle& s) {
  db.execute(
      "INSERT INTO styles (season_id, code, name, category_id, target_price, moq_per_colour, "
      "lead_days) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      s.season_id, s.code, s.name, s.category_id, s.target_price, s.moq_per_colour, s.lead_days);
  return db.last_insert_rowid();
}

void set_style_target_price(db::Connection& db, int64_t style_id, double price) {
  if (!get_style(db, style_id)) throw CoreError::not_found("style", style_id);
  db.execute("UPDATE styles SET target_price = ?1 WHERE id = ?2", price, style_id);
}

void write_style(json::StreamWriter& out, const Style& s) {
  out.begin_object();
  out.key("category_id").value(s.category_id);
  out.key("code").value(s.code);
  out.key("created_at").value(s.created_at);
  out.key("id").value(s.id);
  out.key("lead_days").value(s.lead_days);
  out.key("moq_per_colour").value(s.moq_per_colour);
  out.key("name").value(s.name);
  out.key("season_id").value(s.season_id);
  out.key("status").value(s.status);
  out.key("target_price").value(s.target_price);
  out.end_object();
}

Json style_to_json(const Style& s) {
  return json::tree_of(s, write_style);
}

int64_t require_season_query(std::string_view raw_query) {
  auto value = query_param(raw_query, "season");
  if (!value) throw validation_refusal("query parameter 'season' is required");
  auto id = text::parse_i64(*value);
  if (!id) throw validation_refusal("query parameter 'season' must be an id");
  return *id;
}

ApiReply handle_get_styles(CoreState& core, std::string_view raw_query) {
  static const std::string sql =
      std::string("SELECT ") + kStyleColumns + " FROM styles WHERE season_id = ?1 ORDER BY id";
  int64_t season_id = require_season_query(raw_query);
  json::StreamWriter out;
  out.begin_object();
  out.key("styles").begin_array();
  auto st = core.db.cached(sql);
  st.bind(1, season_id);
  while (st.step()) write_style(out, map_styles_row(st));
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
  s.moq_per_colour = json::get_i64(obj, "moq_per_colour");
  s.lead_days = json::get_i64(obj, "lead_days");
  if (auto it = obj.find("target_price"); it != obj.end() && it->is_number()) {
    s.target_price = it->get<double>();
  }
  int64_t id = insert_style(core.db, s);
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
