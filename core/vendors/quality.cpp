/*
 * Serves a vendor's quality events: one handler lists them with a count of fails, the other
 * validates a posted event and hands it to record_vendor_qc_event. Both answer not found for an
 * unknown vendor, the first through require_vendor and the second through the recording call.
 * Reading goes through one query, one row mapper and one JSON writer, which have to agree on the
 * columns.
 */
#include "vendors/quality.hpp"

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "people/modules.hpp"
#include "vendors/vendors.hpp"

namespace loomaris::vendors {

namespace {

// Columns are read by position, so these indexes must follow the SELECT list in
// list_vendor_qc_events.
VendorQcEvent map_qc_row(const db::Statement& row) {
  VendorQcEvent e;
  e.id = row.get_int64(0);
  e.vendor_id = row.get_int64(1);
  e.style_id = row.get_opt_int64(2);
  e.result = row.get_text(3);
  e.aql_level = row.get_opt_text(4);
  e.note = row.get_opt_text(5);
  e.created_at = row.get_text(6);
  return e;
}

Vendor require_vendor(db::Connection& db, int64_t id) {
  auto vendor = load_vendor(db, id);
  if (!vendor) throw CoreError::not_found("vendor", id);
  return std::move(*vendor);
}

}  // namespace

std::vector<VendorQcEvent> list_vendor_qc_events(db::Connection& db, int64_t vendor_id) {
  // Ordering by id keeps events apart that share a created_at, whose default has a resolution of
  // one second.
  return db.query_rows(
      "SELECT id, vendor_id, style_id, result, aql_level, note, created_at FROM vendor_qc_events "
      "WHERE vendor_id = ?1 ORDER BY id DESC",
      map_qc_row, vendor_id);
}

void write_vendor_qc_event(json::StreamWriter& out, const VendorQcEvent& e) {
  out.begin_object();
  out.key("aql_level").value(e.aql_level);
  out.key("created_at").value(e.created_at);
  out.key("id").value(e.id);
  out.key("note").value(e.note);
  out.key("result").value(e.result);
  out.key("style_id").value(e.style_id);
  out.key("vendor_id").value(e.vendor_id);
  out.end_object();
}

ApiReply handle_get_vendors_qc(CoreState& core, std::string_view id_segment) {
  int64_t id = parse_path_id(id_segment);
  // Separates an unknown vendor, which is refused, from one without events, which gets an empty
  // array and a fail_count of 0.
  require_vendor(core.db, id);
  auto events = list_vendor_qc_events(core.db, id);
  int64_t fail_count = 0;
  json::StreamWriter out;
  out.begin_object();
  out.key("events").begin_array();
  for (const auto& e : events) {
    if (e.result == "fail") ++fail_count;
    write_vendor_qc_event(out, e);
  }
  out.end_array();
  // Written after the array because the fails are counted in the same pass that streams the
  // events.
  out.key("fail_count").value(fail_count);
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_post_vendors_qc(CoreState& core, std::string_view id_segment,
                                const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  // Comes after the id and body checks, so a malformed request is refused as such even while the
  // module is off.
  people::require_module_on(core, "vendors");
  std::string result = require_text_field(obj, "result");
  if (result != "pass" && result != "fail") {
    throw validation_refusal("field 'result' must be \"pass\" or \"fail\"");
  }
  QcEventInput input;
  input.vendor_id = id;
  // Anything but a JSON integer that fits names no style, without a refusal.
  input.style_id = json::get_i64(obj, "style_id");
  input.result = result == "fail" ? QcResult::Fail : QcResult::Pass;
  input.aql_level = json::get_string(obj, "aql_level");
  input.note = json::get_string(obj, "note");
  QcRecorded recorded = record_vendor_qc_event(core.db, input);
  // Loaded after recording, so the blacklisted flag in the reply includes a change this very event
  // made.
  Vendor vendor = require_vendor(core.db, id);
  Json out = Json::object();
  out["blacklisted_now"] = recorded.blacklisted_now;
  out["event_id"] = recorded.event_id;
  out["fail_count"] = recorded.fail_count;
  out["vendor"] = serialize_vendor(vendor);
  return ok_reply(std::move(out));
}

}  // namespace loomaris::vendors
