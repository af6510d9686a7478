// Queueing a recipient's dispatch through the maker's service: which
// recipients may be dispatched, the idempotency key of a dispatch, the
// job-create payload (a picture of the packet, the vendor and the exported
// PDF at queueing time) and the one outbox row per recipient that a later
// send re-queues instead of adding another. The sender delivers the row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "rfq/records.hpp"
#include "vendors/vendors.hpp"

namespace loomaris::dispatch {

// Source exactly "service" with a service id.
bool is_service_vendor(const vendors::Vendor& vendor);

// Nothing when the recipient may be dispatched; else the validation refusal
// naming why (a local, blacklisted or no longer approved vendor, no exported
// PDF, a recipient already sent to). Reads only what it is given.
void check_dispatch_vendor(const rfq::RfqPacket& packet, const rfq::RfqRecipient& recipient,
                           const vendors::Vendor& vendor);

// "{packet_no}-{recipient id}".
std::string format_dispatch_client_ref(std::string_view packet_no, int64_t recipient_id);

// The job-create payload. The vendor has its service id and the packet its
// PDF (check_dispatch_vendor saw to both); a missing version or asset row is
// the database's no-row error.
Json queue_rfq_dispatch(db::Connection& db, const rfq::RfqPacket& packet, int64_t recipient_id,
                        const vendors::Vendor& vendor);

// Compact text, keys in ascending byte order.
std::string json_value_to_string(const Json& value);

// The recipient 'queued' with its error cleared, its "dispatch_queued" event
// and the packet's roll-up.
void mark_recipient_queued(db::Connection& db, const rfq::RfqPacket& packet,
                           const rfq::RfqRecipient& recipient, std::optional<int64_t> actor_id,
                           bool retry);

// The whole queueing step for one recipient: a new row, nothing while its row
// is pending, a refusal once it was confirmed, a re-queue after it failed or
// was abandoned. Not found for "RFQ packet", "RFQ recipient", "vendor";
// validation refusals.
void queue_recipient_dispatch(db::Connection& db, int64_t packet_id, int64_t recipient_id,
                              std::optional<int64_t> actor_id);

}  // namespace loomaris::dispatch
