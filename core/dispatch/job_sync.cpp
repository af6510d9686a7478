#include "dispatch/job_sync.hpp"

#include "dispatch/outbox.hpp"
#include "production/order_status.hpp"
#include "rfq/events.hpp"
#include "rfq/records.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::dispatch {

namespace {

struct StatusRow {
  std::string_view service;
  MappedServiceStatus mapped;
};

constexpr StatusRow kStatusTable[] = {
    {"Sent", {rfq::kRecipientSent, std::nullopt, false}},
    {"Requested", {rfq::kRecipientSent, std::nullopt, false}},
    {"Accepted", {rfq::kRecipientAccepted, std::nullopt, true}},
    {"Declined", {rfq::kRecipientDeclined, std::nullopt, true}},
    {"Completed", {rfq::kRecipientCompleted, std::nullopt, true}},
    {"Cancelled", {rfq::kRecipientFailed, "cancelled on the service", false}},
    {"In progress", {rfq::kRecipientInProduction, std::nullopt, true}},
    {"In production", {rfq::kRecipientInProduction, std::nullopt, true}},
};

// Returns whether the recipient's status changed.
bool apply_status(db::Connection& db, const rfq::RfqRecipient& recipient,
                  const JobSyncInput& input) {
  std::optional<MappedServiceStatus> mapped = map_service_status(input.status);
  if (!mapped || mapped->recipient_status == recipient.status) return false;
  db.execute(
      "UPDATE rfq_recipients SET status = ?1, error = CASE WHEN ?2 IS NOT NULL THEN ?2 "
      "WHEN ?1 = 'sent' THEN NULL ELSE error END, responded_at = CASE WHEN ?3 AND responded_at "
      "IS NULL THEN datetime('now') ELSE responded_at END, updated_at = datetime('now') "
      "WHERE id = ?4",
      mapped->recipient_status, mapped->error, mapped->is_response, recipient.id);
  rfq::insert_rfq_dispatch_event(db, recipient.rfq_packet_id, recipient.id, "status_synced",
                                 mapped->recipient_status,
                                 Json{{"vendor_name", recipient.vendor_name_snapshot},
                                      {"service_status", input.status},
                                      {"service_job_id", input.service_job_id}},
                                 std::nullopt);
  rfq::update_rfq_packet_status(db, recipient.rfq_packet_id);
  production::mirror_service_status_to_orders(db, recipient.id, mapped->recipient_status);
  return true;
}

// "[service job 12] MOQ 300 — note".
std::string quote_note(const JobSyncInput& input, const service::ServiceQuote& quote) {
  std::string note = "[service job " + input.service_job_id + "]";
  if (quote.moq) note += " MOQ " + text::int_to_text(*quote.moq);
  if (quote.note && !text::is_blank(*quote.note)) note += " — " + *quote.note;
  return note;
}

// Returns whether a quote row was added.
bool apply_quote(db::Connection& db, const rfq::RfqRecipient& recipient, const JobSyncInput& input,
                 const service::ServiceQuote& quote) {
  std::string note = quote_note(input, quote);
  int64_t seen = db.query_int64(
      "SELECT count(*) FROM rfq_quotes WHERE rfq_recipient_id = ?1 AND unit_cost_minor = ?2 AND "
      "note = ?3",
      recipient.id, quote.unit_cost_minor, note);
  if (seen > 0) return false;
  std::optional<int64_t> total;
  std::optional<rfq::RfqPacket> packet = rfq::load_rfq_packet(db, recipient.rfq_packet_id);
  if (packet && packet->quantity_total) {
    total = text::saturating_mul(quote.unit_cost_minor, *packet->quantity_total);
  }
  db.execute(
      "INSERT INTO rfq_quotes (rfq_recipient_id, unit_cost_minor, total_cost_minor, lead_days, "
      "valid_until, note, received_at, currency, moq) "
      "VALUES (?1, ?2, ?3, ?4, NULL, ?5, COALESCE(?6, datetime('now')), ?7, ?8)",
      recipient.id, quote.unit_cost_minor, total, quote.lead_days, note, quote.quoted_at,
      quote.currency, quote.moq);
  int64_t quote_id = db.last_insert_rowid();
  rfq::insert_rfq_dispatch_event(db, recipient.rfq_packet_id, recipient.id, "quote_synced",
                                 recipient.status,
                                 Json{{"quote_id", quote_id},
                                      {"vendor_name", recipient.vendor_name_snapshot},
                                      {"unit_cost_minor", quote.unit_cost_minor},
                                      {"currency", rfq::or_null(quote.currency)},
                                      {"lead_days", rfq::or_null(quote.lead_days)},
                                      {"service_job_id", input.service_job_id}},
                                 std::nullopt);
  return true;
}

}  // namespace

JobSyncInput job_sync_input(const service::ServiceJob& job) {
  return JobSyncInput{text::int_to_text(job.id), job.status, job.quote};
}

std::optional<MappedServiceStatus> map_service_status(std::string_view service_status) {
  for (const StatusRow& row : kStatusTable) {
    if (row.service == service_status) return row.mapped;
  }
  return std::nullopt;
}

JobSyncOutcome sync_service_job(db::Connection& db, int64_t recipient_id,
                                const JobSyncInput& input) {
  std::optional<rfq::RfqRecipient> recipient = rfq::load_rfq_recipient(db, recipient_id);
  if (!recipient) throw CoreError::not_found("RFQ recipient", recipient_id);
  std::optional<JobSyncState> sync = load_job_sync_state(db, recipient_id);

  JobSyncOutcome outcome;
  bool word_seen = sync && sync->last_status && *sync->last_status == input.status;
  if (!word_seen) outcome.status_synced = apply_status(db, *recipient, input);

  std::optional<std::string> quote_time;
  if (input.quote) {
    outcome.quote_synced = apply_quote(db, *recipient, input, *input.quote);
    quote_time = input.quote->quoted_at;
  }

  db.execute(
      "INSERT INTO job_sync_state (rfq_recipient_id, service_job_id, last_status, last_synced_at, "
      "quote_synced_at) VALUES (?1, ?2, ?3, datetime('now'), ?4) ON CONFLICT(rfq_recipient_id) "
      "DO UPDATE SET service_job_id = excluded.service_job_id, last_status = "
      "excluded.last_status, last_synced_at = datetime('now'), quote_synced_at = "
      "COALESCE(excluded.quote_synced_at, job_sync_state.quote_synced_at)",
      recipient_id, input.service_job_id, input.status, quote_time);
  return outcome;
}

}  // namespace loomaris::dispatch
