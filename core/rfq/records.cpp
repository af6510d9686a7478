#include "rfq/records.hpp"

#include <string>

namespace loomaris::rfq {

namespace {

const std::string kLoadPacket =
    std::string("SELECT ") + kRfqPacketColumns + " FROM rfq_packets WHERE id = ?1";
const std::string kLoadRecipient =
    std::string("SELECT ") + kRfqRecipientColumns + " FROM rfq_recipients WHERE id = ?1";
const std::string kListRecipients = std::string("SELECT ") + kRfqRecipientColumns +
                                    " FROM rfq_recipients WHERE rfq_packet_id = ?1 ORDER BY id";
const std::string kListQuantities =
    "SELECT id, rfq_packet_id, colourway_id, size_label, ratio, quantity FROM rfq_quantities "
    "WHERE rfq_packet_id = ?1 ORDER BY colourway_id, id";
const std::string kListQuotes = std::string("SELECT ") + kRfqQuoteColumns +
                                " FROM rfq_quotes WHERE rfq_recipient_id = ?1 ORDER BY id";

RfqQuantity map_quantity(const db::Statement& row) {
  return RfqQuantity{row.get_int64(0), row.get_int64(1),     row.get_opt_int64(2),
                     row.get_text(3),  row.get_opt_int64(4), row.get_int64(5)};
}

RfqQuote map_quote(const db::Statement& row) {
  return RfqQuote{row.get_int64(0),     row.get_int64(1),     row.get_opt_int64(2),
                  row.get_opt_int64(3), row.get_opt_int64(4), row.get_opt_text(5),
                  row.get_opt_text(6),  row.get_text(7),      row.get_opt_text(8),
                  row.get_opt_int64(9)};
}

}  // namespace

bool is_sent_like(std::string_view status) {
  return status == kRecipientSent || status == kRecipientAccepted ||
         status == kRecipientInProduction || status == kRecipientCompleted;
}

RfqPacket map_rfq_packets_row(const db::Statement& row) {
  RfqPacket p;
  p.id = row.get_int64(0);
  p.packet_no = row.get_text(1);
  p.style_id = row.get_int64(2);
  p.tech_pack_id = row.get_int64(3);
  p.version_id = row.get_int64(4);
  p.cost_sheet_id = row.get_opt_int64(5);
  p.packet_type = row.get_text(6);
  p.status = row.get_text(7);
  p.quantity_total = row.get_opt_int64(8);
  p.currency = row.get_opt_text(9);
  p.terms = row.get_opt_text(10);
  p.notes = row.get_opt_text(11);
  p.response_due_date = row.get_opt_text(12);
  p.snapshot_hash = row.get_text(13);
  p.pdf_asset_id = row.get_opt_int64(14);
  p.created_by_user_id = row.get_opt_int64(15);
  p.created_at = row.get_text(16);
  p.updated_at = row.get_text(17);
  return p;
}

RfqRecipient map_rfq_recipients_row(const db::Statement& row) {
  RfqRecipient r;
  r.id = row.get_int64(0);
  r.rfq_packet_id = row.get_int64(1);
  r.vendor_id = row.get_int64(2);
  r.vendor_kind_snapshot = row.get_opt_text(3);
  r.vendor_name_snapshot = row.get_text(4);
  r.fee_minor = row.get_opt_int64(5);
  r.currency = row.get_opt_text(6);
  r.status = row.get_text(7);
  r.sent_at = row.get_opt_text(8);
  r.responded_at = row.get_opt_text(9);
  r.external_job_id = row.get_opt_text(10);
  r.external_ref = row.get_opt_text(11);
  r.error = row.get_opt_text(12);
  r.created_at = row.get_text(13);
  r.updated_at = row.get_text(14);
  return r;
}

std::optional<RfqPacket> load_rfq_packet(db::Connection& db, int64_t id) {
  return db.query_row(kLoadPacket, map_rfq_packets_row, id);
}

std::optional<RfqRecipient> load_rfq_recipient(db::Connection& db, int64_t id) {
  return db.query_row(kLoadRecipient, map_rfq_recipients_row, id);
}

std::vector<RfqRecipient> list_rfq_recipients(db::Connection& db, int64_t packet_id) {
  return db.query_rows(kListRecipients, map_rfq_recipients_row, packet_id);
}

std::vector<RfqQuantity> list_rfq_quantities(db::Connection& db, int64_t packet_id) {
  return db.query_rows(kListQuantities, map_quantity, packet_id);
}

std::vector<RfqQuote> list_rfq_quotes(db::Connection& db, int64_t recipient_id) {
  return db.query_rows(kListQuotes, map_quote, recipient_id);
}

void write_rfq_packet(json::StreamWriter& out, const RfqPacket& p) {
  out.begin_object();
  out.key("cost_sheet_id").value(p.cost_sheet_id);
  out.key("created_at").value(p.created_at);
  out.key("created_by_user_id").value(p.created_by_user_id);
  out.key("currency").value(p.currency);
  out.key("id").value(p.id);
  out.key("notes").value(p.notes);
  out.key("packet_no").value(p.packet_no);
  out.key("packet_type").value(p.packet_type);
  out.key("pdf_asset_id").value(p.pdf_asset_id);
  out.key("quantity_total").value(p.quantity_total);
  out.key("response_due_date").value(p.response_due_date);
  out.key("snapshot_hash").value(p.snapshot_hash);
  out.key("status").value(p.status);
  out.key("style_id").value(p.style_id);
  out.key("tech_pack_id").value(p.tech_pack_id);
  out.key("terms").value(p.terms);
  out.key("updated_at").value(p.updated_at);
  out.key("version_id").value(p.version_id);
  out.end_object();
}

void write_rfq_recipient(json::StreamWriter& out, const RfqRecipient& r) {
  out.begin_object();
  out.key("created_at").value(r.created_at);
  out.key("currency").value(r.currency);
  out.key("error").value(r.error);
  out.key("external_job_id").value(r.external_job_id);
  out.key("external_ref").value(r.external_ref);
  out.key("fee_minor").value(r.fee_minor);
  out.key("id").value(r.id);
  out.key("responded_at").value(r.responded_at);
  out.key("rfq_packet_id").value(r.rfq_packet_id);
  out.key("sent_at").value(r.sent_at);
  out.key("status").value(r.status);
  out.key("updated_at").value(r.updated_at);
  out.key("vendor_id").value(r.vendor_id);
  out.key("vendor_kind_snapshot").value(r.vendor_kind_snapshot);
  out.key("vendor_name_snapshot").value(r.vendor_name_snapshot);
  out.end_object();
}

void write_rfq_quote(json::StreamWriter& out, const RfqQuote& q) {
  out.begin_object();
  out.key("currency").value(q.currency);
  out.key("id").value(q.id);
  out.key("lead_days").value(q.lead_days);
  out.key("moq").value(q.moq);
  out.key("note").value(q.note);
  out.key("received_at").value(q.received_at);
  out.key("rfq_recipient_id").value(q.rfq_recipient_id);
  out.key("total_cost_minor").value(q.total_cost_minor);
  out.key("unit_cost_minor").value(q.unit_cost_minor);
  out.key("valid_until").value(q.valid_until);
  out.end_object();
}

Json rfq_packet_to_json(const RfqPacket& packet) {
  return json::tree_of(packet, write_rfq_packet);
}

Json rfq_recipient_to_json(const RfqRecipient& recipient) {
  return json::tree_of(recipient, write_rfq_recipient);
}

Json rfq_quote_to_json(const RfqQuote& quote) {
  return json::tree_of(quote, write_rfq_quote);
}

}  // namespace loomaris::rfq
