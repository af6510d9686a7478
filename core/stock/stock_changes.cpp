/*
 * Takes goods-received notes and hand adjustments from request to reply. Each handler checks the
 * body, the module switch and the fields first, then makes the change, the audit entry and the
 * read for the reply inside one in_one_transaction call. Quantities go through
 * apply_stock_movement, while a bin is written straight to the item, as the ledger has no column
 * for it. record_grn holds the rules of a note and checks the stock edit guard itself, so they
 * also apply when it is called without the handler.
 */
#include "stock/stock_changes.hpp"

#include "base/request_readers.hpp"
#include "base/value_bounds.hpp"
#include "json/stored_json.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "seasons/styles.hpp"
#include "stock/items.hpp"
#include "stock/movements.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::stock {

namespace {

// Keeps an absent text in the audit entry as a JSON null, distinct from an empty string.
Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

// {"stock_item": the item} as it now stands.
std::string stock_item_body(db::Connection& db, int64_t id) {
  json::StreamWriter out;
  out.begin_object();
  out.key("stock_item");
  write_stock_item(out, get_stock_item(db, id));
  out.end_object();
  return out.take();
}

void set_bin(db::Connection& db, int64_t item_id, const std::string& bin) {
  db.execute("UPDATE stock_items SET bin = ?1, updated_at = datetime('now') WHERE id = ?2", bin,
             item_id);
}

}  // namespace

int64_t record_grn(db::Connection& db, const GrnInput& input, std::optional<int64_t> actor) {
  people::check_stock_edit(db, actor);
  if (input.qty < 1) throw CoreError::validation("a GRN quantity must be at least 1");
  check_piece_bound("qty", input.qty);
  // Items are matched by exact text, so " Navy" and "Navy" would become two items without the
  // trim. A text of white space alone ends up empty and is refused below.
  std::string colourway(text::trim_unicode_ws(input.colourway));
  std::string size_label(text::trim_unicode_ws(input.size_label));
  if (colourway.empty() || size_label.empty()) {
    throw CoreError::validation(
        "a GRN names its colourway and size — free-text stock rows cannot feed sell-through");
  }
  auto style = seasons::get_style(db, input.style_id);
  if (!style) throw CoreError::not_found("style", input.style_id);
  // The season is part of the item's key, so accepting another one would split a style's stock
  // over two items.
  if (style->season_id != input.season_id) {
    throw CoreError::validation("style " + style->code + " belongs to season " +
                                text::int_to_text(style->season_id) + ", not season " +
                                text::int_to_text(input.season_id) +
                                " — stock is keyed by the style's own season");
  }
  // insert_stock_item and apply_stock_movement leave the transaction to their caller; this one
  // keeps a refused movement from leaving a fresh item with balance 0 behind.
  db::Transaction tx(db);
  int64_t item = insert_stock_item(db, {input.season_id, input.style_id, colourway, size_label});
  // The GRN's bin is written without touching updated_at: the movement below does.
  if (input.bin) db.execute("UPDATE stock_items SET bin = ?1 WHERE id = ?2", *input.bin, item);
  apply_stock_movement(db, {item, StockMovementKind::Grn, input.qty, {}, {}, {}, {}, actor});
  tx.commit();
  // The entry carries the texts as sent, not the trimmed ones the item is keyed by.
  people::insert_audit_log(db, actor, "stock.grn",
                           Json{{"stock_item_id", item},
                                {"style_id", input.style_id},
                                {"colourway", input.colourway},
                                {"size_label", input.size_label},
                                {"qty", input.qty}});
  return item;
}

ApiReply handle_post_stock_grn(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "orders");
  GrnInput input;
  input.season_id = require_int_field(obj, "season_id");
  input.style_id = require_int_field(obj, "style_id");
  input.colourway = require_text_field(obj, "colourway");
  input.size_label = require_text_field(obj, "size_label");
  input.qty = require_int_field(obj, "qty");
  std::optional<int64_t> actor = actor_id_of(body);
  input.bin = json::get_string(obj, "bin");
  return db::in_one_transaction(core.db, [&] {
    // record_grn runs first, as the inner argument, so the body shows the item with its new
    // balance and bin.
    return ApiReply{201, Json(), stock_item_body(core.db, record_grn(core.db, input, actor))};
  });
}

ApiReply handle_post_stock_adjust(CoreState& core, std::string_view id_segment,
                                  const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "orders");
  std::optional<int64_t> actor = actor_id_of(body);
  std::optional<std::string> reason = json::get_string(obj, "reason");
  std::optional<std::string> bin = json::get_string(obj, "bin");
  people::check_stock_edit(core.db, actor);
  // Absent or null changes no quantity; any other value but a JSON integer
  // that fits (a text, a fraction such as 2.0) is refused by name, never
  // taken for a bin-only change.
  const int64_t qty_delta = optional_int_field(obj, "qty_delta").value_or(0);
  check_signed_piece_bound("qty_delta", qty_delta);
  // Tests whether a bin was given, not what it holds; a bin alone is enough and needs no reason.
  if (qty_delta == 0 && !bin) {
    throw CoreError::validation(
        "an adjustment changes a quantity or a bin — this one changes neither");
  }
  if (qty_delta != 0 && (!reason || text::is_blank(*reason))) {
    throw CoreError::validation(
        "an adjustment names its reason — the ledger carries it for whoever audits the shelf");
  }
  return db::in_one_transaction(core.db, [&] {
    // Needed for a bin-only change, which never reaches the same check in apply_stock_movement: an
    // UPDATE that matches no row succeeds silently.
    if (!get_stock_item(core.db, id)) throw CoreError::not_found("stock item", id);
    // A movement refused below throws and takes this write back with it: a delta of -6 on a
    // balance of 5 changes neither the bin nor the quantity.
    if (bin) set_bin(core.db, id, *bin);
    if (qty_delta != 0) {
      apply_stock_movement(
          core.db, {id, StockMovementKind::Adjustment, qty_delta, {}, {}, {}, reason, actor});
    }
    // A bin-only change gets no ledger row, so this entry is what records it, with qty_delta 0 and
    // a null reason when none was given.
    people::insert_audit_log(core.db, actor, "stock.adjustment",
                             Json{{"stock_item_id", id},
                                  {"qty_delta", qty_delta},
                                  {"reason", optional_text(reason)},
                                  {"bin", optional_text(bin)}});
    return ok_text_reply(stock_item_body(core.db, id));
  });
}

}  // namespace loomaris::stock
