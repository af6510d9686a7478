/*
 * Stores competitor items and their slot prices and serves the requests that read and change them.
 * A write handler parses the request, checks the module and the actor's right, validates against
 * stored rows, then writes and logs the change. Most replies pass through item_reply, which builds
 * the grid row from the database, so prices changed a moment earlier show up in it. Item and price
 * rows live in separate tables, which is why price changes also stamp the item.
 */
#include "rnd/comp_items.hpp"

#include "base/dates.hpp"
#include "base/request_readers.hpp"
#include "base/value_bounds.hpp"
#include "db/db_clock.hpp"
#include "json/stored_json.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "rnd/comp_grid.hpp"
#include "rnd/form_text.hpp"
#include "rnd/lab_change.hpp"
#include "seasons/styles.hpp"
#include "text/number_text.hpp"

namespace loomaris::rnd {

namespace {

// A member of an edit in three states: absent (or neither null nor an
// integer) keeps the stored value, null clears it, an integer sets it.
struct IdEdit {
  bool given = false;
  std::optional<int64_t> value;
};

// With {"style_id": null} the result is given with no value, so the link is cleared; with {} it is
// not given, so the link stays.
IdEdit int_edit(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end()) return {};
  if (it->is_null()) return {true, std::nullopt};
  if (auto value = json::as_i64(*it)) return {true, value};
  return {};
}

// The same for a money member: a whole number beyond 64 bits is refused
// (whole_number_field), never read as a member left out.
IdEdit money_edit(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end()) return {};
  if (it->is_null()) return {true, std::nullopt};
  if (auto value = whole_number_field(body, key)) return {true, value};
  return {};
}

CompItem require_comp_item(db::Connection& db, int64_t id) {
  std::optional<CompItem> item = get_comp_item(db, id);
  if (!item) throw CoreError::not_found("rnd comp item", id);
  return *item;
}

// No id passes, because an item may stand without a linked style.
void require_style(db::Connection& db, std::optional<int64_t> style_id) {
  if (style_id && !seasons::get_style(db, *style_id)) {
    throw CoreError::not_found("style", *style_id);
  }
}

// None passes, as it means that no price is entered on the item; zero passes the sign check too.
// The bound check sees only amounts that are present and not negative.
void require_price_not_negative(std::optional<int64_t> ours) {
  if (ours && *ours < 0) throw CoreError::validation("your price cannot be negative");
  if (ours) check_money_bound("ours_override_minor", *ours);
}

// The slot arrives as a parsed number, so the range is enforced here: 1 and 4 pass, 0 and 5 are
// refused.
void require_slot(int64_t slot) {
  if (slot < 1 || slot > 4) {
    throw CoreError::validation("competitor slot must be 1–4 (A–D), not " +
                                text::int_to_text(slot));
  }
}

// Prices sit in their own table, so changing one would otherwise leave the item's updated_at as it
// was.
void touch_item(db::Connection& db, int64_t item_id) {
  db.execute("UPDATE rnd_comp_items SET updated_at = datetime('now') WHERE id = ?1", item_id);
}

// The grid row rereads the prices but takes the item's own columns from the argument. A caller
// that has changed those columns must read the item again first, as the create and update handlers
// do.
ApiReply item_reply(db::Connection& db, uint16_t status, const CompItem& item) {
  return ApiReply{status, Json{{"item", build_comp_grid(db, item)}}, {}};
}

}  // namespace

// The statement text is built on the first call and reused after that; an unknown id gives none
// instead of an error.
std::optional<CompItem> get_comp_item(db::Connection& db, int64_t id) {
  static const std::string sql = db::select_from<CompItemTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<CompItemTable>, id);
}

std::vector<CompPrice> list_comp_prices(db::Connection& db, int64_t item_id) {
  static const std::string sql =
      db::select_from<CompPriceTable>() + " WHERE item_id = ?1 ORDER BY slot";
  return db.query_rows(sql, db::read_row<CompPriceTable>, item_id);
}

