/*
 * Turns stored production orders into JSON, either as a filtered list of summaries or as one order
 * in detail. Both start from the same select and the same field table, so a summary has the same
 * members in either place. The list writes each row straight to text as it is read, while the
 * detail view builds a tree and adds sections taken from the order's child rows, its pack
 * version's snapshot, its rfq records and its stock receipt. Requests that change an order answer
 * through respond_with_production_order too.
 */
#include "production/order_views.hpp"

#include <limits>
#include <string>
#include <vector>

#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "db/record_table.hpp"
#include "json/stored_json.hpp"
#include "json/stream_writer.hpp"
#include "lab/packs.hpp"
#include "production/receipt_view.hpp"
#include "production/service_link.hpp"
#include "rfq/records.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/unicode.hpp"

namespace loomaris::production {

namespace {

int64_t percent_complete(int64_t produced, int64_t ordered) {
  // An order with no pieces shows 0 percent, and the division below never meets a zero.
  if (ordered < 1) return 0;
  // Multiplied before dividing, so the whole-number division drops only the final fraction: 50 of
  // 120 gives 5000 / 120 = 41. The result is not capped, so 130 of 120 shows 108.
  return text::saturating_mul(produced, 100) / ordered;
}

// An order with what its summary shows of its vendor, its style and its
// progress, read in the one query of the list (and of the detail view).
struct OrderSummary : ProductionOrder {
  // The vendor and style members are optional because the LEFT JOINs give NULL when the row they
  // look for is absent.
  std::optional<std::string> vendor_name;
  std::optional<bool> vendor_blacklisted;
  std::optional<std::string> style_code;
  std::optional<std::string> style_name;
  // Not optional: the subquery that fills it turns the NULL sum of an order without quantity rows
  // into 0.
  int64_t produced_total = 0;
};

bool is_direct(const OrderSummary& o) {
  // Either id is enough to make the order an "rfq" one; direct needs both to be absent.
  return !o.rfq_packet_id && !o.rfq_recipient_id;
}
void write_direct(json::StreamWriter& out, const OrderSummary& o) {
  // This writer and the next two fill members worked out from the record, which the field table
  // lists as computed.
  out.value(is_direct(o));
}
void write_origin(json::StreamWriter& out, const OrderSummary& o) {
  out.value(is_direct(o) ? "direct" : "rfq");
}
void write_percent_complete(json::StreamWriter& out, const OrderSummary& o) {
  out.value(percent_complete(o.produced_total, o.quantity_total));
}

// The order's 21 columns, then the joined ones; a missing vendor or style reads as NULL.
struct OrderSummaryTable {
  using Record = OrderSummary;
  static constexpr std::string_view table = "production_orders";
  // The select's column list and the row reader both come from this tuple, so a field added here
  // is selected and read together. The joined names must match the aliases in select_summaries;
  // the subquery has no plain name, so as_key gives it one.
  static constexpr auto fields = std::tuple_cat(
      ProductionOrderTable::fields,
      std::tuple{
          db::field("vendor_name", &OrderSummary::vendor_name),
          db::field("vendor_blacklisted", &OrderSummary::vendor_blacklisted),
          db::field("style_code", &OrderSummary::style_code),
          db::field("style_name", &OrderSummary::style_name),
          db::field("(SELECT COALESCE(held_sum(produced_qty), 0) FROM production_quantities WHERE "
                    "production_order_id = production_orders.id)",
                    &OrderSummary::produced_total)
              .as_key("produced_total"),
          db::computed<OrderSummary>("direct", write_direct),
          db::computed<OrderSummary>("origin", write_origin),
          db::computed<OrderSummary>("percent_complete", write_percent_complete),
      });
};

// The summaries' select, for the caller's WHERE and ORDER BY. The joined
// tables show under names of their own, so the order's columns stay unambiguous.
const std::string& select_summaries() {
  // Built once, on the first call, and kept for the life of the program, so the returned reference
  // stays valid.
  static const std::string sql =
      "SELECT " + db::column_list<OrderSummaryTable>() +
      " FROM production_orders LEFT JOIN (SELECT id AS summary_vendor_id, name AS vendor_name, "
      "blacklisted AS vendor_blacklisted FROM vendors) ON summary_vendor_id = vendor_id LEFT "
      "JOIN (SELECT id AS summary_style_id, code AS style_code, name AS style_name FROM styles) "
      "ON summary_style_id = style_id";
  return sql;
}

std::optional<OrderSummary> load_order_summary(db::Connection& db, int64_t id) {
  static const std::string sql = select_summaries() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<OrderSummaryTable>, id);
}

// The highest-numbered frozen version other than the order's, when it is newer.
Json newer_version_of(db::Connection& db, const lab::TechPackVersion& current) {
  // Points into `versions`, so it may be used only while that list lives, which is until this
  // function returns.
  const lab::TechPackVersion* newest = nullptr;
  const auto versions = lab::list_pack_versions(db, current.tech_pack_id);
  for (const auto& v : versions) {
    // A version without issued_at is not frozen and is passed over, however high its number.
    if (!v.issued_at || v.id == current.id) continue;
    if (!newest || v.version_no >= newest->version_no) newest = &v;
  }
  // For an order on version 2 of a pack with frozen 1 and 3 and an unfrozen 4, the answer is 3;
  // with frozen 1 alone it is null.
  if (!newest || newest->version_no <= current.version_no) return Json(nullptr);
  return Json{{"id", newest->id},
              {"version_label", newest->version_label},
              {"version_no", newest->version_no}};
}

// The first BOM line grouped "main fabric" (ASCII case ignored), else the first line.
Json main_fabric_of(const Json& snapshot) {
  auto bom = snapshot.is_object() ? snapshot.find("bom") : snapshot.end();
  if (!snapshot.is_object() || bom == snapshot.end() || !bom->is_array() || bom->empty()) {
    return Json(nullptr);
  }
  // The fallback, replaced only if a line of the wanted group turns up; the list is known not to
  // be empty here.
  const Json* line = &(*bom)[0];
  for (const auto& element : *bom) {
    auto group = json::get_string(element, "group_name");
    // "main fabric" has 11 characters, so the size test holds the match to the whole name: "Main
    // Fabric" counts, "main fabric 2" does not.
    if (group && group->size() == 11 && text::ascii_iequals(*group, "main fabric")) {
      line = &element;
      break;
    }
  }
  // Taken from the chosen line alone: if it has no component the answer is null, even when other
  // lines have one.
  auto component = json::get_string(*line, "component");
  return component ? Json(*component) : Json(nullptr);
}

Json pack_facts_of(const Json& snapshot) {
  // The defaults stand for whatever the snapshot lacks or holds in another shape, so the four
  // members are present in every reply.
  Json colourways = Json::array();
  Json expected = Json::array();
  int64_t pom_count = 0;
  if (snapshot.is_object()) {
    if (auto it = snapshot.find("colourways"); it != snapshot.end() && it->is_array()) {
      for (const auto& element : *it) {
        // An entry without a name is skipped, so this list can be shorter than the snapshot's.
        if (auto name = json::get_string(element, "name")) colourways.push_back(*name);
      }
    }
    if (auto it = snapshot.find("poms"); it != snapshot.end() && it->is_array()) {
      pom_count = static_cast<int64_t>(it->size());
    }
    // Copied as it stands, whatever its type, unlike the colourways and poms, which must be
    // arrays.
    if (auto it = snapshot.find("qc_checkpoints"); it != snapshot.end()) expected = *it;
  }
  return Json{{"colourways", std::move(colourways)},
              {"expected_qc_checkpoints", std::move(expected)},
              {"main_fabric", main_fabric_of(snapshot)},
              {"pom_count", pom_count}};
}

}  // namespace

