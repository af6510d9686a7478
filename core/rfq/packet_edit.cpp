/*
 * Applies a partial edit to a packet that has not gone out. The handler lays the body over the
 * stored values, runs the result through the same type, lifecycle, cost sheet, seal and currency
 * rules as a new packet, and rehashes it. It then writes the row, drops the exported PDF, rolls up
 * the status and logs the change in one transaction. The editability check is a function of its
 * own and takes a packet already loaded.
 */
#include "rfq/packet_edit.hpp"

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "lab/packs.hpp"
#include "people/guards.hpp"
#include "rfq/dispatch_state.hpp"
#include "rfq/events.hpp"
#include "rfq/packet_rules.hpp"
#include "rfq/packet_view.hpp"
#include "rfq/quantity_grid.hpp"

namespace loomaris::rfq {

namespace {

// A key's effect: absent keeps the stored value, null clears it, a value of
// the wanted type replaces it; a value of another type counts as absent.
std::optional<std::string> edited_text(const Json& body, std::string_view key,
                                       const std::optional<std::string>& stored) {
  // With stored terms "Net 30", a body without the key or with 5 keeps them, null removes them,
  // and "" replaces them with an empty text, which is not the same as removing them.
  auto it = body.find(key);
  if (it == body.end()) return stored;
  if (it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  return stored;
}

std::optional<int64_t> edited_id(const Json& body, std::string_view key,
                                 std::optional<int64_t> stored) {
  auto it = body.find(key);
  if (it == body.end()) return stored;
  if (it->is_null()) return std::nullopt;
  // Tested for presence and not for truth of the number, so an id of 0 would still replace the
  // stored one.
  if (auto id = json::as_i64(*it)) return id;
  return stored;
}

}  // namespace

// Refuses in two steps, since the packet's status alone is not enough: 'partially sent' passes the
// first test, and only the count of recipients shows that a vendor already holds these terms.
void check_rfq_packet_editable(db::Connection& db, const RfqPacket& packet) {
  if (packet.status == kPacketSent || packet.status == kPacketClosed ||
      packet.status == kPacketCancelled) {
    throw CoreError::invalid_transition("packet " + packet.packet_no + " is " + packet.status +
                                        " — it can no longer be edited");
  }
  if (db.query_int64("SELECT count(*) FROM rfq_recipients WHERE rfq_packet_id = ?1 AND status IN "
                     "('sent', 'accepted', 'in production', 'completed')",
                     packet.id) > 0) {
    throw CoreError::invalid_transition("packet " + packet.packet_no +
                                        " already has sent recipients — its terms and quantities "
                                        "are a record now, not a draft");
  }
}

ApiReply handle_put_rfq_packets(CoreState& core, std::string_view id_segment,
                                const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  auto actor = people::check_tech_pack_edit(core.db, body);
  const Json& object = require_body_object(body);
  // Parsed before the packet is loaded, so malformed quantities are refused whether or not the
  // packet exists. An absent value is kept apart from a given one, and decides below whether the
  // grid is replaced.
  auto quantities = parse_quantity_inputs(object);
  auto packet = load_rfq_packet(core.db, id);
  if (!packet) throw CoreError::not_found("RFQ packet", id);
  check_rfq_packet_editable(core.db, *packet);
  // A queued payload carries the packet as it was; editing under it would
  // deliver terms and a PDF that differ from the stored packet.
  if (packet_dispatch_under_way(core.db, id)) {
    throw CoreError::invalid_transition(
        "packet " + packet->packet_no +
        " has a dispatch on its way to a vendor — abandon it or let it finish before editing");
  }

  std::string packet_type = packet->packet_type;
  // Unlike the optional fields, the type has no way to be cleared: it changes only when the body
  // yields a text for it.
  if (auto type = json::get_string(object, "packet_type")) packet_type = *type;
  auto cost_sheet_id = edited_id(object, "cost_sheet_id", packet->cost_sheet_id);
  auto currency = edited_text(object, "currency", packet->currency);
  auto terms = edited_text(object, "terms", packet->terms);
  auto notes = edited_text(object, "notes", packet->notes);
  auto due = edited_text(object, "response_due_date", packet->response_due_date);

  // The version cannot be changed by an edit, yet its lifecycle is checked again because the
  // packet type may have changed, and the rule depends on both.
  auto version =
      lab::load_pack_version_with_snapshot(core.db, packet->tech_pack_id, packet->version_id);
  if (!version) throw CoreError::not_found("tech pack version", packet->version_id);
  check_packet_type(packet_type);
  check_rfq_lifecycle_rule(packet_type, version->version);
  auto sheet = require_approved_cost_sheet(core.db, packet->style_id, cost_sheet_id);
  FrozenSnapshot frozen = verify_frozen_version_fingerprint(core.db, packet->version_id);
  // Without new quantities the stored rows stand in, because the total and the hash need the
  // complete grid even when only the notes change.
  std::vector<QuantityRow> grid = quantities ? validate_quantity_rows(frozen.snapshot, *quantities)
                                             : stored_quantity_rows(core.db, id);
  int64_t quantity_total = grid_total(grid);
  // Settled before the hash and the update, so both use the resulting currency and not the one
  // merged from the body.
  currency = packet_currency(currency, sheet);
  std::string hash = rfq_packet_hash(PacketHashInput{frozen.snapshot_hash, packet_type, terms,
                                                     notes, due, currency, cost_sheet_id},
                                     grid);

  db::Transaction tx(core.db);
  // Clearing pdf_asset_id comes before the roll-up, which reads it: a 'ready' packet with no sent
  // recipient falls back to 'draft' until it is exported again.
  core.db.execute(
      "UPDATE rfq_packets SET packet_type = ?1, cost_sheet_id = ?2, quantity_total = ?3, "
      "currency = ?4, terms = ?5, notes = ?6, response_due_date = ?7, snapshot_hash = ?8, "
      "pdf_asset_id = NULL, updated_at = datetime('now') WHERE id = ?9",
      packet_type, cost_sheet_id, quantity_total, currency, terms, notes, due, hash, id);
  // The grid is replaced as a whole, so a cell left out of the new quantities does not survive
  // from the old ones. When none were sent, the stored rows are already those that were hashed.
  if (quantities) {
    core.db.execute("DELETE FROM rfq_quantities WHERE rfq_packet_id = ?1", id);
    insert_quantity_rows(core.db, id, grid);
  }
  // The exported PDF shows the packet before this edit.
  update_rfq_packet_status(core.db, id);
  // The event and the view inside the edit's transaction: one that fails takes the edit back.
  insert_rfq_dispatch_event(core.db, id, std::nullopt, "updated", packet->status,
                            Json{{"quantity_total", quantity_total}, {"snapshot_hash", hash}},
                            actor ? std::optional<int64_t>(actor->id) : std::nullopt);
  // Built on the same connection before the commit, so it reads the rows as this edit has just
  // written them.
  ApiReply reply = reply_with_packet_view(core.db, id, 200);
  tx.commit();
  return reply;
}

}  // namespace loomaris::rfq