// Checks run in a fixed order: edit right, item, slot, price, date. The first that fails decides
// the error, and nothing has been written by then.
CompItem set_comp_price(db::Connection& db, int64_t item_id, int64_t slot, int64_t price_minor,
                        const std::optional<std::string>& observed_on,
                        std::optional<int64_t> actor) {
  people::check_rnd_edit(db, actor);
  CompItem item = require_comp_item(db, item_id);
  require_slot(slot);
  if (price_minor < 0) throw CoreError::validation("a competitor price cannot be negative");
  check_money_bound("price_minor", price_minor);
  if (observed_on && !parse_iso_date(*observed_on)) {
    throw CoreError::validation("observed_on must be a real date (YYYY-MM-DD), not '" +
                                *observed_on + "'");
  }
  // The default date comes through the database connection, and the same value goes into both the
  // row and the audit entry.
  const std::string date = observed_on ? *observed_on : db::db_today(db);
  db::Transaction tx(db);
  // Setting a filled slot overwrites its row, which keeps its id. The conflict clause needs a
  // unique key on (item_id, slot), and updated_at is set by hand because the insert's column list
  // leaves it out.
  db.execute(
      "INSERT INTO rnd_comp_prices (item_id, slot, price_minor, observed_on, updated_by_user_id) "
      "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(item_id, slot) DO UPDATE SET price_minor = "
      "excluded.price_minor, observed_on = excluded.observed_on, updated_by_user_id = "
      "excluded.updated_by_user_id, updated_at = datetime('now')",
      item_id, slot, price_minor, date, actor);
  touch_item(db, item_id);
  tx.commit();
  people::insert_audit_log(db, actor, "rnd.comp_price_set",
                           Json{{"item_id", item_id},
                                {"slot", slot},
                                {"price_minor", price_minor},
                                {"observed_on", date}});
  return item;
}

// Each item costs its own price and style reads. The text is handed over only after the last row,
// so an error in one row fails the whole request and no partial list goes out.
ApiReply handle_get_rnd_comp_items(CoreState& core) {
  static const std::string sql = db::select_from<CompItemTable>() + " ORDER BY id";
  std::vector<CompItem> items = core.db.query_rows(sql, db::read_row<CompItemTable>);
  json::StreamWriter out;
  out.begin_object();
  out.key("items").begin_array();
  for (const CompItem& item : items) out.value(build_comp_grid(core.db, item));
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_post_rnd_comp_items(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "rnd");
  std::string name = require_text_field(obj, "name");
  std::optional<int64_t> actor = actor_id_of(body);
  std::optional<int64_t> style_id = json::get_i64(obj, "style_id");
  std::optional<int64_t> ours = whole_number_field(obj, "ours_override_minor");
  people::check_rnd_edit(core.db, actor);
  name = trimmed(name);
  require_style(core.db, style_id);
  require_price_not_negative(ours);
  // The reply is built inside the transaction, so a grid row that fails, for instance over a
  // linked style with a negative price, takes the insert back too.
  return db::in_one_transaction(core.db, [&] {
    core.db.execute(
        "INSERT INTO rnd_comp_items (name, style_id, ours_override_minor, created_by_user_id) "
        "VALUES (?1, ?2, ?3, ?4)",
        name, style_id, ours, actor);
    // Has to be read before the audit entry is written, since another insert on this connection
    // would replace the id.
    const int64_t id = core.db.last_insert_rowid();
    people::insert_audit_log(core.db, actor, "rnd.comp_item_created",
                             Json{{"item_id", id}, {"name", name}});
    // Read back from the table so that the reply carries the new id and the timestamps filled in
    // by the database.
    return item_reply(core.db, 201, require_comp_item(core.db, id));
  });
}