lab::VersionWithSnapshot require_version_with_snapshot(db::Connection& db, int64_t pack_id,
                                                       int64_t version_id) {
  auto version = lab::load_pack_version_with_snapshot(db, pack_id, version_id);
  if (!version) throw CoreError::not_found("tech pack version", version_id);
  return std::move(*version);
}

bool is_service_linked(db::Connection& db, std::optional<int64_t> rfq_recipient_id) {
  // A direct order has no recipient, so it is answered without a query.
  if (!rfq_recipient_id) return false;
  return recipient_has_service_job(db, *rfq_recipient_id);
}

std::optional<Json> production_order_detail_to_json(db::Connection& db, int64_t id) {
  auto order = load_order_summary(db, id);
  // A missing order gives none and leaves the refusal to the caller, while a missing version
  // throws from require_version_with_snapshot.
  if (!order) return std::nullopt;
  Json out = db::to_json<OrderSummaryTable>(*order);
  const auto version = require_version_with_snapshot(db, order->tech_pack_id, order->version_id);
  // Refers into `version`, which has to stay alive until the pack facts are built.
  const Json& snapshot = version.snapshot;
  // The quantity rows are shown with the colourway names of the order's own version, not of a
  // newer one.
  const ColourwayNames names = snapshot_colourway_names(snapshot);
  out["quantities"] = production_quantities_to_json(load_production_quantities(db, id), names);
  out["milestones"] = production_milestones_to_json(load_production_milestones(db, id));
  out["qc_checks"] = qc_checks_to_json(load_production_qc_checks(db, id));
  const lab::TechPackVersion& v = version.version;
  out["version"] = Json{{"id", v.id},
                        {"issued_at", rfq::or_null(v.issued_at)},
                        {"lifecycle_status", v.lifecycle_status},
                        {"version_label", v.version_label},
                        {"version_no", v.version_no}};
  out["newer_version"] = newer_version_of(db, v);
  out["pack_facts"] = pack_facts_of(snapshot);
  if (order->rfq_packet_id) {
    // Without a packet id, or when its record is not found, the "packet" member is left out
    // altogether; "recipient" below follows the same rule. By contrast, "newer_version" and
    // "stock_receipt" are present as null.
    if (auto packet = rfq::load_rfq_packet(db, *order->rfq_packet_id)) {
      out["packet"] = Json{{"id", packet->id},
                           {"packet_no", packet->packet_no},
                           {"packet_type", packet->packet_type}};
    }
  }
  if (order->rfq_recipient_id) {
    if (auto recipient = rfq::load_rfq_recipient(db, *order->rfq_recipient_id)) {
      // vendor_name here is the name kept on the recipient, which may differ from the summary's,
      // joined from the vendors table.
      out["recipient"] = Json{{"external_job_id", rfq::or_null(recipient->external_job_id)},
                              {"id", recipient->id},
                              {"status", recipient->status},
                              {"vendor_name", recipient->vendor_name_snapshot}};
    }
  }
  out["service_linked"] = is_service_linked(db, order->rfq_recipient_id);
  auto receipt = build_production_receipt_view(db, id);
  out["stock_receipt"] = receipt ? std::move(*receipt) : Json(nullptr);
  return out;
}

