/*
 * Reads and changes category rows and turns them into JSON for the replies. Every read goes
 * through one column list and one row mapper, and the item handlers share a lookup that refuses an
 * unknown id. Handlers that write check their input first, then read the row back, so the reply
 * shows what the table holds and not what the request said.
 */
#include "seasons/categories.hpp"

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::seasons {

// The positions follow the order of kCategoryColumns; a column added or moved there has to be
// added or moved here too.
Category map_categories_row(const db::Statement& row) {
  Category c;
  c.id = row.get_int64(0);
  c.name = row.get_text(1);
  c.parent_id = row.get_opt_int64(2);
  c.share_pct = row.get_double(3);
  c.archived = row.get_int64(4) != 0;
  return c;
}

std::optional<Category> get_category(db::Connection& db, int64_t id) {
  static const std::string sql =
      std::string("SELECT ") + kCategoryColumns + " FROM categories WHERE id = ?1";
  return db.query_row(sql, map_categories_row, id);
}

std::vector<Category> list_categories(db::Connection& db) {
  static const std::string sql =
      std::string("SELECT ") + kCategoryColumns + " FROM categories ORDER BY id";
  return db.query_rows(sql, map_categories_row);
}

// The references point into the caller's vector, so it must outlive the result and must not grow
// or be reordered while the result is in use.
std::vector<std::reference_wrapper<const Category>> select_active_top_categories(
    const std::vector<Category>& categories) {
  std::vector<std::reference_wrapper<const Category>> out;
  for (const auto& c : categories) {
    if (!c.parent_id && !c.archived) out.push_back(std::cref(c));
  }
  return out;
}

Json category_to_json(const Category& c) {
  Json j = Json::object();
  j["id"] = c.id;
  j["name"] = c.name;
  j["parent_id"] = c.parent_id ? Json(*c.parent_id) : Json(nullptr);
  j["share_pct"] = c.share_pct;
  j["archived"] = c.archived;
  return j;
}

namespace {

Category require_category(db::Connection& db, int64_t id) {
  auto c = get_category(db, id);
  if (!c) throw CoreError::not_found("category", id);
  return *c;
}

}  // namespace

ApiReply handle_get_categories(CoreState& core) {
  Json list = Json::array();
  for (const auto& c : list_categories(core.db)) list.push_back(category_to_json(c));
  return ok_reply(Json{{"categories", std::move(list)}});
}

ApiReply handle_post_categories(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  std::string name(text::trim_unicode_ws(require_text_field(obj, "name")));
  auto parent_id = json::get_i64(obj, "parent_id");
  if (parent_id) require_category(core.db, *parent_id);
  // Only name and parent are inserted; the share and the archived mark come from the table's
  // defaults, which is why the reply is read back by the new row id and not built from the body.
  core.db.execute("INSERT INTO categories (name, parent_id) VALUES (?1, ?2)", name, parent_id);
  auto created = get_category(core.db, core.db.last_insert_rowid());
  if (!created) throw CoreError::internal("category vanished after create");
  return ApiReply{201, category_to_json(*created)};
}

ApiReply handle_get_categories_item(CoreState& core, std::string_view id_segment) {
  int64_t id = parse_path_id(id_segment);
  return ok_reply(category_to_json(require_category(core.db, id)));
}

ApiReply handle_put_categories(CoreState& core, std::string_view id_segment,
                               const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);

  // Both members are checked before anything is written, and written together,
  // so a refused share never leaves a new name behind.
  std::optional<std::string> name;
  // An absent member leaves its column alone, while a JSON null is refused because it is not a
  // string. Trimming comes before the empty check, so a name of blanks is refused as well.
  if (auto it = obj.find("name"); it != obj.end()) {
    if (!it->is_string()) throw validation_refusal("field 'name' must be a string");
    name = std::string(text::trim_unicode_ws(it->get_ref<const std::string&>()));
    if (name->empty()) throw CoreError::validation("category name must not be empty");
  }
  std::optional<double> share;
  if (auto it = obj.find("share_pct"); it != obj.end()) {
    if (!it->is_number()) throw validation_refusal("field 'share_pct' must be a number");
    share = it->get<double>();
    // The negated test also refuses a NaN, which fails both comparisons; 0 and 100 themselves
    // pass.
    if (!(*share >= 0.0 && *share <= 100.0)) {
      throw CoreError::validation("share_pct must be between 0 and 100, got " +
                                  text::double_to_display_text(*share));
    }
  }

  db::Transaction tx(core.db);
  // No row changed means that no such id exists, since SQLite counts a matched row even when the
  // new value equals the old. A body with neither member runs no update, and the lookup after the
  // commit then gives the not-found refusal.
  if (name && core.db.execute("UPDATE categories SET name = ?1 WHERE id = ?2", *name, id) == 0) {
    throw CoreError::not_found("category", id);
  }
  if (share &&
      core.db.execute("UPDATE categories SET share_pct = ?1 WHERE id = ?2", *share, id) == 0) {
    throw CoreError::not_found("category", id);
  }
  tx.commit();
  return ok_reply(category_to_json(require_category(core.db, id)));
}

ApiReply handle_post_categories_archive(CoreState& core, std::string_view id_segment) {
  int64_t id = parse_path_id(id_segment);
  // Archiving twice succeeds both times, because the update matches the row whatever its mark was.
  // Sub-categories keep their own mark.
  if (core.db.execute("UPDATE categories SET archived = 1 WHERE id = ?1", id) == 0) {
    throw CoreError::not_found("category", id);
  }
  return ok_reply(category_to_json(require_category(core.db, id)));
}

}  // namespace loomaris::seasons
