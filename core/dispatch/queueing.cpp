/*
 * Turns a chosen recipient into one dispatch_outbox row, found again by its client reference.
 * queue_recipient_dispatch loads the packet, recipient and vendor, lets check_dispatch_vendor
 * refuse, then inserts the row, leaves it, refuses or resets it according to its state. Insert and
 * reset both store a payload built afresh by queue_rfq_dispatch and end in mark_recipient_queued,
 * so row, recipient, event and packet roll-up change together. No transaction is opened here: the
 * caller has to hold one, as the packet send does, for these writes to stand or fall as one.
 */
#include "dispatch/queueing.hpp"

#include "dispatch/outbox.hpp"
#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"
#include "lab/packs.hpp"
#include "rfq/events.hpp"
#include "seasons/styles.hpp"
#include "text/number_text.hpp"

namespace loomaris::dispatch {

namespace {

// The name of the first snapshot colourway whose integral id equals the row's
// (no id matching no colourway); empty when none matches or it has no name.
std::string payload_colourway_name(const Json& snapshot, std::optional<int64_t> colourway_id) {
  if (!snapshot.is_object()) return "";
  auto it = snapshot.find("colourways");
  if (it == snapshot.end() || !it->is_array()) return "";
  for (const auto& element : *it) {
    // The first match ends the search even when it is nameless: for a row with id 7 and snapshot
    // ids 3, 7, 7 the second element decides, and the third is never read.
    if (json::get_i64(element, "id") != colourway_id) continue;
    return json::get_string(element, "name").value_or("");
  }
  return "";
}

}  // namespace

bool is_service_vendor(const vendors::Vendor& vendor) {
  return vendor.source == "service" && vendor.service_id.has_value();
}

void check_dispatch_vendor(const rfq::RfqPacket& packet, const rfq::RfqRecipient& recipient,
                           const vendors::Vendor& vendor) {
  if (!is_service_vendor(vendor)) {
    throw validation_refusal(vendor.name +
                             " is a local vendor — record the handoff of the exported packet "
                             "instead of dispatching");
  }
  if (vendor.blacklisted) {
    throw validation_refusal(vendor.name + " is blacklisted and cannot receive an RFQ");
  }
  if (vendor.stage != "approved") {
    throw validation_refusal(vendor.name +
                             " is no longer listed as an approved vendor on the service, so this "
                             "send is blocked");
  }
  if (!packet.pdf_asset_id) {
    throw validation_refusal("Export the packet PDF first — dispatch sends that exported file. " +
                             packet.packet_no + " has no exported PDF yet.");
  }
  // Queued has to pass: a repeated send of a waiting recipient then ends quietly at the
  // pending-row return in queue_recipient_dispatch instead of being refused.
  const auto& s = recipient.status;
  if (s != rfq::kRecipientDraft && s != rfq::kRecipientQueued && s != rfq::kRecipientFailed &&
      s != rfq::kRecipientExported) {
    throw validation_refusal(recipient.vendor_name_snapshot + " is already \"" + s +
                             "\" — this recipient has been sent to and cannot be dispatched again");
  }
}

// Built from the packet number and recipient id alone, so every send of a recipient gives the same
// key: "P-12" and 34 give "P-12-34". With another format, rows already stored would not be found
// and a second one would be inserted.
std::string format_dispatch_client_ref(std::string_view packet_no, int64_t recipient_id) {
  return std::string(packet_no) + "-" + text::int_to_text(recipient_id);
}

std::string json_value_to_string(const Json& value) {
  return json::to_compact(value);
}

Json queue_rfq_dispatch(db::Connection& db, const rfq::RfqPacket& packet, int64_t recipient_id,
                        const vendors::Vendor& vendor) {
  using rfq::or_null;
  auto style = seasons::get_style(db, packet.style_id);
  auto version = lab::load_tech_pack_version(db, packet.version_id);
  db::Statement hash_row = db.prepare("SELECT snapshot_hash FROM tech_pack_versions WHERE id = ?1");
  hash_row.bind(1, packet.version_id);
  // A missing style only leaves nulls in the payload, but a missing version row stops the build
  // here. A row whose hash is NULL passes and is sent as null.
  if (!hash_row.step()) db::Connection::throw_no_row();
  Json pack_snapshot_hash = or_null(hash_row.get_opt_text(0));
  auto snapshot_text = db.query_opt_text(
      "SELECT snapshot_json FROM tech_pack_versions WHERE id = ?1", packet.version_id);
  // Without a stored snapshot this is null, and each quantity still goes out, with an empty
  // colourway name.
  Json snapshot = snapshot_text ? json::parse_text(*snapshot_text) : Json(nullptr);
  Json quantities = Json::array();
  for (const auto& q : rfq::list_rfq_quantities(db, packet.id)) {
    quantities.push_back(Json{{"colourway", payload_colourway_name(snapshot, q.colourway_id)},
                              {"quantity", q.quantity},
                              {"size_label", q.size_label}});
  }
  db::Statement sha_row = db.prepare("SELECT sha256 FROM assets WHERE id = ?1");
  sha_row.bind(1, *packet.pdf_asset_id);
  if (!sha_row.step()) db::Connection::throw_no_row();
  // The digest is taken at queueing time and kept in the payload, which lets the sender tell
  // whether the PDF is still the file that was queued.
  Json pack_sha256 = or_null(sha_row.get_opt_text(0));

  std::string client_ref = format_dispatch_client_ref(packet.packet_no, recipient_id);
  Json fee = or_null(vendor.sample_cost);
  Json details{
      {"currency", or_null(packet.currency)},
      {"fee_minor", fee},
      {"has_pack_file", true},
      {"pack_snapshot_hash", pack_snapshot_hash},
      {"packet_no", packet.packet_no},
      {"packet_type", packet.packet_type},
      {"quantities", std::move(quantities)},
      {"quantity_total", or_null(packet.quantity_total)},
      {"response_due_date", or_null(packet.response_due_date)},
      {"style_code", style ? Json(style->code) : Json(nullptr)},
      {"style_name", style ? Json(style->name) : Json(nullptr)},
      {"terms", or_null(packet.terms)},
      {"version_label", version ? Json(version->version_label) : Json(nullptr)},
  };
  // A "sample_and_bulk" packet goes out as kind "bulk", since only "sample" maps to "sample"
  // below; this flag is what sets it apart from a plain bulk job, where the key is absent.
  if (packet.packet_type == "sample_and_bulk") details["sample_first"] = true;
  Json job{{"client_ref", client_ref},
           {"details", std::move(details)},
           {"kind", packet.packet_type == "sample" ? "sample" : "bulk"},
           {"ref", packet.packet_no},
           {"vendor_id", *vendor.service_id}};
  return Json{{"fee_minor", fee},
              {"job", std::move(job)},
              {"pack_asset_id", *packet.pdf_asset_id},
              {"pack_sha256", pack_sha256}};
}

void mark_recipient_queued(db::Connection& db, const rfq::RfqPacket& packet,
                           const rfq::RfqRecipient& recipient, std::optional<int64_t> actor_id,
                           bool retry) {
  db.execute(
      "UPDATE rfq_recipients SET status = 'queued', error = NULL, updated_at = datetime('now') "
      "WHERE id = ?1",
      recipient.id);
  // The recipient passed in was loaded before the update and still carries its old status, so the
  // event is given the queued status explicitly.
  rfq::insert_rfq_dispatch_event(
      db, packet.id, recipient.id, "dispatch_queued", rfq::kRecipientQueued,
      Json{{"client_ref", format_dispatch_client_ref(packet.packet_no, recipient.id)},
           {"retry", retry},
           {"vendor_name", recipient.vendor_name_snapshot}},
      actor_id);
  // Comes after the recipient update because it gets only the packet id and can see the new status
  // nowhere but in the database.
  rfq::update_rfq_packet_status(db, packet.id);
}

void queue_recipient_dispatch(db::Connection& db, int64_t packet_id, int64_t recipient_id,
                              std::optional<int64_t> actor_id) {
  // Everything is read again and checked again, so the checks see what the local hand-offs and
  // earlier recipients of the same send have already written.
  auto packet = rfq::load_rfq_packet(db, packet_id);
  if (!packet) throw CoreError::not_found("RFQ packet", packet_id);
  auto recipient = rfq::load_rfq_recipient(db, recipient_id);
  if (!recipient) throw CoreError::not_found("RFQ recipient", recipient_id);
  if (recipient->rfq_packet_id != packet_id) {
    throw validation_refusal("that recipient does not belong to this packet");
  }
  auto vendor = vendors::load_vendor(db, recipient->vendor_id);
  if (!vendor) throw CoreError::not_found("vendor", recipient->vendor_id);
  check_dispatch_vendor(*packet, *recipient, *vendor);
  std::string client_ref = format_dispatch_client_ref(packet->packet_no, recipient_id);
  auto existing = find_outbox_by_client_ref(db, client_ref);
  if (!existing) {
    std::string payload =
        json_value_to_string(queue_rfq_dispatch(db, *packet, recipient_id, *vendor));
    // State and attempts are left to the table's defaults. The vendor column stays NULL; the
    // vendor's service id travels inside the payload.
    db.execute(
        "INSERT INTO dispatch_outbox (rfq_recipient_id, vendor_id, kind, client_ref, "
        "payload_json) VALUES (?1, NULL, 'job_create', ?2, ?3)",
        recipient_id, client_ref, payload);
    mark_recipient_queued(db, *packet, *recipient, actor_id, false);
    return;
  }
  // A pending row keeps its payload and attempt count, and no second event is written.
  if (is_pending_outbox_state(existing->state)) return;
  if (existing->state == kOutboxConfirmed) {
    throw validation_refusal(packet->packet_no + " has already been dispatched to " +
                             recipient->vendor_name_snapshot);
  }
  // The payload is rebuilt, not reused, so a PDF exported or a quantity changed since the last try
  // is what gets sent.
  std::string payload =
      json_value_to_string(queue_rfq_dispatch(db, *packet, recipient_id, *vendor));
  // Resetting attempts to 0 gives a row that failed on its fifth attempt five new ones, with no
  // back-off before the first. The client reference stays as it was, so the service is offered the
  // same key again.
  db.execute(
      "UPDATE dispatch_outbox SET payload_json = ?1, state = 'queued', attempts = 0, last_error = "
      "NULL, updated_at = datetime('now') WHERE id = ?2",
      payload, existing->id);
  mark_recipient_queued(db, *packet, *recipient, actor_id, true);
}

}  // namespace loomaris::dispatch
