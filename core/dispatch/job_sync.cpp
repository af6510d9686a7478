/*
 * Applies one fetched service job to its recipient in the database. sync_service_job loads the
 * recipient and its sync row, passes a changed word to apply_status and a present quote to
 * apply_quote, then writes the sync row that the next call compares against. An unknown word does
 * not hold back the quote, and a refused quote does not undo the status. Repeating the same input
 * adds neither a second quote row nor a second event.
 */
#include "dispatch/job_sync.hpp"

#include "base/value_bounds.hpp"
#include "dispatch/outbox.hpp"
#include "production/order_status.hpp"
#include "rfq/events.hpp"
#include "rfq/records.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::dispatch {

namespace {

// The views point at static strings, so a mapped copy stays valid after the lookup that returned
// it.
struct StatusRow {
  std::string_view service;
  MappedServiceStatus mapped;
};

// Two words may share one status: going from "In progress" to "In production" finds the recipient
// already there, and apply_status writes nothing. "Cancelled" does not count as a response, so it
// leaves responded_at alone.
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
  // An unknown word changes nothing here, yet sync_service_job still remembers it, so it is not
  // looked up again until the word changes.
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
  // This text is half of the key by which apply_quote recognises a stored quote. Changing its
  // format would make quotes already stored look new, and the next sync would insert them again.
  std::string note = "[service job " + input.service_job_id + "]";
  if (quote.moq) note += " MOQ " + text::int_to_text(*quote.moq);
  if (quote.note && !text::is_blank(*quote.note)) note += " — " + *quote.note;
  return note;
}

enum class QuoteStep { Added, Seen, Refused };

// What the sync says of a job whose quote the program cannot hold: one text
// per job, so that the next quote of the job within the bound takes it away.
std::string quote_beyond_bound(const JobSyncInput& input) {
  // Names the job and the bound but not the quoted amount: apply_quote clears this error by exact
  // comparison, and a text that varied with the amount would no longer match.
  return "The licence service answered unexpectedly (service job " + input.service_job_id +
         " quotes beyond " + text::int_to_text(kMoneyBoundMinor) +
         " minor units, a piece or for the packet's pieces) — the quote is not stored until "
         "the service sends one within that";
}

// The quote's total for the packet's pieces: none without a packet total;
// refused (the outer none) when the unit cost or the total passes the bound.
std::optional<std::optional<int64_t>> bounded_quote_total(db::Connection& db,
                                                          const rfq::RfqRecipient& recipient,
                                                          const service::ServiceQuote& quote) {
  // The outer optional says whether the quote may be stored, the inner one whether a total is
  // known. With 400 pieces, a unit cost of 250 gives a total of 100000, refused if that passes the
  // bound.
  if (!is_within_money_bound(quote.unit_cost_minor)) return std::nullopt;
  std::optional<rfq::RfqPacket> packet = rfq::load_rfq_packet(db, recipient.rfq_packet_id);
  // An empty std::optional<int64_t> fills the outer optional, where std::nullopt would leave it
  // empty and mean refused. The quote is then stored with a NULL total.
  if (!packet || !packet->quantity_total) return std::optional<int64_t>();
  // Only the unit cost has been held to the bound so far, so the product can still overflow; an
  // overflow is refused like a total that is too large.
  std::optional<int64_t> total =
      text::checked_mul_i64(quote.unit_cost_minor, *packet->quantity_total);
  if (!total || !is_within_money_bound(*total)) return std::nullopt;
  return total;
}

QuoteStep apply_quote(db::Connection& db, const rfq::RfqRecipient& recipient,
                      const JobSyncInput& input, const service::ServiceQuote& quote) {
  const std::string refused = quote_beyond_bound(input);
  std::string note = quote_note(input, quote);
  int64_t seen = db.query_int64(
      "SELECT count(*) FROM rfq_quotes WHERE rfq_recipient_id = ?1 AND unit_cost_minor = ?2 AND "
      "note = ?3",
      recipient.id, quote.unit_cost_minor, note);
  // Worked out only for a quote not stored yet. A stored one is not measured again, even if the
  // packet's pieces have changed since.
  std::optional<std::optional<int64_t>> total;
  if (seen == 0) total = bounded_quote_total(db, recipient, quote);
  // total is also empty when the quote was seen before, so it means refused only together with
  // seen == 0.
  if (seen == 0 && !total) {
    // Kept as the recipient's error, over none but its own: a reason the
    // service gave (a cancelled job) stays shown.
    db.execute(
        "UPDATE rfq_recipients SET error = ?1, updated_at = datetime('now') WHERE id = ?2 AND "
        "error IS NULL",
        refused, recipient.id);
    return QuoteStep::Refused;
  }
  // Runs for a seen quote as well as a new one: a job that goes back to an earlier, stored quote
  // also loses the refusal. Matching the exact text leaves other errors in place.
  db.execute(
      "UPDATE rfq_recipients SET error = NULL, updated_at = datetime('now') WHERE id = ?1 AND "
      "error = ?2",
      recipient.id, refused);
  if (seen > 0) return QuoteStep::Seen;
  // The outer optional is filled by now, since both other outcomes have returned; an empty inner
  // one is stored as NULL.
  db.execute(
      "INSERT INTO rfq_quotes (rfq_recipient_id, unit_cost_minor, total_cost_minor, lead_days, "
      "valid_until, note, received_at, currency, moq) "
      "VALUES (?1, ?2, ?3, ?4, NULL, ?5, COALESCE(?6, datetime('now')), ?7, ?8)",
      recipient.id, quote.unit_cost_minor, *total, quote.lead_days, note, quote.quoted_at,
      quote.currency, quote.moq);
  // Read before the event is recorded, because a further insert on this connection would replace
  // the last row id.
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
  return QuoteStep::Added;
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
  // Skipping a word already seen keeps a status that was changed here since: with "Accepted"
  // remembered and sent again, apply_status would otherwise set the recipient back to accepted on
  // each sync.
  bool word_seen = sync && sync->last_status && *sync->last_status == input.status;
  if (!word_seen) outcome.status_synced = apply_status(db, *recipient, input);

  std::optional<std::string> quote_time;
  if (input.quote) {
    const QuoteStep step = apply_quote(db, *recipient, input, *input.quote);
    outcome.quote_synced = step == QuoteStep::Added;
    // A refused quote is not mirrored: the time kept is the last one that was.
    if (step != QuoteStep::Refused) quote_time = input.quote->quoted_at;
  }

  // last_message_id is not named, so an existing row keeps the thread position that
  // mirror_thread_position stored. COALESCE likewise keeps the earlier quote time when this sync
  // brought none or refused it.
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
