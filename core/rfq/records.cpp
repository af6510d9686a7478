/*
 * Describes four tables once each, as lists pairing a column name with a struct member, and
 * derives the SELECT text, the row reading and the JSON from those lists. The loaders and listers
 * bind one id to a prepared text and read rows through the matching list. The JSON functions hand
 * a record to the same list, so stored and served names stay in step. Nothing here writes to the
 * database, and a missing row is left for the caller to judge.
 */
#include "rfq/records.hpp"

#include <string>

#include "db/record_table.hpp"

namespace loomaris::rfq {

namespace {

// The quotation packet: every column under its name.
struct PacketTable {
  using Record = RfqPacket;
  static constexpr std::string_view table = "rfq_packets";
  // Each name is both the column selected and the key in the JSON, so renaming one here changes
  // the query and the reply together. The status is plain text at this level; nothing in the list
  // ties it to the packet status words.
  static constexpr auto fields = std::tuple{
      db::field("id", &RfqPacket::id),
      db::field("packet_no", &RfqPacket::packet_no),
      db::field("style_id", &RfqPacket::style_id),
      db::field("tech_pack_id", &RfqPacket::tech_pack_id),
      db::field("version_id", &RfqPacket::version_id),
      db::field("cost_sheet_id", &RfqPacket::cost_sheet_id),
      db::field("packet_type", &RfqPacket::packet_type),
      db::field("status", &RfqPacket::status),
      db::field("quantity_total", &RfqPacket::quantity_total),
      db::field("currency", &RfqPacket::currency),
      db::field("terms", &RfqPacket::terms),
      db::field("notes", &RfqPacket::notes),
      db::field("response_due_date", &RfqPacket::response_due_date),
      db::field("snapshot_hash", &RfqPacket::snapshot_hash),
      db::field("pdf_asset_id", &RfqPacket::pdf_asset_id),
      db::field("created_by_user_id", &RfqPacket::created_by_user_id),
      db::field("created_at", &RfqPacket::created_at),
      db::field("updated_at", &RfqPacket::updated_at),
  };
};

// A packet's recipient: every column under its name.
struct RecipientTable {
  using Record = RfqRecipient;
  static constexpr std::string_view table = "rfq_recipients";
  // The vendor's kind and name come from the snapshot columns, so listing recipients needs no join
  // to the vendors. The currency here belongs to the recipient row and is separate from the one
  // each quote carries.
  static constexpr auto fields = std::tuple{
      db::field("id", &RfqRecipient::id),
      db::field("rfq_packet_id", &RfqRecipient::rfq_packet_id),
      db::field("vendor_id", &RfqRecipient::vendor_id),
      db::field("vendor_kind_snapshot", &RfqRecipient::vendor_kind_snapshot),
      db::field("vendor_name_snapshot", &RfqRecipient::vendor_name_snapshot),
      db::field("fee_minor", &RfqRecipient::fee_minor),
      db::field("currency", &RfqRecipient::currency),
      db::field("status", &RfqRecipient::status),
      db::field("sent_at", &RfqRecipient::sent_at),
      db::field("responded_at", &RfqRecipient::responded_at),
      db::field("external_job_id", &RfqRecipient::external_job_id),
      db::field("external_ref", &RfqRecipient::external_ref),
      db::field("error", &RfqRecipient::error),
      db::field("created_at", &RfqRecipient::created_at),
      db::field("updated_at", &RfqRecipient::updated_at),
  };
};

// A recipient's quote: every column under its name.
struct QuoteTable {
  using Record = RfqQuote;
  static constexpr std::string_view table = "rfq_quotes";
  // The manual quote insert names neither id nor received_at, so both are filled by the table and
  // first seen when the row is read back through this list.
  static constexpr auto fields = std::tuple{
      db::field("id", &RfqQuote::id),
      db::field("rfq_recipient_id", &RfqQuote::rfq_recipient_id),
      db::field("unit_cost_minor", &RfqQuote::unit_cost_minor),
      db::field("total_cost_minor", &RfqQuote::total_cost_minor),
      db::field("lead_days", &RfqQuote::lead_days),
      db::field("valid_until", &RfqQuote::valid_until),
      db::field("note", &RfqQuote::note),
      db::field("received_at", &RfqQuote::received_at),
      db::field("currency", &RfqQuote::currency),
      db::field("moq", &RfqQuote::moq),
  };
};

// A row of a packet's quantity grid.
struct QuantityTable {
  using Record = RfqQuantity;
  static constexpr std::string_view table = "rfq_quantities";
  // Used only for reading the grid: unlike the other three tables, this one has no JSON function
  // below.
  static constexpr auto fields = std::tuple{
      db::field("id", &RfqQuantity::id),
      db::field("rfq_packet_id", &RfqQuantity::rfq_packet_id),
      db::field("colourway_id", &RfqQuantity::colourway_id),
      db::field("size_label", &RfqQuantity::size_label),
      db::field("ratio", &RfqQuantity::ratio),
      db::field("quantity", &RfqQuantity::quantity),
  };
};

// These texts are built once, when the program's static objects are initialised, and reused by
// every call. The loaders must therefore not run from another source file's static initialiser,
// which might come first.
const std::string kLoadPacket = db::select_from<PacketTable>() + " WHERE id = ?1";
const std::string kLoadRecipient = db::select_from<RecipientTable>() + " WHERE id = ?1";
// SQLite promises no row order without ORDER BY, so the id keeps repeated views of a packet in the
// same order.
const std::string kListRecipients =
    db::select_from<RecipientTable>() + " WHERE rfq_packet_id = ?1 ORDER BY id";
// SQLite sorts NULL before any number. Rows with ids 1, 2, 3 and 4 and colourways 7, null, 7 and 5
// come back as 2, 4, 1, 3.
const std::string kListQuantities =
    db::select_from<QuantityTable>() + " WHERE rfq_packet_id = ?1 ORDER BY colourway_id, id";
// Keyed by recipient, not by packet: gathering a packet's quotes means listing its recipients
// first and calling this for each.
const std::string kListQuotes =
    db::select_from<QuoteTable>() + " WHERE rfq_recipient_id = ?1 ORDER BY id";

}  // namespace

// The status edit uses this to demand a sent_at, so adding a word here also forbids setting it by
// hand before a send. 'declined' and 'failed' are left out and can be set without one.
bool is_sent_like(std::string_view status) {
  return status == kRecipientSent || status == kRecipientAccepted ||
         status == kRecipientInProduction || status == kRecipientCompleted;
}

// The handlers turn an empty result into a not-found error carrying the id, so a new caller has to
// test it before use.
std::optional<RfqPacket> load_rfq_packet(db::Connection& db, int64_t id) {
  return db.query_row(kLoadPacket, db::read_row<PacketTable>, id);
}

std::optional<RfqRecipient> load_rfq_recipient(db::Connection& db, int64_t id) {
  return db.query_row(kLoadRecipient, db::read_row<RecipientTable>, id);
}

// The packet itself is not looked up, so an unknown packet id and a packet without recipients give
// the same empty list.
std::vector<RfqRecipient> list_rfq_recipients(db::Connection& db, int64_t packet_id) {
  return db.query_rows(kListRecipients, db::read_row<RecipientTable>, packet_id);
}

std::vector<RfqQuantity> list_rfq_quantities(db::Connection& db, int64_t packet_id) {
  return db.query_rows(kListQuantities, db::read_row<QuantityTable>, packet_id);
}

std::vector<RfqQuote> list_rfq_quotes(db::Connection& db, int64_t recipient_id) {
  return db.query_rows(kListQuotes, db::read_row<QuoteTable>, recipient_id);
}

// Writes into a stream the caller owns, so the object can be placed inside a larger reply without
// building a tree first.
void write_rfq_packet(json::StreamWriter& out, const RfqPacket& packet) {
  db::write_json<PacketTable>(out, packet);
}

void write_rfq_recipient(json::StreamWriter& out, const RfqRecipient& recipient) {
  db::write_json<RecipientTable>(out, recipient);
}

void write_rfq_quote(json::StreamWriter& out, const RfqQuote& quote) {
  db::write_json<QuoteTable>(out, quote);
}

// Gives the caller a tree of its own, which can be changed or nested before it is written out.
Json rfq_packet_to_json(const RfqPacket& packet) {
  return db::to_json<PacketTable>(packet);
}

Json rfq_recipient_to_json(const RfqRecipient& recipient) {
  return db::to_json<RecipientTable>(recipient);
}

Json rfq_quote_to_json(const RfqQuote& quote) {
  return db::to_json<QuoteTable>(quote);
}

}  // namespace loomaris::rfq
