/*
 * Answers requests to list, create, change and delete rows of message_templates. The three
 * handlers that write check the marketing module first, then the actor's edit right, and only then
 * touch a row; the listing checks neither. Create and update read the row back after writing, so
 * their reply shows what the table holds rather than what was sent.
 */
#include "marketing/templates.hpp"

#include <string>

#include "base/request_readers.hpp"
#include "db/record_table.hpp"
#include "json/stored_json.hpp"
#include "json/stream_writer.hpp"
#include "marketing/records.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "text/unicode.hpp"

namespace loomaris::marketing {

namespace {

ApiReply template_reply(uint16_t status, const MessageTemplate& tmpl) {
  return ApiReply{status, Json{{"template", db::to_json<MessageTemplateTable>(tmpl)}}, {}};
}

}  // namespace

ApiReply handle_get_message_templates(CoreState& core) {
  // The query text is built on the first call and reused; sorting by id keeps the order of the
  // list stable between requests.
  static const std::string sql = db::select_from<MessageTemplateTable>() + " ORDER BY id";
  json::StreamWriter out;
  out.begin_object();
  out.key("templates").begin_array();
  auto st = core.db.cached(sql);
  // Rows go from the statement straight into the writer, one at a time. An empty table still gives
  // an empty "templates" array.
  while (st.step())
    db::write_json<MessageTemplateTable>(out, db::read_row<MessageTemplateTable>(st));
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_post_message_templates(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "marketing");
  // Only the name is trimmed; the text is stored as sent, with its outer blanks.
  const std::string name(text::trim_unicode_ws(require_text_field(obj, "name")));
  const std::string text = require_text_field(obj, "text");
  people::check_marketing_edit(core.db, actor_id_of(body));
  core.db.execute("INSERT INTO message_templates (name, text) VALUES (?1, ?2)", name, text);
  // The row id belongs to the insert just above, so no other insert on this connection may come
  // between the two.
  auto tmpl = get_message_template(core.db, core.db.last_insert_rowid());
  if (!tmpl) throw CoreError::internal("template vanished after create");
  return template_reply(201, *tmpl);
}

ApiReply handle_put_message_templates(CoreState& core, std::string_view id_segment,
                                      const std::optional<Json>& body) {
  const int64_t id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "marketing");
  // Values that are not text are ignored, without an error.
  const std::optional<std::string> name = json::get_string(obj, "name");
  const std::optional<std::string> text = json::get_string(obj, "text");
  people::check_marketing_edit(core.db, actor_id_of(body));
  // This comes before the blank checks, so an unknown id with a blank name is answered as not
  // found.
  if (!get_message_template(core.db, id)) throw CoreError::not_found("message template", id);

  // Both fields are weighed before either is stored: a blank text must not
  // leave a new name behind.
  const std::string_view trimmed_name = name ? text::trim_unicode_ws(*name) : std::string_view();
  // A name that was not sent also leaves trimmed_name empty, so the test on name itself tells
  // "leave it alone" from "blank". trimmed_name is a view that relies on name staying alive until
  // the update.
  if (name && trimmed_name.empty()) throw CoreError::validation("a template keeps a name");
  if (text && text::is_blank(*text)) throw CoreError::validation("a template keeps its text");

  // One transaction holds both updates, so name and text change together. With neither field sent
  // nothing is updated, updated_at keeps its value and the reply is the row as it stands.
  db::Transaction tx(core.db);
  if (name) {
    core.db.execute(
        "UPDATE message_templates SET name = ?1, updated_at = datetime('now') WHERE id = ?2",
        trimmed_name, id);
  }
  if (text) {
    core.db.execute(
        "UPDATE message_templates SET text = ?1, updated_at = datetime('now') WHERE id = ?2", *text,
        id);
  }
  tx.commit();
  auto tmpl = get_message_template(core.db, id);
  if (!tmpl) throw CoreError::not_found("message template", id);
  return template_reply(200, *tmpl);
}

ApiReply handle_delete_message_templates(CoreState& core, std::string_view id_segment,
                                         const std::optional<Json>& body) {
  const int64_t id = parse_path_id(id_segment);
  people::require_module_on(core, "marketing");
  people::check_marketing_edit(core.db, actor_id_of(body));
  // A count of zero deleted rows is the sign that the id does not exist, which saves a read
  // beforehand.
  if (core.db.execute("DELETE FROM message_templates WHERE id = ?1", id) == 0) {
    throw CoreError::not_found("message template", id);
  }
  return ok_reply(Json{{"deleted", id}});
}

}  // namespace loomaris::marketing
