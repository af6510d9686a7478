/*
 * Keeps a packet's dispatch log and recomputes its status from the rows stored at that moment. The
 * roll-up takes no status from its caller: it rereads the packet and its recipients each time, so
 * a change to a recipient or to the PDF must be written before it is called. The PDF export
 * follows that order and then logs its event.
 */
#include "rfq/events.hpp"

#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"
#include "rfq/records.hpp"

namespace loomaris::rfq {

void insert_rfq_dispatch_event(db::Connection& db, int64_t packet_id,
                               std::optional<int64_t> recipient_id, std::string_view event_type,
                               std::optional<std::string_view> status, const Json& detail,
                               std::optional<int64_t> actor_id) {
  db.execute(
      "INSERT INTO rfq_dispatch_events (rfq_packet_id, rfq_recipient_id, event_type, status, "
      "detail, actor_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      packet_id, recipient_id, event_type, status, json::to_compact(detail), actor_id);
}

std::vector<Json> list_rfq_dispatch_events(db::Connection& db, int64_t packet_id) {
  return db.query_rows(
      "SELECT id, rfq_recipient_id, event_type, status, detail, actor_id, created_at FROM "
      "rfq_dispatch_events WHERE rfq_packet_id = ?1 ORDER BY id",
      [](const db::Statement& row) {
        // Columns are read by their position in the SELECT, so a change to that list must be
        // carried into these indexes. A NULL detail becomes a JSON null without reaching the
        // parser.
        auto detail = row.get_opt_text(4);
        return Json{{"id", row.get_int64(0)},
                    {"recipient_id", or_null(row.get_opt_int64(1))},
                    {"event_type", row.get_text(2)},
                    {"status", or_null(row.get_opt_text(3))},
                    {"detail", detail ? json::parse_text(*detail) : Json(nullptr)},
                    {"actor_id", or_null(row.get_opt_int64(5))},
                    {"created_at", row.get_text(6)}};
      },
      packet_id);
}

void update_rfq_packet_status(db::Connection& db, int64_t packet_id) {
  auto packet = load_rfq_packet(db, packet_id);
  if (!packet) throw CoreError::not_found("RFQ packet", packet_id);
  if (packet->status == kPacketClosed || packet->status == kPacketCancelled) return;
  auto recipients = list_rfq_recipients(db, packet_id);
  size_t sent = 0;
  for (const auto& r : recipients) sent += is_sent_like(r.status) ? 1 : 0;
  std::string_view next;
  // Two sent-like recipients out of three give 'partially sent', three out of three 'sent'.
  // Without the empty test, a packet with no recipients would compare 0 with 0 and count as sent.
  if (!recipients.empty() && sent == recipients.size()) {
    next = kPacketSent;
  } else if (sent > 0) {
    next = kPacketPartiallySent;
  } else {
    next = packet->pdf_asset_id ? kPacketReady : kPacketDraft;
  }
  // Leaving here also keeps updated_at as it was.
  if (next == packet->status) return;
  db.execute("UPDATE rfq_packets SET status = ?1, updated_at = datetime('now') WHERE id = ?2", next,
             packet_id);
}

void record_packet_pdf_export(db::Connection& db, int64_t packet_id, int64_t asset_id,
                              const Json& detail, std::optional<int64_t> actor_id) {
  // Written before the roll-up, which reads pdf_asset_id back: a draft with no sent recipient
  // becomes 'ready' through this call.
  db.execute("UPDATE rfq_packets SET pdf_asset_id = ?1, updated_at = datetime('now') WHERE id = ?2",
             asset_id, packet_id);
  update_rfq_packet_status(db, packet_id);
  insert_rfq_dispatch_event(db, packet_id, std::nullopt, "pdf_exported", std::nullopt, detail,
                            actor_id);
}

}  // namespace loomaris::rfq
