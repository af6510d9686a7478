// The message thread of a dispatched recipient: the thread lives on the
// maker's service with the recipient's job, and the system keeps no copy. The
// view fetches the job and its messages, brings the job home through the job
// synchronisation and notes the newest vendor message it has seen in the
// recipient's sync row; the post sends one message from the label.
//
// Both call the service with the core lock let go; nothing is written before
// the service has answered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "frame/route_rows.hpp"
#include "rfq/records.hpp"
#include "service/wire_records.hpp"

namespace loomaris::dispatch {

struct DispatchedRecipient {
  rfq::RfqRecipient recipient;
  std::string service_job_id;  // the recipient's external job id, as stored
};

// The recipient of that packet whose job exists on the service. Not found for
// "RFQ recipient" (missing, or under another packet); 404 "not_dispatched"
// when it has no job yet.
DispatchedRecipient require_dispatched_recipient(db::Connection& db, int64_t packet_id,
                                                 int64_t recipient_id);

// After a fetched thread: raises one "message_synced" event when the vendor
// wrote since the stored position, then moves the position to the thread's
// highest message id of any sender. Only a recipient with a sync row has a
// position. Database errors as they come.
void mirror_thread_position(db::Connection& db, const rfq::RfqRecipient& recipient,
                            const std::vector<service::ServiceMessage>& messages);

// GET /rfq-packets/{id}/recipients/{rid}/thread — no guard — 400 invalid id; 404 RFQ recipient,
// not_dispatched; 503 no service connection; the service's failures.
ApiReply handle_get_rfq_packets_recipients_thread(SharedCore& shared, RouteRequest& request);
// POST /rfq-packets/{id}/recipients/{rid}/thread — tech pack edit guard — 400 invalid id, body,
// missing body text; 403 actor; 404 RFQ recipient, not_dispatched; 503 no service connection;
// the service's failures.
ApiReply handle_post_rfq_packets_recipients_thread(SharedCore& shared, RouteRequest& request);

}  // namespace loomaris::dispatch
