/*
 * Records a hand-off in two passes: the first matches the requested ids against the packet's
 * recipients and collects copies of them, the second marks each as sent and logs an event for it.
 * The packet's status is then rolled up and a single revision entry lists the ids together. No
 * transaction is opened here, so a caller that needs a failure in the second pass undone must hold
 * one around the call.
 */
#include "rfq/local_handoff.hpp"

#include <algorithm>

#include "lab/packs.hpp"
#include "lab/revisions.hpp"
#include "rfq/events.hpp"
#include "rfq/recipients.hpp"
#include "rfq/records.hpp"
#include "text/number_text.hpp"
#include "vendors/vendors.hpp"

namespace loomaris::rfq {

namespace {

// Names the statuses that are let through, so a status added later is refused until it is listed
// here.
bool may_hand_off(std::string_view status) {
  return status == kRecipientDraft || status == kRecipientQueued || status == kRecipientExported;
}

}  // namespace

void send_rfq_packet_local(db::Connection& db, int64_t packet_id,
                           const std::vector<int64_t>& recipient_ids, int64_t actor_id) {
  auto packet = load_rfq_packet(db, packet_id);
  if (!packet) throw CoreError::not_found("RFQ packet", packet_id);
  if (!packet->pdf_asset_id) {
    throw validation_refusal(
        "Export the packet PDF first — in this stage, sending hands off that exported file. " +
        packet->packet_no + " has no exported PDF yet.");
  }
  // Read once for the whole request: the checks below compare against this list and not against
  // fresh rows, which is why the ids have to be distinct.
  auto recipients = list_rfq_recipients(db, packet_id);
  std::vector<RfqRecipient> chosen;
  for (int64_t id : recipient_ids) {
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
  // Loaded ahead of the writes although only its label is used, in the revision entry at the end;
  // a missing version then stops the hand-off before a recipient is marked.
  auto version = lab::load_tech_pack_version(db, packet->version_id);
  if (!version) throw CoreError::not_found("tech pack version", packet->version_id);

  Json handed = Json::array();
  for (const auto& r : chosen) {
    // A vendor row gone missing is no refusal here: the fee is then unknown.
    std::optional<int64_t> fee;
    if (auto vendor = vendors::load_vendor(db, r.vendor_id)) fee = vendor->sample_cost;
    // The fee and currency are copied onto the recipient's row, so a later change to the vendor's
    // sample cost does not alter what this hand-off recorded. An error left from earlier is
    // cleared.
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
  // Has to follow the loop, since it counts the recipients from the database: handing off two of
  // three unsent ones gives 'partially sent', and the third later gives 'sent'.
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

}  // namespace loomaris::rfq