ApiReply respond_with_production_order(CoreState& core, int64_t id, uint16_t status) {
  auto view = production_order_detail_to_json(core.db, id);
  // This turns the empty view into a refusal, so callers need no check of their own.
  if (!view) throw CoreError::not_found("production order", id);
  return ApiReply{status, std::move(*view)};
}

ApiReply handle_get_production_orders(CoreState& core, std::string_view raw_query) {
  auto vendor_id = parse_query_id(raw_query, "vendor_id");
  auto style_id = parse_query_id(raw_query, "style_id");
  auto recipient_id = parse_query_id(raw_query, "rfq_recipient_id");
  auto status = query_param(raw_query, "status");
  // A filter left out is bound as NULL and its test passes for each row, so one statement serves
  // any mix of filters. A status that no order has gives an empty list, not a refusal.
  static const std::string sql =
      select_summaries() +
      " WHERE (?1 IS NULL OR status = ?1) AND (?2 IS NULL OR vendor_id = ?2) AND (?3 IS NULL OR "
      "style_id = ?3) AND (?4 IS NULL OR rfq_recipient_id = ?4) ORDER BY id DESC";
  db::Statement st = core.db.cached(sql);
  // The order must follow ?1 to ?4 in the SQL, which differs from the order in which the filters
  // are read above.
  st.bind_all(status, vendor_id, style_id, recipient_id);
  // Written as the rows come: a list of thousands never goes through a tree.
  json::StreamWriter out;
  // The object and its array are opened before the first row is read, so no matches still gives a
  // complete reply with an empty list.
  out.begin_object();
  out.key("production_orders").begin_array();
  while (st.step()) db::write_json<OrderSummaryTable>(out, db::read_row<OrderSummaryTable>(st));
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_get_production_orders_item(CoreState& core, std::string_view id_segment) {
  return respond_with_production_order(core, parse_path_id(id_segment), 200);
}

}  // namespace loomaris::production