// Lays the given members over the stored item and then writes all three columns. A body of
// {"ours_override_minor": null} thus clears the price entered on the item and writes the old name
// and style back unchanged.
ApiReply handle_put_rnd_comp_items(CoreState& core, std::string_view id_segment,
                                   const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "rnd");
  std::optional<std::string> name;
  // The name has no cleared state: leaving it out keeps the stored one, and null is refused like
  // any other value that is not a string.
  if (auto it = obj.find("name"); it != obj.end()) {
    if (!it->is_string()) throw validation_refusal("field 'name' must be a string");
    name = it->get<std::string>();
  }
  IdEdit style_edit = int_edit(obj, "style_id");
  IdEdit ours_edit = money_edit(obj, "ours_override_minor");
  std::optional<int64_t> actor = actor_id_of(body);
  people::check_rnd_edit(core.db, actor);
  CompItem item = require_comp_item(core.db, id);
  if (name) {
    // Tested after trimming, so a name made only of spaces is refused as well.
    item.name = trimmed(*name);
    if (item.name.empty()) throw CoreError::validation("a comparison item needs a name");
  }
  if (style_edit.given) {
    require_style(core.db, style_edit.value);
    item.style_id = style_edit.value;
  }
  if (ours_edit.given) {
    require_price_not_negative(ours_edit.value);
    item.ours_override_minor = ours_edit.value;
  }
  return db::in_one_transaction(core.db, [&] {
    core.db.execute(
        "UPDATE rnd_comp_items SET name = ?1, style_id = ?2, ours_override_minor = ?3, "
        "updated_at = datetime('now') WHERE id = ?4",
        item.name, item.style_id, item.ours_override_minor, id);
    people::insert_audit_log(core.db, actor, "rnd.comp_item_updated", Json{{"item_id", id}});
    return item_reply(core.db, 200, require_comp_item(core.db, id));
  });
}

ApiReply handle_delete_rnd_comp_items(CoreState& core, std::string_view id_segment,
                                      const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  std::optional<int64_t> actor = open_actor_only_change(core, body);
  // Read before the delete, both to answer not found for an unknown id and to keep the name for
  // the audit entry, which could not be fetched afterwards.
  CompItem item = require_comp_item(core.db, id);
  // The prices first, so their foreign key never blocks the item's delete.
  db::Transaction tx(core.db);
  core.db.execute("DELETE FROM rnd_comp_prices WHERE item_id = ?1", id);
  core.db.execute("DELETE FROM rnd_comp_items WHERE id = ?1", id);
  tx.commit();
  people::insert_audit_log(core.db, actor, "rnd.comp_item_deleted",
                           Json{{"item_id", id}, {"name", item.name}});
  return ok_reply(Json{{"deleted", id}});
}

ApiReply handle_put_rnd_comp_items_prices(CoreState& core, std::string_view id_segment,
                                          std::string_view slot_segment,
                                          const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  // Only parsed as a number at this point; set_comp_price applies the 1 to 4 range, along with the
  // edit right and the price and date checks.
  int64_t slot = parse_path_id(slot_segment);
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "rnd");
  int64_t price_minor = require_int_field(obj, "price_minor");
  std::optional<int64_t> actor = actor_id_of(body);
  std::optional<std::string> observed_on = json::get_string(obj, "observed_on");
  // set_comp_price opens its own db::Transaction inside this one, so transactions on the
  // connection have to allow nesting.
  return db::in_one_transaction(core.db, [&] {
    CompItem before = set_comp_price(core.db, id, slot, price_minor, observed_on, actor);
    return item_reply(core.db, 200, before);
  });
}

ApiReply handle_delete_rnd_comp_items_prices(CoreState& core, std::string_view id_segment,
                                             std::string_view slot_segment,
                                             const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  int64_t slot = parse_path_id(slot_segment);
  std::optional<int64_t> actor = open_actor_only_change(core, body);
  CompItem before = require_comp_item(core.db, id);
  require_slot(slot);
  db::Transaction tx(core.db);
  core.db.execute("DELETE FROM rnd_comp_prices WHERE item_id = ?1 AND slot = ?2", id, slot);
  // The count belongs to the latest statement, so it must be read before touch_item runs its
  // update. Throwing here leaves the transaction uncommitted.
  if (core.db.changes() == 0) {
    throw CoreError::validation("no price is entered in slot " + text::int_to_text(slot) +
                                " for this item");
  }
  touch_item(core.db, id);
  people::insert_audit_log(core.db, actor, "rnd.comp_price_cleared",
                           Json{{"item_id", id}, {"slot", slot}});
  // Built before the commit: a reply that fails takes the change back with it.
  ApiReply reply = item_reply(core.db, 200, before);
  tx.commit();
  return reply;
}

}  // namespace loomaris::rnd
