/*
 * Assembles the JSON view of a packet from its stored rows and the frozen pack snapshot, and
 * serves it for one packet or for all packets of a tech pack. build_rfq_packet_view does the
 * joining; its callers here turn a missing packet into an error or leave it out of the list. Each
 * build verifies the snapshot's hash before using it, and require_viewable_packet runs that same
 * check alone, so a request that writes can find out beforehand.
 */
#include "rfq/packet_view.hpp"

#include "base/request_readers.hpp"
#include "costing/cost_records.hpp"
#include "json/stream_writer.hpp"
#include "lab/packs.hpp"
#include "rfq/dispatch_state.hpp"
#include "rfq/events.hpp"
#include "rfq/packet_rules.hpp"
#include "rfq/quantity_grid.hpp"
#include "seasons/styles.hpp"
#include "text/unicode.hpp"

namespace loomaris::rfq {

namespace {

Json outbox_json(const std::optional<RecipientOutbox>& outbox) {
  if (!outbox) return Json(nullptr);
  return Json{{"state", outbox->state},
              {"attempts", outbox->attempts},
              {"last_error", or_null(outbox->last_error)},
              {"service_job_id", or_null(outbox->service_job_id)},
              {"confirmed_at", or_null(outbox->confirmed_at)}};
}

Json sync_json(const std::optional<RecipientSync>& sync) {
  if (!sync) return Json(nullptr);
  return Json{{"last_status", or_null(sync->last_status)},
              {"last_message_id", or_null(sync->last_message_id)},
              {"last_synced_at", or_null(sync->last_synced_at)}};
}

// Folds only the letters a to z, after trimming; other bytes stay as they are. For example, " eur"
// becomes "EUR".
std::string folded_code(std::string_view text) {
  std::string out(text::trim_unicode_ws(text));
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

// "eur " against "EUR" is no mismatch, "EUR" against "USD" is one. Blank codes are sorted out
// before the comparison; otherwise a blank against "EUR" would be flagged.
bool quote_currency_mismatch(const std::optional<std::string>& quote_currency,
                             const std::optional<std::string>& packet_currency) {
  if (!quote_currency || !packet_currency) return false;
  if (text::is_blank(*quote_currency) || text::is_blank(*packet_currency)) return false;
  return folded_code(*quote_currency) != folded_code(*packet_currency);
}

void require_viewable_packet(db::Connection& db, const RfqPacket& packet) {
  // The returned snapshot is dropped; only the throw matters.
  verify_frozen_version_fingerprint(db, packet.version_id);
}

std::optional<Json> build_rfq_packet_view(db::Connection& db, int64_t packet_id) {
  auto packet = load_rfq_packet(db, packet_id);
  if (!packet) return std::nullopt;
  FrozenSnapshot frozen = verify_frozen_version_fingerprint(db, packet->version_id);
  // Colourway names are taken from the sealed snapshot, so they stay as frozen even if the working
  // pack has been edited since.
  QuantityGridSources sources = read_quantity_grid_sources(frozen.snapshot);

  Json quantities = Json::array();
  for (const auto& q : list_rfq_quantities(db, packet_id)) {
    quantities.push_back(Json{{"id", q.id},
                              {"colourway_id", or_null(q.colourway_id)},
                              {"colourway_name", or_null(colourway_name(sources, q.colourway_id))},
                              {"size_label", q.size_label},
                              {"ratio", or_null(q.ratio)},
                              {"quantity", q.quantity}});
  }

  Json recipients = Json::array();
  for (const auto& r : list_rfq_recipients(db, packet_id)) {
    Json quotes = Json::array();
    for (const auto& quote : list_rfq_quotes(db, r.id)) {
      Json q = rfq_quote_to_json(quote);
      // Worked out on each build, so a change of the packet's currency can change the flag of a
      // quote nobody touched.
      q["currency_mismatch"] = quote_currency_mismatch(quote.currency, packet->currency);
      quotes.push_back(std::move(q));
    }
    Json recipient = rfq_recipient_to_json(r);
    recipient["quotes"] = std::move(quotes);
    RecipientDispatch dispatch = recipient_dispatch(db, r.id);
    recipient["dispatch"] =
        Json{{"outbox", outbox_json(dispatch.outbox)}, {"sync", sync_json(dispatch.sync)}};
    recipients.push_back(std::move(recipient));
  }

  auto version = lab::load_tech_pack_version(db, packet->version_id);
  auto style = seasons::get_style(db, packet->style_id);
  // Stays null without a linked sheet, and also when the linked one cannot be found, which does
  // not refuse the view.
  Json cost_sheet(nullptr);
  if (packet->cost_sheet_id) {
    if (auto sheet = costing::load_cost_sheet(db, *packet->cost_sheet_id)) {
      cost_sheet = Json{{"id", sheet->id},
                        {"sheet_no", sheet->sheet_no},
                        {"status", sheet->status},
                        {"currency", sheet->currency},
                        {"total_cost_per_pc_minor", sheet->total_cost_per_pc_minor},
                        {"suggested_price_minor", or_null(sheet->suggested_price_minor)}};
    }
  }

  Json view = rfq_packet_to_json(*packet);
  view["version_label"] = version ? Json(version->version_label) : Json(nullptr);
  // The id comes from the packet, so it is present even when the style is not found and code and
  // name are null.
  view["style"] = Json{{"id", packet->style_id},
                       {"code", style ? Json(style->code) : Json(nullptr)},
                       {"name", style ? Json(style->name) : Json(nullptr)}};
  view["quantities"] = std::move(quantities);
  view["recipients"] = std::move(recipients);
  view["cost_sheet"] = std::move(cost_sheet);
  view["events"] = Json(list_rfq_dispatch_events(db, packet_id));
  return view;
}

ApiReply reply_with_packet_view(db::Connection& db, int64_t packet_id, uint16_t status) {
  auto view = build_rfq_packet_view(db, packet_id);
  if (!view) throw CoreError::not_found("RFQ packet", packet_id);
  ApiReply reply = ok_reply(std::move(*view));
  // Set after ok_reply, so that the caller's status replaces the one the reply came with.
  reply.status = status;
  return reply;
}

ApiReply handle_get_rfq_packets(CoreState& core, std::string_view id_segment) {
  return reply_with_packet_view(core.db, parse_path_id(id_segment), 200);
}

ApiReply handle_get_tech_packs_rfq_packets(CoreState& core, std::string_view id_segment) {
  int64_t pack_id = parse_path_id(id_segment);
  if (!lab::load_tech_pack(core.db, pack_id)) throw CoreError::not_found("tech pack", pack_id);
  auto ids = core.db.query_rows(
      "SELECT id FROM rfq_packets WHERE tech_pack_id = ?1 ORDER BY id",
      [](const db::Statement& st) { return st.get_int64(0); }, pack_id);
  // Views are written out one at a time, so the whole list is never held as one JSON tree. A pack
  // without packets gives an empty array.
  json::StreamWriter out;
  out.begin_object();
  out.key("rfq_packets").begin_array();
  for (int64_t id : ids) {
    // A broken seal throws out of this loop, so one damaged version refuses the whole list.
    if (auto view = build_rfq_packet_view(core.db, id)) out.value(*view);
  }
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

}  // namespace loomaris::rfq
