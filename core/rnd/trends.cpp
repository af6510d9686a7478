/*
 * Serves the trend board from the rnd_trends table: one read lists the rows, newest id first, one
 * write adds a row entered by hand and another removes a row. Both writes run their checks first,
 * then change the table, then record the change in the audit log. Both also rely on get_trend, the
 * insert to answer with the stored row and the delete to keep hold of the title.
 */
#include "rnd/trends.hpp"

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "rnd/form_text.hpp"
#include "rnd/lab_change.hpp"

namespace loomaris::rnd {

namespace {

// A trend as the board lists it: with its pack's label, or null.
struct TrendListItem : Trend {
  std::optional<std::string> pack_label;
};

struct TrendListTable {
  using Record = TrendListItem;
  // The SELECT in handle_get_rnd_trends names its columns in this same order, the label last;
  // change the two together.
  static constexpr auto fields = std::tuple_cat(
      TrendTable::fields,
      std::tuple{db::field("p.label", &TrendListItem::pack_label).as_key("pack_label")});
};

}  // namespace

std::optional<Trend> get_trend(db::Connection& db, int64_t id) {
  // Built on the first call and reused, since only the bound id varies.
  static const std::string sql = db::select_from<TrendTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<TrendTable>, id);
}

ApiReply handle_get_rnd_trends(CoreState& core) {
  json::StreamWriter out;
  out.begin_object();
  out.key("trends").begin_array();
  // The left join keeps hand-entered trends, whose pack_id is NULL; an inner join would drop them
  // from the board.
  auto st = core.db.cached(
      "SELECT t.id, t.pack_id, t.source, t.title, t.signal, t.note, t.created_by_user_id, "
      "t.created_at, p.label FROM rnd_trends t LEFT JOIN rnd_trend_packs p ON p.id = t.pack_id "
      "ORDER BY t.id DESC");
  while (st.step()) db::write_json<TrendListTable>(out, db::read_row<TrendListTable>(st));
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_post_rnd_trends(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "rnd");
  std::string title = require_text_field(obj, "title");
  std::optional<int64_t> actor = actor_id_of(body);
  std::optional<std::string> note = json::get_string(obj, "note");
  people::check_rnd_edit(core.db, actor);
  title = trimmed(title);
  note = trim_to_option(note);
  // Pack, source and signal are fixed in the statement, so a request cannot set them.
  core.db.execute(
      "INSERT INTO rnd_trends (pack_id, source, title, signal, note, created_by_user_id) VALUES "
      "(NULL, 'spotted', ?1, 'spotted', ?2, ?3)",
      title, note, actor);
  // Read before the audit call, because a further insert on this connection could replace the
  // value.
  const int64_t id = core.db.last_insert_rowid();
  people::insert_audit_log(core.db, actor, "rnd.trend_spotted",
                           Json{{"trend_id", id}, {"title", title}});
  // The insert sets neither id nor created_at, so the row is read back to answer with what the
  // database filled in.
  std::optional<Trend> trend = get_trend(core.db, id);
  if (!trend) throw CoreError::not_found("rnd trend", id);
  return ApiReply{201, Json{{"trend", db::to_json<TrendTable>(*trend)}}, {}};
}

ApiReply handle_delete_rnd_trends(CoreState& core, std::string_view id_segment,
                                  const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  std::optional<int64_t> actor = open_actor_only_change(core, body);
  // Read before the delete, as the audit entry needs the title; an unknown id is refused here
  // instead of being reported as deleted.
  std::optional<Trend> trend = get_trend(core.db, id);
  if (!trend) throw CoreError::not_found("rnd trend", id);
  core.db.execute("DELETE FROM rnd_trends WHERE id = ?1", id);
  people::insert_audit_log(core.db, actor, "rnd.trend_removed",
                           Json{{"trend_id", id}, {"title", trend->title}});
  return ok_reply(Json{{"deleted", id}});
}

}  // namespace loomaris::rnd
