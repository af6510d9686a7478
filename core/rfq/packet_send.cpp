/*
 * Records a send to chosen recipients of a packet and answers with the packet view. One request
 * runs in three steps: under the core lock, send_rfq_packet_checked checks the request, records
 * local handoffs and queues the service vendors' recipients; with the lock released, the outbox is
 * run if something was queued; under the lock again, the view is built and the run's summary
 * added. Other requests can change the packet between the two locked steps, so the last one loads
 * it afresh by id.
 */
#include "rfq/packet_send.hpp"

#include <algorithm>

#include "base/request_readers.hpp"
#include "dispatch/outbox_sender.hpp"
#include "dispatch/queueing.hpp"
#include "lab/packs.hpp"
#include "lab/revisions.hpp"
#include "people/guards.hpp"
#include "rfq/events.hpp"
#include "rfq/packet_view.hpp"
#include "rfq/recipients.hpp"
#include "rfq/records.hpp"
#include "text/number_text.hpp"
#include "vendors/vendors.hpp"

namespace loomaris::rfq {

namespace {

// The ids in their first order, each once: a repeated id would be handed
// off twice, with two events and a revision that counts it twice.
std::vector<int64_t> distinct_ids(const std::vector<int64_t>& ids) {
  // Keeps the request's order: 7, 3, 7 gives 7, 3.
  std::vector<int64_t> out;
  for (int64_t id : ids) {
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  }
  return out;
}

// A status outside these three makes send_rfq_packet_local refuse the whole call, not just skip
// that recipient.
bool may_hand_off(std::string_view status) {
  return status == kRecipientDraft || status == kRecipientQueued || status == kRecipientExported;
}

}  // namespace

// Works in two passes: each id is found and its status checked, and the version loaded, before the
// first row is written, so one bad id leaves all the recipients as they were. The ids must be
// distinct, because statuses are read once up front and a repeated id would pass the check again.
void send_rfq_packet_local(db::Connection& db, int64_t packet_id,
                           const std::vector<int64_t>& recipient_ids, int64_t actor_id) {
  auto packet = load_rfq_packet(db, packet_id);
  if (!packet) throw CoreError::not_found("RFQ packet", packet_id);
  if (!packet->pdf_asset_id) {
    throw validation_refusal(
        "Export the packet PDF first — in this stage, sending hands off that exported file. " +
        packet->packet_no + " has no exported PDF yet.");
  }
  auto recipients = list_rfq_recipients(db, packet_id);
  std::vector<RfqRecipient> chosen;
  for (int64_t id : recipient_ids) {
    // Searching only the packet's own recipients makes an id from another packet "not found".
    auto it = std::find_if(recipients.begin(), recipients.end(),
                           [&](const RfqRecipient& r) { return r.id == id; });
    if (it == recipients.end()) throw CoreError::not_found("RFQ recipient", id);
    if (!may_hand_off(it->status)) {
      throw validation_refusal(it->vendor_name_snapshot + " is already \"" + it->status +
                               "\" — a send can only be recorded for a recipient who has not "
                               "been sent to yet");
    }
    chosen.push_back(*it);
  }
  auto version = lab::load_tech_pack_version(db, packet->version_id);
  if (!version) throw CoreError::not_found("tech pack version", packet->version_id);

  Json handed = Json::array();
  for (const auto& r : chosen) {
    // A vendor row gone missing is no refusal here: the fee is then unknown.
    std::optional<int64_t> fee;
    if (auto vendor = vendors::load_vendor(db, r.vendor_id)) fee = vendor->sample_cost;
    db.execute(
        "UPDATE rfq_recipients SET status = 'sent', sent_at = datetime('now'), fee_minor = ?1, "
        "currency = ?2, error = NULL, updated_at = datetime('now') WHERE id = ?3",
        fee, packet->currency, r.id);
    insert_rfq_dispatch_event(db, packet_id, r.id, "sent", kRecipientSent,
                              Json{{"vendor_name", r.vendor_name_snapshot},
                                   {"fee_minor", or_null(fee)},
                                   {"currency", or_null(packet->currency)},
                                   {"mode", "local_handoff"}},
                              actor_id);
    handed.push_back(r.id);
  }
  // Runs once, after the loop, when the new statuses of all chosen recipients are stored.
  update_rfq_packet_status(db, packet_id);
  lab::insert_tech_pack_revision(
      db, packet->tech_pack_id, version->version_label, lab::RevisionEvent::RfqSent,
      "RFQ " + packet->packet_no + " recorded as sent to " + text::uint_to_text(chosen.size()) +
          " recipient(s) — local handoff of the exported packet",
      packet->version_id,
      Json{{"packet_id", packet_id},
           {"packet_no", packet->packet_no},
           {"recipient_ids", std::move(handed)},
           {"actor_id", actor_id}});
}

SendOutcome send_rfq_packet_checked(CoreState& core, std::string_view id_segment,
                                    const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  people::User actor = people::check_rfq_send(core.db, body);
  std::vector<int64_t> ids;
  // An absent recipient_ids leaves the list empty and gets the same refusal as an empty one.
  if (auto it = body->find("recipient_ids"); it != body->end()) {
    ids = distinct_ids(collect_json_ids(*it));
  }
  if (ids.empty()) throw validation_refusal("choose at least one recipient to send to");
  auto packet = load_rfq_packet(core.db, id);
  if (!packet) throw CoreError::not_found("RFQ packet", id);

  std::vector<int64_t> dispatch_ids, local_ids;
  for (int64_t rid : ids) {
    auto recipient = load_rfq_recipient(core.db, rid);
    // A recipient of another packet is reported like an unknown one, so the path id and the body's
    // ids must agree.
    if (!recipient || recipient->rfq_packet_id != id) {
      throw CoreError::not_found("RFQ recipient", rid);
    }
    auto vendor = vendors::load_vendor(core.db, recipient->vendor_id);
    if (!vendor) throw CoreError::not_found("vendor", recipient->vendor_id);
    // The vendor's current record decides the route for each recipient, so one request can mix
    // both. The ids are only sorted here; recording and queueing wait until the loop has passed
    // them all.
    if (dispatch::is_service_vendor(*vendor)) {
      dispatch::check_dispatch_vendor(*packet, *recipient, *vendor);
      dispatch_ids.push_back(rid);
    } else {
      local_ids.push_back(rid);
    }
  }
  // The reply is the packet view: a pack it cannot show refuses before any write.
  require_viewable_packet(core.db, *packet);

  // Local handoffs go first, so their refusals, such as a missing exported PDF, come before
  // anything is queued.
  if (!local_ids.empty()) send_rfq_packet_local(core.db, id, local_ids, actor.id);
  for (int64_t rid : dispatch_ids) dispatch::queue_recipient_dispatch(core.db, id, rid, actor.id);
  return SendOutcome{id, !dispatch_ids.empty()};
}

ApiReply handle_post_rfq_packets_send(SharedCore& shared, RouteRequest& request) {
  std::optional<Json> body = request.take_body();
  SendOutcome outcome = shared.with_lock(
      [&](CoreState& core) { return send_rfq_packet_checked(core, request.seg(1), body); });

  // Stays null when nothing was queued, and the reply then carries a null "dispatch".
  Json summary(nullptr);
  // The sender runs with the lock let go and covers every pending row, this
  // packet's among them.
  if (outcome.dispatched) summary = dispatch::run_dispatch_outbox(shared);

  return shared.with_lock([&](CoreState& core) {
    auto view = build_rfq_packet_view(core.db, outcome.packet_id);
    if (!view) throw CoreError::not_found("RFQ packet", outcome.packet_id);
    (*view)["dispatch"] = std::move(summary);
    return ok_reply(std::move(*view));
  });
}

}  // namespace loomaris::rfq
