// Quotation packets and what hangs off them: the packet row, its quantity
// grid, its recipients (the vendors it goes to), their quotes, the status
// words of packets and recipients, and the JSON forms of each record. Every
// reader answers none when no row matches and throws the database error
// otherwise (a column of the wrong storage class names its table and column).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "json/stream_writer.hpp"

namespace loomaris::rfq {

// Packet status words.
inline constexpr std::string_view kPacketDraft = "draft";
inline constexpr std::string_view kPacketReady = "ready";
inline constexpr std::string_view kPacketPartiallySent = "partially sent";
inline constexpr std::string_view kPacketSent = "sent";
inline constexpr std::string_view kPacketClosed = "closed";
inline constexpr std::string_view kPacketCancelled = "cancelled";

// Recipient status words.
inline constexpr std::string_view kRecipientDraft = "draft";
inline constexpr std::string_view kRecipientQueued = "queued";
inline constexpr std::string_view kRecipientExported = "exported";
inline constexpr std::string_view kRecipientSent = "sent";
inline constexpr std::string_view kRecipientAccepted = "accepted";
inline constexpr std::string_view kRecipientInProduction = "in production";
inline constexpr std::string_view kRecipientCompleted = "completed";
inline constexpr std::string_view kRecipientDeclined = "declined";
inline constexpr std::string_view kRecipientFailed = "failed";

// An optional value as JSON: the value, or null.
template <typename T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// 'sent', 'accepted', 'in production' or 'completed': the packet has reached
// the vendor. Compared exactly.
bool is_sent_like(std::string_view recipient_status);

struct RfqPacket {
  int64_t id = 0;
  std::string packet_no;
  int64_t style_id = 0;
  int64_t tech_pack_id = 0;
  int64_t version_id = 0;
  std::optional<int64_t> cost_sheet_id;
  std::string packet_type;
  std::string status;
  std::optional<int64_t> quantity_total;
  std::optional<std::string> currency;
  std::optional<std::string> terms;
  std::optional<std::string> notes;
  std::optional<std::string> response_due_date;
  std::string snapshot_hash;
  std::optional<int64_t> pdf_asset_id;
  std::optional<int64_t> created_by_user_id;
  std::string created_at;
  std::string updated_at;
};

struct RfqQuantity {
  int64_t id = 0;
  int64_t rfq_packet_id = 0;
  std::optional<int64_t> colourway_id;
  std::string size_label;
  std::optional<int64_t> ratio;
  int64_t quantity = 0;
};

struct RfqRecipient {
  int64_t id = 0;
  int64_t rfq_packet_id = 0;
  int64_t vendor_id = 0;
  std::optional<std::string> vendor_kind_snapshot;
  std::string vendor_name_snapshot;
  std::optional<int64_t> fee_minor;
  std::optional<std::string> currency;
  std::string status;
  std::optional<std::string> sent_at;
  std::optional<std::string> responded_at;
  std::optional<std::string> external_job_id;
  std::optional<std::string> external_ref;
  std::optional<std::string> error;
  std::string created_at;
  std::string updated_at;
};

// One quote. `currency` and `moq` are later columns: a quote mirrored or
// entered before them reads none.
struct RfqQuote {
  int64_t id = 0;
  int64_t rfq_recipient_id = 0;
  std::optional<int64_t> unit_cost_minor;
  std::optional<int64_t> total_cost_minor;
  std::optional<int64_t> lead_days;
  std::optional<std::string> valid_until;
  std::optional<std::string> note;
  std::string received_at;
  std::optional<std::string> currency;
  std::optional<int64_t> moq;
};

std::optional<RfqPacket> load_rfq_packet(db::Connection& db, int64_t id);
std::optional<RfqRecipient> load_rfq_recipient(db::Connection& db, int64_t id);
// The packet's recipients by id.
std::vector<RfqRecipient> list_rfq_recipients(db::Connection& db, int64_t packet_id);
// The packet's grid by colourway_id, then id: rows without a colourway first.
std::vector<RfqQuantity> list_rfq_quantities(db::Connection& db, int64_t packet_id);
// The recipient's quotes, oldest first.
std::vector<RfqQuote> list_rfq_quotes(db::Connection& db, int64_t recipient_id);

// JSON forms: every column under its name, absent values null. The writers
// stream the object; the *_to_json forms are the same bytes as trees.
void write_rfq_packet(json::StreamWriter& out, const RfqPacket& packet);
void write_rfq_recipient(json::StreamWriter& out, const RfqRecipient& recipient);
void write_rfq_quote(json::StreamWriter& out, const RfqQuote& quote);
Json rfq_packet_to_json(const RfqPacket& packet);
Json rfq_recipient_to_json(const RfqRecipient& recipient);
Json rfq_quote_to_json(const RfqQuote& quote);

}  // namespace loomaris::rfq
