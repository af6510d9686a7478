// The event log of a packet and the roll-up of its status from its recipients.
// Neither opens a transaction: a caller that needs several writes to stand or
// fall together wraps them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"

namespace loomaris::rfq {

// Appends one event; `detail` is stored as compact JSON text (a JSON null as
// the text null), `created_at` takes its default.
void insert_rfq_dispatch_event(db::Connection& db, int64_t packet_id,
                               std::optional<int64_t> recipient_id, std::string_view event_type,
                               std::optional<std::string_view> status, const Json& detail,
                               std::optional<int64_t> actor_id);

// The packet's events oldest first, each {actor_id, created_at, detail,
// event_type, id, recipient_id, status}; a detail that does not parse is null.
std::vector<Json> list_rfq_dispatch_events(db::Connection& db, int64_t packet_id);

// Derives the packet's status from its recipients and its PDF: 'sent' when
// every recipient (at least one) is sent-like, 'partially sent' when some are,
// else 'ready' with an exported PDF and 'draft' without. A 'closed' or
// 'cancelled' packet is left alone; nothing is written when the status stays.
// Not found for "RFQ packet".
void update_rfq_packet_status(db::Connection& db, int64_t packet_id);

// A new exported PDF of the packet: the packet points at its asset, its status
// is rolled up again, and a "pdf_exported" event carries `detail`. Opens no
// transaction: the export's store holds the file's rows and these together.
void record_packet_pdf_export(db::Connection& db, int64_t packet_id, int64_t asset_id,
                              const Json& detail, std::optional<int64_t> actor_id);

}  // namespace loomaris::rfq
