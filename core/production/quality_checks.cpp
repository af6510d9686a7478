/*
 * Records a quality check on an order and lets a final check decide what happens next. The handler
 * reads the words from the body and passes them on; the recording function tests them, stores the
 * check, adds a vendor event for a failed final check and moves an order that was waiting in
 * qc_pending. The handler then builds the order's detail view and adds the outcome to it, within
 * the same outer transaction.
 */
#include "production/quality_checks.hpp"

#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "db/record_table.hpp"
#include "json/stored_json.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "production/order_status.hpp"
#include "production/order_views.hpp"
#include "production/records.hpp"

namespace loomaris::production {

namespace {
using S = ProductionOrderStatus;
}  // namespace

Json vendor_qc_outcome_to_json(const vendors::QcRecorded& outcome) {
  return Json{{"blacklisted_now", outcome.blacklisted_now},
              {"event_id", outcome.event_id},
              {"fail_count", outcome.fail_count}};
}

QcResult record_production_qc(db::Connection& db, int64_t order_id, const QcInput& input,
                              std::optional<int64_t> actor_id) {
  // The order is looked up before the actor's rights, so an unknown id is not found whoever asks.
  auto order = load_production_order(db, order_id);
  if (!order) throw CoreError::not_found("production order", order_id);
  const people::User checker = people::check_production_qc(db, actor_id);
  refuse_settled_order(order->order_no, order->status, "QC is closed on it");
  if (input.stage != "inline" && input.stage != "final") {
    throw CoreError::validation("QC stage must be \"inline\" or \"final\"");
  }
  if (input.result != "pass" && input.result != "fail") {
    throw CoreError::validation("QC result must be \"pass\" or \"fail\"");
  }

  QcResult out;
  // The handler already holds a transaction here, so this one has to work nested. It keeps the
  // writes together for callers that have none.
  db::Transaction tx(db);
  out.check_id = db::insert_row<NewQcCheckTable>(
      db, NewQcCheck{order->id, input.checkpoint_key, input.stage, input.result, input.aql_level,
                     input.note, checker.id});
  if (input.stage == "final") {
    const bool failed = input.result == "fail";
    // The vendor event depends on the stage and result alone: a failed final check counts against
    // the vendor even when the order is not in qc_pending and so does not move.
    if (failed) {
      out.vendor_qc = vendors::record_vendor_qc_event(
          db, vendors::QcEventInput{order->vendor_id, order->style_id, vendors::QcResult::Fail,
                                    input.aql_level, input.note});
    }
    // Only an order waiting for its final check moves; the move table is not asked.
    if (order->status == S::qc_pending) {
      set_production_order_status(db, order->id, failed ? S::qc_failed : S::ready);
    }
  }
  tx.commit();
  // The loaded order still holds the status from before the check, so it is read again.
  out.order_status = reload_production_order(db, order->id).status;
  return out;
}

ApiReply handle_post_production_orders_qc(CoreState& core, std::string_view id_segment,
                                          const std::optional<Json>& body) {
  const int64_t id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "production");
  QcInput input;
  input.stage = require_text_field(obj, "stage");
  input.result = require_text_field(obj, "result");
  input.checkpoint_key = json::get_string(obj, "checkpoint_key");
  input.aql_level = json::get_string(obj, "aql_level");
  input.note = json::get_string(obj, "note");
  return db::in_one_transaction(core.db, [&] {
    const QcResult result = record_production_qc(core.db, id, input, actor_id_of(body));
    ApiReply reply = respond_with_production_order(core, id, 200);
    // The outcome is added to the detail view's own body, and vendor_qc is null unless a final
    // check failed.
    reply.body["qc_outcome"] =
        Json{{"check_id", result.check_id},
             {"order_status", result.order_status},
             {"vendor_qc",
              result.vendor_qc ? vendor_qc_outcome_to_json(*result.vendor_qc) : Json(nullptr)}};
    return reply;
  });
}

}  // namespace loomaris::production
