/*
 * Answers the requests that read, create and recalculate cost sheets. The two reads only load and
 * print. The two writing requests run their guard and checks first, then open a transaction in
 * which the material lines are refreshed when there is a source version, the figures recalculated
 * and the reply built, the reply last because it reads the stored result. Anything thrown before
 * the commit leaves no part of the change behind.
 */
#include "costing/sheet_requests.hpp"

#include "base/request_readers.hpp"
#include "costing/calculation.hpp"
#include "costing/cost_records.hpp"
#include "costing/material_lines.hpp"
#include "costing/sheet_json.hpp"
#include "costing/target_price.hpp"
#include "json/stored_json.hpp"
#include "json/stream_writer.hpp"
#include "lab/packs.hpp"
#include "people/guards.hpp"
#include "seasons/styles.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::costing {

namespace {

using text::int_to_text;

// The pack a new sheet belongs to, checked against the style of the path:
// the source version's pack, else the pack named alone; none without either.
std::optional<int64_t> sheet_pack(db::Connection& db, int64_t style_id,
                                  std::optional<int64_t> tech_pack_id,
                                  std::optional<int64_t> version_id) {
  // A version decides the pack on its own; a tech_pack_id sent with it is only compared. With
  // version 7 in pack 3, sending pack 3 or no pack gives 3, and sending pack 4 is refused.
  if (version_id) {
    auto version = lab::load_tech_pack_version(db, *version_id);
    if (!version) throw CoreError::not_found("tech pack version", *version_id);
    auto pack = lab::load_tech_pack(db, version->tech_pack_id);
    if (!pack) throw CoreError::not_found("tech pack", version->tech_pack_id);
    if (pack->style_id != style_id) {
      throw CoreError::validation("version " + version->version_label +
                                  " belongs to the pack of style " + int_to_text(pack->style_id) +
                                  ", not style " + int_to_text(style_id));
    }
    if (tech_pack_id && *tech_pack_id != pack->id) {
      throw CoreError::validation("tech_pack_id " + int_to_text(*tech_pack_id) +
                                  " does not own version " + int_to_text(*version_id));
    }
    return pack->id;
  }
  if (tech_pack_id) {
    auto pack = lab::load_tech_pack(db, *tech_pack_id);
    if (!pack) throw CoreError::not_found("tech pack", *tech_pack_id);
    if (pack->style_id != style_id) {
      throw CoreError::validation("tech pack " + int_to_text(*tech_pack_id) + " belongs to style " +
                                  int_to_text(pack->style_id) + ", not style " +
                                  int_to_text(style_id));
    }
  }
  return tech_pack_id;
}

}  // namespace

ApiReply handle_get_cost_sheets(CoreState& core, std::string_view id_segment) {
  return cost_sheet_reply(core, parse_path_id(id_segment));
}

ApiReply handle_get_styles_cost_sheets(CoreState& core, std::string_view id_segment) {
  int64_t style_id = parse_path_id(id_segment);
  if (!seasons::get_style(core.db, style_id)) throw CoreError::not_found("style", style_id);
  json::StreamWriter out;
  out.begin_object();
  out.key("cost_sheets").begin_array();
  // Each sheet is loaded with its own lines and stale check, so the work grows with the number of
  // sheets. A style without sheets gives an empty array, while an unknown style was refused above.
  for (auto& sheet : list_cost_sheets(core.db, style_id)) {
    write_cost_sheet(out, load_cost_sheet_document(core.db, std::move(sheet)));
  }
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_post_styles_cost_sheets(CoreState& core, std::string_view id_segment,
                                        const std::optional<Json>& body) {
  int64_t style_id = parse_path_id(id_segment);
  // The guard runs before the fields are read, so a refused actor is reported ahead of a mistake
  // in them. A request without an actor leaves created_by_user_id null.
  auto actor = people::check_costing_edit(core.db, body);
  const Json& object = require_body_object(body);
  std::string currency_text = require_text_field(object, "currency");
  auto tech_pack_id = json::get_i64(object, "tech_pack_id");
  auto version_id = json::get_i64(object, "version_id");
  auto quantity_basis = whole_number_field(object, "quantity_basis");
  auto style = seasons::get_style(core.db, style_id);
  if (!style) throw CoreError::not_found("style", style_id);
  // Trimmed and upper-cased before it is compared or stored: " usd " becomes "USD", and the
  // workspace check is an exact match.
  std::string currency = text::unicode_upper(text::trim_unicode_ws(currency_text));
  auto pack_id = sheet_pack(core.db, style_id, tech_pack_id, version_id);
  // Read before the transaction: requests run one at a time, so no other
  // sheet can take the number meanwhile.
  int64_t sheet_no = core.db.query_int64(
      "SELECT COALESCE(MAX(sheet_no), 0) + 1 FROM cost_sheets WHERE style_id = ?1", style_id);

  // A style without a target price gives no value here, and then no note either, since nothing was
  // left uncopied. A price of 12.5 is stored as 1250 when the currencies match.
  auto target_price = target_price_to_minor(style->target_price);
  std::optional<std::string> note;
  if (target_price && !shares_workspace_currency(currency)) {
    target_price.reset();
    note = target_price_note(currency, SkippedCopy::OntoSheet);
  }

  db::Transaction tx(core.db);
  core.db.execute(
      "INSERT INTO cost_sheets (style_id, tech_pack_id, version_id, sheet_no, status, currency, "
      "quantity_basis, moq_per_colour_snapshot, target_price_minor, created_by_user_id) VALUES "
      "(?1, ?2, ?3, ?4, 'draft', ?5, ?6, ?7, ?8, ?9)",
      style_id, pack_id, version_id, sheet_no, currency, quantity_basis, style->moq_per_colour,
      target_price, actor ? std::optional<int64_t>(actor->id) : std::nullopt);
  // Must be read right after the insert: a later insert on the same connection would replace the
  // value.
  int64_t id = core.db.last_insert_rowid();
  if (version_id) refresh_material_lines(core.db, require_cost_sheet(core.db, id), *version_id);
  recalculate_cost_sheet(core.db, id);
  // Built before the commit: a reply that fails takes the sheet back with it.
  ApiReply reply = cost_sheet_created_reply(core, id, std::move(note));
  tx.commit();
  return reply;
}

ApiReply handle_post_cost_sheets_calculate(CoreState& core, std::string_view id_segment,
                                           const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  people::check_costing_edit(core.db, body);
  auto sheet = load_cost_sheet(core.db, id);
  if (!sheet) throw CoreError::not_found("cost sheet", id);
  // The draft check precedes the writes, so a sheet that is no longer a draft keeps its lines and
  // figures.
  require_draft(*sheet, "recalculated");
  db::Transaction tx(core.db);
  // A sheet without a source version keeps its lines and is only recalculated.
  if (sheet->version_id) refresh_material_lines(core.db, *sheet, *sheet->version_id);
  recalculate_cost_sheet(core.db, id);
  // Built from the id, not from the sheet loaded above, whose figures date from before the
  // recalculation.
  ApiReply reply = cost_sheet_reply(core, id);
  tx.commit();
  return reply;
}

}  // namespace loomaris::costing
