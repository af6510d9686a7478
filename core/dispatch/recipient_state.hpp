// Dispatch's answers about one recipient and one packet, for the areas below
// it that show or guard them (the packet view and edit in rfq, the production
// order's service link); the router layer wires them into those areas' hooks.
#pragma once

#include <cstdint>

#include "db/sqlite.hpp"
#include "rfq/dispatch_state.hpp"

namespace loomaris::dispatch {

// The recipient's latest outbox row and its job sync row, each none when absent.
rfq::RecipientDispatch recipient_dispatch_state(db::Connection& db, int64_t recipient_id);

// Whether one of the packet's recipients has an outbox row 'queued' or 'sending'.
bool packet_dispatch_under_way(db::Connection& db, int64_t packet_id);

// Whether the recipient has a job sync row: its job lives on the maker's service.
bool recipient_has_service_job(db::Connection& db, int64_t recipient_id);

}  // namespace loomaris::dispatch
