#include "production/order_views.hpp"

#include <limits>
#include <string>
#include <vector>

#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "lab/packs.hpp"
#include "production/receipt_view.hpp"
#include "rfq/records.hpp"
#include "seasons/styles.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/unicode.hpp"
#include "vendors/vendors.hpp"

namespace loomaris::production {

namespace {

int64_t percent_complete(int64_t produced, int64_t ordered) {
  if (ordered < 1) return 0;
  return text::saturating_mul(produced, 100) / ordered;
}

// The highest-numbered frozen version other than the order's, when it is newer.
Json newer_version_of(db::Connection& db, const lab::TechPackVersion& current) {
  const lab::TechPackVersion* newest = nullptr;
  const auto versions = lab::list_pack_versions(db, current.tech_pack_id);
  for (const auto& v : versions) {
    if (!v.issued_at || v.id == current.id) continue;
    if (!newest || v.version_no >= newest->version_no) newest = &v;
  }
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
  const Json* line = &(*bom)[0];
  for (const auto& element : *bom) {
    auto group = json::get_string(element, "group_name");
    if (group && group->size() == 11 && text::ascii_iequals(*group, "main fabric")) {
      line = &element;
      break;
    }
  }
  auto component = json::get_string(*line, "component");
  return component ? Json(*component) : Json(nullptr);
}

Json pack_facts_of(const Json& snapshot) {
  Json colourways = Json::array();
  Json expected = Json::array();
  int64_t pom_count = 0;
  if (snapshot.is_object()) {
    if (auto it = snapshot.find("colourways"); it != snapshot.end() && it->is_array()) {
      for (const auto& element : *it) {
        if (auto name = json::get_string(element, "name")) colourways.push_back(*name);
      }
    }
    if (auto it = snapshot.find("poms"); it != snapshot.end() && it->is_array()) {
      pom_count = static_cast<int64_t>(it->size());
    }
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
  if (!rfq_recipient_id) return false;
  return db.query_int64("SELECT count(*) FROM job_sync_state WHERE rfq_recipient_id = ?1",
                        *rfq_recipient_id) > 0;
}

Json production_order_summary_to_json(db::Connection& db, const ProductionOrder& order) {
  Json out = production_order_to_json(order);
  const int64_t produced = db.query_int64(
      "SELECT COALESCE(SUM(produced_qty), 0) FROM production_quantities WHERE "
      "production_order_id = ?1",
      order.id);
  auto vendor = vendors::load_vendor(db, order.vendor_id);
  auto style = seasons::get_style(db, order.style_id);
  const bool direct = !order.rfq_packet_id && !order.rfq_recipient_id;
  out["direct"] = direct;
  out["origin"] = direct ? "direct" : "rfq";
  out["vendor_name"] = vendor ? Json(vendor->name) : Json(nullptr);
  out["vendor_blacklisted"] = vendor ? Json(vendor->blacklisted) : Json(nullptr);
  out["style_code"] = style ? Json(style->code) : Json(nullptr);
  out["style_name"] = style ? Json(style->name) : Json(nullptr);
  out["produced_total"] = produced;
  out["percent_complete"] = percent_complete(produced, order.quantity_total);
  return out;
}

std::optional<Json> production_order_detail_to_json(db::Connection& db, int64_t id) {
  auto order = load_production_order(db, id);
  if (!order) return std::nullopt;
  Json out = production_order_summary_to_json(db, *order);
  const auto version = require_version_with_snapshot(db, order->tech_pack_id, order->version_id);
  const Json& snapshot = version.snapshot;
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
    if (auto packet = rfq::load_rfq_packet(db, *order->rfq_packet_id)) {
      out["packet"] = Json{{"id", packet->id},
                           {"packet_no", packet->packet_no},
                           {"packet_type", packet->packet_type}};
    }
  }
  if (order->rfq_recipient_id) {
    if (auto recipient = rfq::load_rfq_recipient(db, *order->rfq_recipient_id)) {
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
  if (!view) throw CoreError::not_found("production order", id);
  return ApiReply{status, std::move(*view)};
}

ApiReply handle_get_production_orders(CoreState& core, std::string_view raw_query) {
  auto vendor_id = parse_query_id(raw_query, "vendor_id");
  auto style_id = parse_query_id(raw_query, "style_id");
  auto recipient_id = parse_query_id(raw_query, "rfq_recipient_id");
  auto status = query_param(raw_query, "status");
  Json summaries = Json::array();
  for (const auto& order :
       list_production_orders(core.db, status, vendor_id, style_id, recipient_id)) {
    summaries.push_back(production_order_summary_to_json(core.db, order));
  }
  return ApiReply{200, Json{{"production_orders", std::move(summaries)}}};
}

ApiReply handle_get_production_orders_item(CoreState& core, std::string_view id_segment) {
  return respond_with_production_order(core, parse_path_id(id_segment), 200);
}

}  // namespace loomaris::production
