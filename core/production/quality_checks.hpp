// Quality checks of a production order: inline checks as the goods are made
// and the final check that moves an order waiting in qc_pending — a pass to
// ready (no staff move can), a fail to qc_failed with a failed quality event
// against the vendor, whose second fail blacklists it. The check, the vendor
// event and the move are written in one transaction, so a refused or failed
// step leaves none of them and a retry counts one failure once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "vendors/quality_events.hpp"

namespace loomaris::production {

// A check as the request gives it; the words are tested by record_production_qc.
struct QcInput {
  std::string stage;
  std::string result;
  std::optional<std::string> checkpoint_key;
  std::optional<std::string> aql_level;
  std::optional<std::string> note;
};

struct QcResult {
  int64_t check_id = 0;
  std::string order_status;  // after the check
  // The vendor's event of a failed final check.
  std::optional<vendors::QcRecorded> vendor_qc;
};

// {blacklisted_now, event_id, fail_count}
Json vendor_qc_outcome_to_json(const vendors::QcRecorded& outcome);

// Records the check. Not found for the order, the actor and the vendor;
// validation without an actor and for a stage or result outside the words;
// forbidden for an actor without production edit rights (a disabled one
// included); invalid transition for a completed or cancelled order.
QcResult record_production_qc(db::Connection& db, int64_t order_id, const QcInput& input,
                              std::optional<int64_t> actor_id);

// POST /production/orders/{id}/qc — production module; an actor with
// production edit rights — 400 id, body, stage, result, actor; 403; 404
// order, user, vendor; 409 status; 200 with the detail view and `qc_outcome`.
ApiReply handle_post_production_orders_qc(CoreState& core, std::string_view id_segment,
                                          const std::optional<Json>& body);

}  // namespace loomaris::production
