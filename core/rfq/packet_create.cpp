/*
 * Turns a request into a stored packet. The handler reads the body into a NewRfqPacket, and the
 * create function checks it against the pack, the frozen version and the cost sheet, then settles
 * the grid, total, currency and hash, in that order because each feeds the next. Only then does it
 * write the packet, its quantity rows and the first event. The handler runs creation and the
 * building of the reply inside one db::in_one_transaction call.
 */
#include "rfq/packet_create.hpp"

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "lab/packs.hpp"
#include "people/guards.hpp"
#include "rfq/events.hpp"
#include "rfq/packet_rules.hpp"
#include "rfq/packet_view.hpp"
#include "rfq/records.hpp"
#include "seasons/styles.hpp"
#include "text/number_text.hpp"

namespace loomaris::rfq {

int64_t create_rfq_packet(db::Connection& db, int64_t tech_pack_id, const NewRfqPacket& input) {
  auto pack = lab::load_tech_pack(db, tech_pack_id);
  if (!pack) throw CoreError::not_found("tech pack", tech_pack_id);
  check_packet_type(input.packet_type);
  auto version = lab::load_pack_version_with_snapshot(db, tech_pack_id, input.version_id);
  if (!version) throw CoreError::not_found("tech pack version", input.version_id);
  check_rfq_lifecycle_rule(input.packet_type, version->version);
  FrozenSnapshot frozen = verify_frozen_version_fingerprint(db, input.version_id);
  auto sheet = require_approved_cost_sheet(db, pack->style_id, input.cost_sheet_id);
  // Explicit quantities win: when they are given, the requested quantity_total is not looked at.
  // Otherwise the total is split over a grid derived from the frozen snapshot.
  std::vector<QuantityRow> grid =
      input.quantities ? validate_quantity_rows(frozen.snapshot, *input.quantities)
                       : split_rfq_quantity_total(frozen.snapshot, input.quantity_total);
  // Taken from the finished grid and not from the request, so the stored total belongs to the rows
  // stored with it.
  int64_t quantity_total = grid_total(grid);
  auto currency = packet_currency(input.currency, sheet);
  // Goes into the packet's snapshot_hash column, which therefore holds a hash over the packet's
  // own terms and grid as well as the frozen version's hash, not the version's hash alone. An edit
  // computes it from the same fields, so a field added here must be added there too.
  std::string hash = rfq_packet_hash(
      PacketHashInput{frozen.snapshot_hash, input.packet_type, input.terms, input.notes,
                      input.response_due_date, currency, input.cost_sheet_id},
      grid);
  auto style = seasons::get_style(db, pack->style_id);
  // A missing style row does not stop the packet: with style id 12 and 41 packets counted, the
  // number becomes "style-12-RFQ-42". The count is not taken per style.
  std::string code = style ? style->code : "style-" + text::int_to_text(pack->style_id);
  // Requests run one at a time, so no other packet takes the number meanwhile.
  std::string packet_no = code + "-RFQ-" + text::int_to_text(count_rfq_packets(db) + 1);

  // Groups the packet with its grid, so that a failure while inserting the quantity rows does not
  // leave a packet without them.
  db::Transaction tx(db);
  db.execute(
      "INSERT INTO rfq_packets (packet_no, style_id, tech_pack_id, version_id, cost_sheet_id, "
      "packet_type, status, quantity_total, currency, terms, notes, response_due_date, "
      "snapshot_hash, created_by_user_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'draft', ?7, ?8, ?9, "
      "?10, ?11, ?12, ?13)",
      packet_no, pack->style_id, tech_pack_id, input.version_id, input.cost_sheet_id,
      input.packet_type, quantity_total, currency, input.terms, input.notes,
      input.response_due_date, hash, input.actor_user_id);
  // Read before the quantity rows go in, because their inserts would move the connection's last
  // row id.
  int64_t id = db.last_insert_rowid();
  insert_quantity_rows(db, id, grid);
  tx.commit();

  insert_rfq_dispatch_event(db, id, std::nullopt, "created", kPacketDraft,
                            Json{{"cost_sheet_id", or_null(input.cost_sheet_id)},
                                 {"packet_no", packet_no},
                                 {"packet_type", input.packet_type},
                                 {"quantity_total", quantity_total},
                                 {"version_id", input.version_id}},
                            input.actor_user_id);
  return id;
}

ApiReply handle_post_tech_packs_rfq_packets(CoreState& core, std::string_view id_segment,
                                            const std::optional<Json>& body) {
  int64_t pack_id = parse_path_id(id_segment);
  auto actor = people::check_tech_pack_edit(core.db, body);
  const Json& object = require_body_object(body);
  NewRfqPacket input;
  auto version_id = json::get_i64(object, "version_id");
  // Checked by hand because NewRfqPacket holds a plain id that defaults to 0; without this test a
  // missing version_id would be looked up as version 0.
  if (!version_id) {
    throw validation_refusal("version_id is required — compose the packet from a frozen version");
  }
  input.version_id = *version_id;
  input.packet_type = require_text_field(object, "packet_type");
  input.quantities = parse_quantity_inputs(object);
  input.cost_sheet_id = json::get_i64(object, "cost_sheet_id");
  input.quantity_total = whole_number_field(object, "quantity_total");
  input.currency = json::get_string(object, "currency");
  input.terms = json::get_string(object, "terms");
  input.notes = json::get_string(object, "notes");
  input.response_due_date = json::get_string(object, "response_due_date");
  // Without an actor the field stays empty, and both the packet and its 'created' event are stored
  // with no user.
  if (actor) input.actor_user_id = actor->id;
  return db::in_one_transaction(core.db, [&] {
    return reply_with_packet_view(core.db, create_rfq_packet(core.db, pack_id, input), 201);
  });
}

}  // namespace loomaris::rfq
