#include "dispatch/packet_send.hpp"

#include <algorithm>

#include "base/request_readers.hpp"
#include "dispatch/outbox_sender.hpp"
#include "dispatch/queueing.hpp"
#include "people/guards.hpp"
#include "rfq/local_handoff.hpp"
#include "rfq/packet_view.hpp"
#include "rfq/records.hpp"
#include "vendors/vendors.hpp"

namespace loomaris::dispatch {

namespace {

// The ids in their first order, each once: a repeated id would be handed
// off twice, with two events and a revision that counts it twice.
std::vector<int64_t> distinct_ids(const std::vector<int64_t>& ids) {
  std::vector<int64_t> out;
  for (int64_t id : ids) {
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  }
  return out;
}

}  // namespace

SendOutcome send_rfq_packet_checked(CoreState& core, std::string_view id_segment,
                                    const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  people::User actor = people::check_rfq_send(core.db, body);
  std::vector<int64_t> ids;
  if (auto it = body->find("recipient_ids"); it != body->end()) {
    ids = distinct_ids(collect_json_ids(*it));
  }
  if (ids.empty()) throw validation_refusal("choose at least one recipient to send to");
  auto packet = rfq::load_rfq_packet(core.db, id);
  if (!packet) throw CoreError::not_found("RFQ packet", id);

  std::vector<int64_t> dispatch_ids, local_ids;
  for (int64_t rid : ids) {
    auto recipient = rfq::load_rfq_recipient(core.db, rid);
    if (!recipient || recipient->rfq_packet_id != id) {
      throw CoreError::not_found("RFQ recipient", rid);
    }
    auto vendor = vendors::load_vendor(core.db, recipient->vendor_id);
    if (!vendor) throw CoreError::not_found("vendor", recipient->vendor_id);
    if (is_service_vendor(*vendor)) {
      check_dispatch_vendor(*packet, *recipient, *vendor);
      dispatch_ids.push_back(rid);
    } else {
      local_ids.push_back(rid);
    }
  }
  // The reply is the packet view: a pack it cannot show refuses before any write.
  rfq::require_viewable_packet(core.db, *packet);

  if (!local_ids.empty()) rfq::send_rfq_packet_local(core.db, id, local_ids, actor.id);
  for (int64_t rid : dispatch_ids) queue_recipient_dispatch(core.db, id, rid, actor.id);
  return SendOutcome{id, !dispatch_ids.empty()};
}

ApiReply handle_post_rfq_packets_send(SharedCore& shared, RouteRequest& request) {
  std::optional<Json> body = request.take_body();
  SendOutcome outcome = shared.with_write_transaction(
      [&](CoreState& core) { return send_rfq_packet_checked(core, request.seg(1), body); });

  Json summary(nullptr);
  // The sender runs with the lock let go and covers every pending row, this
  // packet's among them.
  if (outcome.dispatched) summary = run_dispatch_outbox(shared);

  return shared.with_lock([&](CoreState& core) {
    auto view = rfq::build_rfq_packet_view(core.db, outcome.packet_id);
    if (!view) throw CoreError::not_found("RFQ packet", outcome.packet_id);
    (*view)["dispatch"] = std::move(summary);
    return ok_reply(std::move(*view));
  });
}

}  // namespace loomaris::dispatch
