/*
 * Turns a request body into a checked quote and stores it under one recipient, answering with the
 * whole packet view. The quote is read in full before the recipient is looked up, so a malformed
 * body is refused even when the id matches nothing. The recipient leads to its packet, which
 * supplies the fallback currency and the view. The insert, its event and the building of the view
 * share one transaction.
 */
#include "rfq/quotes.hpp"

#include "base/dates.hpp"
#include "base/request_readers.hpp"
#include "base/value_bounds.hpp"
#include "people/guards.hpp"
#include "rfq/events.hpp"
#include "rfq/packet_view.hpp"
#include "rfq/records.hpp"
#include "text/unicode.hpp"

namespace loomaris::rfq {

namespace {

// An absent value passes, and so does zero: a lead_days of 0 is accepted, while -1 gives
// "lead_days cannot be negative".
void require_not_negative(const std::optional<int64_t>& value, std::string_view name) {
  if (value && *value < 0) throw CoreError::validation(std::string(name) + " cannot be negative");
}

}  // namespace

lab::ManualQuoteInput read_manual_quote(const Json& body) {
  // Each member read as the direct order reads its own, so that a refusal
  // names the member sent.
  lab::ManualQuoteInput quote;
  quote.unit_cost_minor = optional_int_field(body, "unit_cost_minor");
  quote.total_cost_minor = optional_int_field(body, "total_cost_minor");
  quote.lead_days = optional_int_field(body, "lead_days");
  quote.valid_until = optional_text_field(body, "valid_until");
  quote.note = optional_text_field(body, "note");
  quote.currency = optional_text_field(body, "currency");
  quote.moq = optional_int_field(body, "moq");
  require_not_negative(quote.unit_cost_minor, "unit_cost_minor");
  require_not_negative(quote.total_cost_minor, "total_cost_minor");
  // Both sign checks come before either bound check, so a body with an oversized unit cost and a
  // total of -5 is refused for the total.
  if (quote.unit_cost_minor) check_money_bound("unit_cost_minor", *quote.unit_cost_minor);
  if (quote.total_cost_minor) check_money_bound("total_cost_minor", *quote.total_cost_minor);
  require_not_negative(quote.lead_days, "lead_days");
  require_not_negative(quote.moq, "moq");
  // A form's empty date field is no date, not a wrong one.
  if (quote.valid_until && text::is_blank(*quote.valid_until)) quote.valid_until.reset();
  // The parsed date serves only as a test; the quote keeps the text as it was sent.
  if (quote.valid_until && !parse_iso_date(*quote.valid_until)) {
    throw CoreError::validation("valid_until must be a date written YYYY-MM-DD");
  }
  // Left in place, a blank currency would count as named and keep the handler from falling back to
  // the packet's.
  if (quote.currency && text::is_blank(*quote.currency)) quote.currency.reset();
  return quote;
}

ApiReply handle_post_rfq_recipients_quotes(CoreState& core, std::string_view id_segment,
                                           const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  auto actor = people::check_tech_pack_edit(core.db, body);
  const Json& object = require_body_object(body);
  lab::ManualQuoteInput quote = read_manual_quote(object);
  auto recipient = load_rfq_recipient(core.db, id);
  if (!recipient) throw CoreError::not_found("RFQ recipient", id);
  auto packet = load_rfq_packet(core.db, recipient->rfq_packet_id);
  if (!packet) throw CoreError::not_found("RFQ packet", recipient->rfq_packet_id);
  require_viewable_packet(core.db, *packet);
  // With a packet in EUR, a quote naming no currency is stored as EUR and one naming USD stays
  // USD. If neither has one, the column and the event both hold null.
  auto currency = quote.currency ? quote.currency : packet->currency;

  db::Transaction tx(core.db);
  core.db.execute(
      "INSERT INTO rfq_quotes (rfq_recipient_id, unit_cost_minor, total_cost_minor, lead_days, "
      "valid_until, note, currency, moq) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
      id, quote.unit_cost_minor, quote.total_cost_minor, quote.lead_days, quote.valid_until,
      quote.note, currency, quote.moq);
  // Read straight after the quote's INSERT, because a later insert on this connection would
  // replace the value.
  int64_t quote_id = core.db.last_insert_rowid();
  // The recipient's status goes into the event as loaded: recording a quote does not change it
  // here.
  insert_rfq_dispatch_event(core.db, packet->id, id, "quote_recorded", recipient->status,
                            Json{{"quote_id", quote_id},
                                 {"vendor_name", recipient->vendor_name_snapshot},
                                 {"unit_cost_minor", or_null(quote.unit_cost_minor)},
                                 {"total_cost_minor", or_null(quote.total_cost_minor)},
                                 {"lead_days", or_null(quote.lead_days)},
                                 {"currency", or_null(currency)},
                                 {"moq", or_null(quote.moq)}},
                            actor ? std::optional<int64_t>(actor->id) : std::nullopt);
  // Built before the commit: a view that fails takes the quote back with it.
  ApiReply reply = reply_with_packet_view(core.db, packet->id, 200);
  tx.commit();
  return reply;
}

}  // namespace loomaris::rfq
