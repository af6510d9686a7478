/*
 * Reads, creates and edits season rows and answers the season requests with them. The column list
 * of the season table drives the select, the row reading and both JSON forms, so they stay in
 * step. A create or an edit takes its members from the body, checks them, writes, and then reads
 * the row again for the reply. An edit keeps "not sent" apart from "sent as null", because the
 * first leaves a column and the second clears it.
 */
#include "seasons/seasons.hpp"

#include "base/dates.hpp"
#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::seasons {

namespace {

// An edit's member: absent leaves the column, present sets it (NULL unless the
// member has the wanted type; a whole number beyond 64 bits is refused).
template <typename T>
struct ColumnEdit {
  bool present = false;
  std::optional<T> value;
};

ColumnEdit<std::string> text_edit(const Json& body, const char* key) {
  ColumnEdit<std::string> edit;
  auto it = body.find(key);
  if (it == body.end()) return edit;
  edit.present = true;
  if (it->is_string()) edit.value = it->get<std::string>();
  return edit;
}

// The search comes first so that a missing member stays "not present". With {"unit_target": 500}
// the edit holds 500; with {"unit_target": null} it is present without a value, which writes NULL.
ColumnEdit<int64_t> int_edit(const Json& body, const char* key) {
  ColumnEdit<int64_t> edit;
  auto it = body.find(key);
  if (it == body.end()) return edit;
  edit.present = true;
  edit.value = whole_number_field(body, key);
  return edit;
}

// A showroom date, when one is sent as text, is a real ISO date: the same
// refusal for a new season and an edit.
void check_showroom_date(const std::optional<std::string>& sent) {
  // The parser's result must equal the whole text sent, so a text it would read only in part or in
  // another form is refused. No value passes: on an edit that is how a null clears the date.
  if (!sent || parse_iso_date(*sent, 0) == *sent) return;
  throw CoreError::validation("showroom_date must be an ISO date (YYYY-MM-DD), got " +
                              text::quote_value(*sent));
}

}  // namespace

std::optional<Season> get_season(db::Connection& db, int64_t id) {
  static const std::string sql = db::select_from<SeasonTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<SeasonTable>, id);
}

std::vector<Season> list_seasons(db::Connection& db) {
  static const std::string sql = db::select_from<SeasonTable>() + " ORDER BY id";
  return db.query_rows(sql, db::read_row<SeasonTable>);
}

void write_season(json::StreamWriter& out, const Season& season) {
  db::write_json<SeasonTable>(out, season);
}

Json season_to_json(const Season& season) {
  return db::to_json<SeasonTable>(season);
}

// Rows go straight from the statement into the reply text, without a list of seasons in between.
// Archived seasons are included, with their snapshot text.
ApiReply handle_get_seasons(CoreState& core) {
  static const std::string sql = db::select_from<SeasonTable>() + " ORDER BY id";
  json::StreamWriter out;
  out.begin_object();
  out.key("seasons").begin_array();
  auto st = core.db.cached(sql);
  while (st.step()) write_season(out, db::read_row<SeasonTable>(st));
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_post_seasons(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  std::string name = require_text_field(obj, "name");
  // A kind that is missing or not a text becomes "custom", the same value as the column's default,
  // which does not apply here because the insert names the column.
  std::string kind = json::get_string(obj, "kind").value_or("custom");
  auto showroom_date = json::get_string(obj, "showroom_date");
  auto target_market = json::get_string(obj, "target_market");
  check_showroom_date(showroom_date);
  core.db.execute(
      "INSERT INTO seasons (name, kind, showroom_date, target_market) VALUES (?1, ?2, ?3, ?4)",
      name, kind, showroom_date, target_market);
  // The row is read back because status and creation time come from column defaults. The row id
  // belongs to the latest insert on this connection, so no other insert may come between.
  auto season = get_season(core.db, core.db.last_insert_rowid());
  if (!season) throw CoreError::internal("season vanished after create");
  return ApiReply{201, season_to_json(*season)};
}

ApiReply handle_put_seasons(CoreState& core, std::string_view id_segment,
                            const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  auto showroom_date = text_edit(obj, "showroom_date");
  auto target_market = text_edit(obj, "target_market");
  auto unit_target = int_edit(obj, "unit_target");
  // Looked up before the date and range checks, so an unknown id is answered as not found even if
  // those values are bad too.
  if (!get_season(core.db, id)) throw CoreError::not_found("season", id);

  // Every check runs before the first write, and the writes go together, so a
  // refused edit leaves the season exactly as it was.
  check_showroom_date(showroom_date.value);
  // Zero is a valid target, and a cleared one has no value to check.
  if (unit_target.value && *unit_target.value < 0) {
    throw CoreError::validation("unit_target must be 0 or more, got " +
                                text::int_to_text(*unit_target.value));
  }

  db::Transaction tx(core.db);
  if (showroom_date.present) {
    // An edit that is present without a value binds NULL here, which clears the column.
    core.db.execute("UPDATE seasons SET showroom_date = ?1 WHERE id = ?2", showroom_date.value, id);
  }
  if (target_market.present) {
    core.db.execute("UPDATE seasons SET target_market = ?1 WHERE id = ?2", target_market.value, id);
  }
  if (unit_target.present) {
    core.db.execute("UPDATE seasons SET unit_target = ?1 WHERE id = ?2", unit_target.value, id);
  }
  tx.commit();

  auto season = get_season(core.db, id);
  if (!season) throw CoreError::not_found("season", id);
  return ok_reply(season_to_json(*season));
}

std::optional<int64_t> parse_season_id_query(std::string_view raw_query) {
  return parse_query_id(raw_query, "season_id");
}

}  // namespace loomaris::seasons
