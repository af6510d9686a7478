/*
 * Adds vendors to a packet and sets a recipient's status by hand, each ending with a dispatch
 * event and a fresh packet view. Both handlers read the path id, check the right to edit and then
 * the body before they load any record. Adding copies the vendor's kind and name into the
 * recipient row, and the status edit takes the name from that copy. A status edit passes through a
 * fixed list of words and a test for an earlier send, then has the packet's own status brought up
 * to date.
 */
#include "rfq/recipients.hpp"

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "people/guards.hpp"
#include "rfq/events.hpp"
#include "rfq/packet_edit.hpp"
#include "rfq/packet_view.hpp"
#include "rfq/records.hpp"
#include "vendors/vendors.hpp"

namespace loomaris::rfq {

namespace {

// The words a status may be set to by hand, in the order the refusal names them.
constexpr std::string_view kManualStatuses[] = {
    kRecipientQueued,   kRecipientExported,     kRecipientFailed,    kRecipientAccepted,
    kRecipientDeclined, kRecipientInProduction, kRecipientCompleted,
};

// The comparison is exact, so "Accepted" is refused. Of the recipient words, 'draft' and 'sent'
// are not in the list.
bool is_manual_status(std::string_view status) {
  for (auto word : kManualStatuses) {
    if (word == status) return true;
  }
  return false;
}

// Built from the same array the check uses, so the refusal names exactly the words that would
// pass.
std::string manual_status_list() {
  std::string out;
  for (auto word : kManualStatuses) {
    if (!out.empty()) out += ", ";
    out += word;
  }
  return out;
}

// The vendor's answers: they stamp responded_at.
bool is_answer(std::string_view status) {
  // 'in production' is not an answer, so a move there from 'accepted' keeps the responded_at
  // already stored.
  return status == kRecipientAccepted || status == kRecipientDeclined ||
         status == kRecipientCompleted;
}

}  // namespace

ApiReply handle_post_rfq_packets_recipients(CoreState& core, std::string_view id_segment,
                                            const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  auto actor = people::check_tech_pack_edit(core.db, body);
  const Json& object = require_body_object(body);
  std::vector<int64_t> vendor_ids;
  // A body without the key leaves the list empty. That is refused only after the packet has been
  // found and is editable, so an unknown packet id is reported first.
  if (auto it = object.find("vendor_ids"); it != object.end()) vendor_ids = collect_json_ids(*it);
  auto packet = load_rfq_packet(core.db, id);
  if (!packet) throw CoreError::not_found("RFQ packet", id);
  check_rfq_packet_editable(core.db, *packet);
  if (vendor_ids.empty()) throw validation_refusal("choose at least one recipient vendor");
  require_viewable_packet(core.db, *packet);

  // Vendor by vendor: what was added before a refusal stays.
  Json added = Json::array();
  for (int64_t vendor_id : vendor_ids) {
    auto vendor = vendors::load_vendor(core.db, vendor_id);
    if (!vendor) throw CoreError::not_found("vendor", vendor_id);
    if (vendor->blacklisted) {
      throw validation_refusal(vendor->name + " is blacklisted and cannot receive an RFQ");
    }
    // The count runs inside the loop and so sees rows inserted on earlier turns; an id that came
    // up twice would be refused the second time.
    if (core.db.query_int64(
            "SELECT count(*) FROM rfq_recipients WHERE rfq_packet_id = ?1 AND vendor_id = ?2", id,
            vendor_id) > 0) {
      throw validation_refusal(vendor->name + " is already a recipient of " + packet->packet_no);
    }
    // Kind and name are copied so that a later change to the vendor leaves this row as it was.
    // Columns not named here take the table's defaults.
    core.db.execute(
        "INSERT INTO rfq_recipients (rfq_packet_id, vendor_id, vendor_kind_snapshot, "
        "vendor_name_snapshot) VALUES (?1, ?2, ?3, ?4)",
        id, vendor_id, vendor->kind, vendor->name);
    added.push_back(core.db.last_insert_rowid());
  }
  // One event covers the packet as a whole, so it names no single recipient and lists the new row
  // ids in the order they were added.
  insert_rfq_dispatch_event(core.db, id, std::nullopt, "recipients_added", packet->status,
                            Json{{"recipient_ids", std::move(added)}},
                            actor ? std::optional<int64_t>(actor->id) : std::nullopt);
  return reply_with_packet_view(core.db, id, 200);
}

ApiReply handle_post_rfq_recipients_status(CoreState& core, std::string_view id_segment,
                                           const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  auto actor = people::check_tech_pack_edit(core.db, body);
  const Json& object = require_body_object(body);
  std::string status = require_text_field(object, "status");
  auto note = json::get_string(object, "note");
  auto recipient = load_rfq_recipient(core.db, id);
  if (!recipient) throw CoreError::not_found("RFQ recipient", id);
  // Tested ahead of the list so that 'sent' gets a refusal pointing to the Send action instead of
  // the general one.
  if (status == kRecipientSent) {
    throw validation_refusal(
        "use the packet's Send action to record a send — a status edit cannot claim one");
  }
  if (!is_manual_status(status)) {
    throw validation_refusal("recipient status must be one of: " + manual_status_list());
  }
  // These count as sent for the packet's roll-up: without a send they would
  // mark the packet sent and lock its editing while no vendor has it.
  if (is_sent_like(status) && !recipient->sent_at) {
    // Without a sent_at, 'accepted' stops here, while 'declined' or 'queued' goes on because
    // is_sent_like does not count them.
    throw CoreError::invalid_transition(recipient->vendor_name_snapshot +
                                        " has not been sent the packet yet — record the send "
                                        "before setting \"" +
                                        status + "\"");
  }
  auto packet = load_rfq_packet(core.db, recipient->rfq_packet_id);
  if (!packet) throw CoreError::not_found("RFQ packet", recipient->rfq_packet_id);
  require_viewable_packet(core.db, *packet);

  // The note reaches the error column only for 'failed', where a missing note clears the old text;
  // other statuses leave the error alone. Each answer stamps responded_at anew, so 'completed'
  // after 'accepted' moves it forward.
  core.db.execute(
      "UPDATE rfq_recipients SET status = ?1, error = CASE WHEN ?1 = 'failed' THEN ?2 ELSE error "
      "END, responded_at = CASE WHEN ?3 THEN datetime('now') ELSE responded_at END, updated_at = "
      "datetime('now') WHERE id = ?4",
      status, note, is_answer(status), id);
  insert_rfq_dispatch_event(
      core.db, packet->id, id, "recipient_status", status,
      Json{{"vendor_name", recipient->vendor_name_snapshot}, {"note", or_null(note)}},
      actor ? std::optional<int64_t>(actor->id) : std::nullopt);
  // Has to follow the UPDATE to work from the new status, and to precede the view so that the
  // reply shows the resulting packet status.
  update_rfq_packet_status(core.db, packet->id);
  return reply_with_packet_view(core.db, packet->id, 200);
}

}  // namespace loomaris::rfq
