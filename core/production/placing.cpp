/*
 * Turns a request into a stored production order along one of two roads: from a recipient who
 * accepted a packet, or from a vendor, version, kind and quantities named in the body. Either road
 * settles the vendor, the frozen version, the price, the currency and the quantity rows before it
 * inserts anything, and refuses by throwing CoreError. Audit rows follow the insert because they
 * name or depend on the stored order. The POST handler picks the road and runs it, with the
 * building of the reply, inside one transaction.
 */
#include "production/placing.hpp"

#include "base/core_error.hpp"
#include "base/dates.hpp"
#include "base/request_readers.hpp"
#include "base/value_bounds.hpp"
#include "costing/cost_records.hpp"
#include "db/db_clock.hpp"
#include "json/stored_json.hpp"
#include "lab/packs.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "production/order_quantities.hpp"
#include "production/order_store.hpp"
#include "production/order_views.hpp"
#include "rfq/records.hpp"
#include "seasons/seasons.hpp"
#include "seasons/styles.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"
#include "vendors/vendors.hpp"

namespace loomaris::production {

namespace {

constexpr std::string_view kKindList = "sample, bulk";

bool is_order_kind(std::string_view kind) {
  return kind == "sample" || kind == "bulk";
}

// Both roads call this before they look at dates, price or quantities, so a missing or blacklisted
// vendor is refused first even when those are wrong too.
vendors::Vendor require_placeable_vendor(db::Connection& db, int64_t vendor_id) {
  auto vendor = vendors::load_vendor(db, vendor_id);
  if (!vendor) throw CoreError::not_found("vendor", vendor_id);
  if (vendor->blacklisted) {
    throw CoreError::validation(vendor->name +
                                " is blacklisted — new production cannot be placed with them");
  }
  return std::move(*vendor);
}

// Serves the award road only; the direct road hands the whole snapshot to its own quantity
// builder.
Json production_ratio_of(const Json& snapshot) {
  return rfq::read_quantity_grid_sources(snapshot).production_ratio;
}

// A default Price stands for an order without a price: cost and source both stay empty and go into
// the new order that way.
struct Price {
  std::optional<int64_t> unit_cost_minor;
  std::optional<std::string> source;
  // The sheet's currency when the sheet priced the order.
  std::optional<std::string> sheet_currency;
};

// The price in a refusal, named by where it came from.
std::string price_name(const Price& price) {
  if (price.source == "accepted_quote") return "the accepted quote's unit_cost_minor";
  if (price.source == "cost_sheet") return "the cost sheet's cost per piece";
  // Reached for a price given directly and for no price at all. An empty source compares unequal
  // to both texts above, so no separate test is needed.
  return "unit_cost_minor";
}

// The kind an award order takes from the body and the packet.
std::string resolve_award_kind(const rfq::RfqPacket& packet,
                               const std::optional<std::string>& kind) {
  if (kind) {
    if (!is_order_kind(*kind)) {
      throw CoreError::validation("kind must be one of: " + std::string(kKindList));
    }
    // A packet of one kind takes only that kind, while "sample_and_bulk" takes either. So kind
    // "bulk" on a "sample" packet is refused, and on a "sample_and_bulk" packet it is returned as
    // given.
    if (packet.packet_type != "sample_and_bulk" && packet.packet_type != *kind) {
      throw CoreError::validation("packet " + packet.packet_no + " is a " + packet.packet_type +
                                  " packet — it cannot place a " + *kind + " order");
    }
    return *kind;
  }
  // With no kind in the body, a packet of one kind answers for itself; one that covers both is
  // ambiguous, so the caller is asked rather than given a default.
  if (packet.packet_type == "bulk" || packet.packet_type == "sample") return packet.packet_type;
  throw CoreError::validation(
      "this packet covers sample and bulk — say which order this is (kind: \"sample\" or "
      "\"bulk\")");
}

// The award road: the order a recipient's accepted quotation becomes.
ApiReply place_award_order(CoreState& core, const Json& body, int64_t recipient_id,
                           std::optional<int64_t> actor_id) {
  db::Connection& db = core.db;
  auto kind_text = json::get_string(body, "kind");
  auto due_date = json::get_string(body, "due_date");
  auto showroom_date = json::get_string(body, "showroom_date");
  auto override_reason = json::get_string(body, "override_reason");

  auto recipient = rfq::load_rfq_recipient(db, recipient_id);
  if (!recipient) throw CoreError::not_found("RFQ recipient", recipient_id);
  // Acceptance is tested before the packet and vendor are loaded, so a recipient in another status
  // gets this refusal whatever state those are in.
  if (recipient->status != rfq::kRecipientAccepted) {
    throw CoreError::invalid_transition(
        recipient->vendor_name_snapshot + " has not accepted this packet (their status is " +
        recipient->status + ") — a production order can only be placed on an accepted recipient");
  }
  auto packet = rfq::load_rfq_packet(db, recipient->rfq_packet_id);
  if (!packet) throw CoreError::not_found("RFQ packet", recipient->rfq_packet_id);
  require_placeable_vendor(db, recipient->vendor_id);
  const std::string kind = resolve_award_kind(*packet, kind_text);
  // The lookup needs the resolved kind, not the body's, which may be absent. A repeated request
  // for the same recipient and kind ends here with the existing order's number.
  if (auto existing = find_order_for_recipient_kind(db, recipient_id, kind)) {
    throw CoreError::conflict("order " + existing->second + " already fulfils this recipient's " +
                              kind + " work — one order per accepted recipient and kind");
  }
  std::optional<BulkOverride> bulk_override;
  // The gate applies only where one packet covers both kinds; a bulk-only packet has no sample to
  // wait for. The result is kept until the order is stored.
  if (packet->packet_type == "sample_and_bulk" && kind == "bulk") {
    bulk_override = check_sample_before_bulk(db, recipient_id, override_reason, actor_id);
  }
  check_optional_date("due_date", due_date);
  check_optional_date("showroom_date", showroom_date);

  // The last quote with a unit cost prices the order; its lead days alone set the due date.
  std::optional<rfq::RfqQuote> priced;
  // Each quote with a unit cost overwrites the one before, so list order decides. For quotes
  // costing 500, none, 450, none the third one is kept, and lead days on the unpriced fourth are
  // ignored.
  for (auto& quote : rfq::list_rfq_quotes(db, recipient_id)) {
    if (quote.unit_cost_minor) priced = std::move(quote);
  }
  std::optional<costing::CostSheet> sheet;
  if (packet->cost_sheet_id) sheet = costing::load_cost_sheet(db, *packet->cost_sheet_id);
  Price price;
  if (priced) {
    price = Price{priced->unit_cost_minor, "accepted_quote", std::nullopt};
  } else if (sheet && sheet->status == "approved") {
    price = Price{sheet->total_cost_per_pc_minor, "cost_sheet", sheet->currency};
  }
  // The packet's currency wins over the sheet's. A quote's price brings no currency of its own, so
  // with none on the packet the order's currency stays empty.
  std::optional<std::string> currency = packet->currency ? packet->currency : price.sheet_currency;

  auto version = require_version_with_snapshot(db, packet->tech_pack_id, packet->version_id);
  auto rows =
      build_rfq_order_quantities(rfq::list_rfq_quantities(db, packet->id), packet->packet_type,
                                 kind, production_ratio_of(version.snapshot));
  if (rows.empty()) {
    throw CoreError::validation("the packet carries no quantities to seed an order from");
  }
  // The total is checked before the insert, and the text passed along names where the price came
  // from, so that a refusal points at the right figure.
  check_agreed_total(sum_of_quantities(rows), price.unit_cost_minor,
                     "the packet's quantities × " + price_name(price));
  // A date from the body is kept. Otherwise lead_days of 30 on the pricing quote gives the day 30
  // days after the database's today; an order priced from the sheet, or not at all, gets no
  // derived date.
  if (!due_date && priced && priced->lead_days) {
    due_date = add_days_to_date(db::db_today(db), *priced->lead_days);
    if (!due_date) throw CoreError::validation("could not compute the due date");
  }
  // The fallback goes from the packet's style to that style's season. If either is not found the
  // date stays empty and the order is still placed.
  if (!showroom_date) {
    if (auto style = seasons::get_style(db, packet->style_id)) {
      if (auto season = seasons::get_season(db, style->season_id)) {
        showroom_date = take_season_showroom_date(std::move(*season));
      }
    }
  }

  // The members are filled by position, and neighbours share a type, such as the style, pack and
  // version ids or the two dates. A swapped pair would still compile, so keep this list in step
  // with the order of NewOrder's members.
  NewOrder order{packet->id,
                 recipient_id,
                 packet->style_id,
                 packet->tech_pack_id,
                 packet->version_id,
                 packet->cost_sheet_id,
                 recipient->vendor_id,
                 kind,
                 price.unit_cost_minor,
                 price.source,
                 currency,
                 due_date,
                 showroom_date,
                 actor_id};
  const int64_t id = insert_production_order(db, order, rows);
  // The override is recorded only for an order that was stored.
  if (bulk_override) {
    // This row carries no order id; the recipient id, repeated in the row below, ties the two
    // together. It is written under the user whom the override check returned.
    people::insert_audit_log(db, bulk_override->user_id, "production.bulk_override",
                             Json{{"reason", bulk_override->reason},
                                  {"rfq_recipient_id", recipient_id},
                                  {"sample_state", bulk_override->sample_state}});
  }
  people::insert_audit_log(db, actor_id, "production.order_placed",
                           Json{{"order_kind", kind},
                                {"production_order_id", id},
                                {"rfq_recipient_id", recipient_id},
                                {"unit_cost_source", rfq::or_null(price.source)}});
  return respond_with_production_order(core, id, 201);
}

// Reads the fields without judging them against each other or the database; place_production_order
// does that, so its other callers get the same checks.
DirectOrderInput read_direct_input(const Json& body) {
  DirectOrderInput input;
  input.vendor_id = require_int_field(body, "vendor_id");
  input.version_id = require_int_field(body, "version_id");
  input.order_kind = require_text_field(body, "order_kind");
  input.quantities = rfq::parse_quantity_inputs(body);
  input.cost_sheet_id = optional_int_field(body, "cost_sheet_id");
  input.quantity_total = whole_number_field(body, "quantity_total");
  // A price that does not read is refused, never taken for no price.
  input.unit_cost_minor = optional_int_field(body, "unit_cost_minor");
  input.currency = json::get_string(body, "currency");
  input.due_date = json::get_string(body, "due_date");
  input.showroom_date = json::get_string(body, "showroom_date");
  return input;
}

// A direct order's price: its own figure, else an approved cost sheet of the style.
Price direct_price(db::Connection& db, const DirectOrderInput& input, int64_t style_id) {
  if (input.unit_cost_minor) {
    // Zero is accepted as a price; only figures below it are refused here.
    if (*input.unit_cost_minor < 0) {
      throw CoreError::validation("unit_cost_minor cannot be negative");
    }
    check_money_bound("unit_cost_minor", *input.unit_cost_minor);
    // The sheet does not price the order, but the order links it: a sheet
    // that is not there is refused by name, as the vendor and the version are.
    if (input.cost_sheet_id && !costing::load_cost_sheet(db, *input.cost_sheet_id)) {
      throw CoreError::not_found("cost sheet", *input.cost_sheet_id);
    }
    // The sheet's currency is left out on purpose of the rule above: a sheet that does not price
    // the order does not name its currency either.
    return Price{input.unit_cost_minor, "direct", std::nullopt};
  }
  // Neither a figure nor a sheet means an unpriced order, not a refusal.
  if (!input.cost_sheet_id) return Price{};
  auto sheet = costing::load_cost_sheet(db, *input.cost_sheet_id);
  if (!sheet) throw CoreError::not_found("cost sheet", *input.cost_sheet_id);
  // Once the sheet sets the price, it must belong to the style of the version's pack and be
  // approved. The style is tested first, so a draft of another style is refused for its style.
  if (sheet->style_id != style_id) {
    throw CoreError::validation("that cost sheet belongs to a different style");
  }
  if (sheet->status != "approved") {
    throw CoreError::validation("cost sheet #" + text::int_to_text(sheet->sheet_no) +
                                " is still a draft — approve it before pricing an order from it");
  }
  return Price{sheet->total_cost_per_pc_minor, "cost_sheet", sheet->currency};
}

}  // namespace

void check_optional_date(std::string_view member, const std::optional<std::string>& value) {
  // An absent value passes. A present one is only tested, not rewritten, so callers go on with the
  // text as it was received.
  if (!value || parse_iso_datetime_secs(*value)) return;
  throw CoreError::validation(std::string(member) + " must be a date (YYYY-MM-DD), got " + *value);
}

std::optional<std::pair<int64_t, std::string>> find_order_for_recipient_kind(
    db::Connection& db, int64_t recipient_id, std::string_view kind) {
  return db.query_row(
      "SELECT id, order_no FROM production_orders WHERE rfq_recipient_id = ?1 AND order_kind = ?2",
      [](const db::Statement& row) {
        return std::pair<int64_t, std::string>{row.get_int64(0), row.get_text(1)};
      },
      recipient_id, kind);
}

std::optional<BulkOverride> check_sample_before_bulk(db::Connection& db, int64_t recipient_id,
                                                     const std::optional<std::string>& reason,
                                                     std::optional<int64_t> actor_id) {
  struct SampleOrder {
    std::string order_no;
    std::string status;
  };
  auto sample = db.query_row(
      "SELECT order_no, status FROM production_orders WHERE rfq_recipient_id = ?1 AND "
      "order_kind = 'sample'",
      [](const db::Statement& row) {
        return SampleOrder{row.get_text(0), row.get_text(1)};
      },
      recipient_id);
  // Only "completed" opens the gate without an override. A cancelled sample order holds the bulk
  // order back just as a running one does.
  if (sample && sample->status == "completed") return std::nullopt;
  const std::string sample_state =
      sample ? "sample order " + sample->order_no + " is still " + sample->status
             : "no sample order has been placed yet";
  // The reason is tested before the user's rights, so a request without one, or with a blank one,
  // hears what the bulk order is waiting for whoever sends it.
  if (!reason || text::is_blank(*reason)) {
    throw CoreError::invalid_transition("the bulk order waits for the sample: " + sample_state +
                                        ". A CEO or Project Manager can override with a recorded "
                                        "reason.");
  }
  people::User user = people::check_bulk_override(db, actor_id);
  // The sample's state is copied as text now, so the audit row tells what was overridden even if
  // the sample order moves on later.
  return BulkOverride{user.id, *reason, sample_state};
}

// Opens no transaction itself; the POST handler wraps the call in one. A caller that needs the
// checks, the order and its audit row to stand or fall together has to do the same.
int64_t place_production_order(db::Connection& db, const DirectOrderInput& input,
                               std::optional<int64_t> actor_id) {
  if (!is_order_kind(input.order_kind)) {
    throw CoreError::validation("order_kind must be one of: " + std::string(kKindList));
  }
  require_placeable_vendor(db, input.vendor_id);
  auto version = lab::load_tech_pack_version(db, input.version_id);
  if (!version) throw CoreError::not_found("tech pack version", input.version_id);
  // A version without issued_at counts as a draft. The test comes before the snapshot is loaded,
  // so a draft is refused by its label.
  if (!version->issued_at) {
    throw CoreError::validation(version->version_label +
                                " is still a working draft — a direct order names a frozen pack "
                                "version, so the factory works from sealed paper");
  }
  // The style and the pack come from the version, not from the body, so the order cannot name a
  // style that differs from its version's.
  auto pack = lab::load_tech_pack(db, version->tech_pack_id);
  if (!pack) throw CoreError::not_found("tech pack", version->tech_pack_id);
  // The version is read again together with its snapshot, from which the quantity rows below are
  // built.
  auto frozen = require_version_with_snapshot(db, pack->id, input.version_id);
  check_optional_date("due_date", input.due_date);
  check_optional_date("showroom_date", input.showroom_date);
  Price price = direct_price(db, input, pack->style_id);
  // The body's currency wins. The sheet's is used only when the sheet also set the price, since
  // direct_price leaves it empty otherwise.
  std::optional<std::string> currency = input.currency ? input.currency : price.sheet_currency;
  auto rows =
      build_direct_order_quantities(frozen.snapshot, input.quantities, input.quantity_total);
  // The label follows the input: with quantities and a direct price it reads "the sum of
  // quantities × unit_cost_minor", and without quantities "quantity_total × unit_cost_minor".
  check_agreed_total(
      sum_of_quantities(rows), price.unit_cost_minor,
      (input.quantities ? "the sum of quantities × " : "quantity_total × ") + price_name(price));
  // The two empty leading members are the packet and recipient ids, which a direct order does not
  // have. The list is positional, as on the award road.
  NewOrder order{std::nullopt,
                 std::nullopt,
                 pack->style_id,
                 pack->id,
                 input.version_id,
                 input.cost_sheet_id,
                 input.vendor_id,
                 input.order_kind,
                 price.unit_cost_minor,
                 price.source,
                 currency,
                 input.due_date,
                 input.showroom_date,
                 actor_id};
  const int64_t id = insert_production_order(db, order, rows);
  // The "direct" member sets this row apart from an award order's, which carries rfq_recipient_id
  // instead.
  people::insert_audit_log(db, actor_id, "production.order_placed",
                           Json{{"direct", true},
                                {"order_kind", input.order_kind},
                                {"production_order_id", id},
                                {"unit_cost_source", rfq::or_null(price.source)}});
  return id;
}

ApiReply handle_post_production_orders(CoreState& core, const std::optional<Json>& body) {
  // The edit guard runs before the module test and before the body is required to be an object, so
  // its refusal comes first. It may return no user, and then the order is placed with an empty
  // actor id.
  auto actor = people::check_production_edit(core.db, body);
  people::require_module_on(core, "production");
  const Json& obj = require_body_object(body);
  std::optional<int64_t> actor_id;
  if (actor) actor_id = actor->id;
  return db::in_one_transaction(core.db, [&] {
    // A recipient id decides the road alone: the direct road's vendor, version and quantities are
    // then not read, even if the body holds them.
    if (auto recipient_id = json::get_i64(obj, "rfq_recipient_id")) {
      return place_award_order(core, obj, *recipient_id, actor_id);
    }
    const int64_t id = place_production_order(core.db, read_direct_input(obj), actor_id);
    return respond_with_production_order(core, id, 201);
  });
}

}  // namespace loomaris::production
