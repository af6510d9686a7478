/*
 * Creates, loads and lists vendors, with the SELECT, the row reading and the JSON all derived from
 * VendorTable, so a field added there reaches each of them.
 */
#include "vendors/vendors.hpp"

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "people/modules.hpp"

namespace loomaris::vendors {

namespace {

// Shared by list_vendors and the GET handler, so both give the same vendors in the same order;
// each must bind kStageUnlisted as ?1.
const std::string& list_sql() {
  static const std::string sql =
      db::select_from<VendorTable>() + " WHERE stage != ?1 ORDER BY name ASC";
  return sql;
}

}  // namespace

bool vendor_exists(db::Connection& db, int64_t id) {
  return db
      .query_row(
          "SELECT id FROM vendors WHERE id = ?1", [](const db::Statement&) { return true; }, id)
      .has_value();
}

std::optional<Vendor> load_vendor(db::Connection& db, int64_t id) {
  static const std::string sql = db::select_from<VendorTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<VendorTable>, id);
}

std::vector<Vendor> list_vendors(db::Connection& db) {
  return db.query_rows(list_sql(), db::read_row<VendorTable>, kStageUnlisted);
}

void write_vendor(json::StreamWriter& out, const Vendor& vendor) {
  db::write_json<VendorTable>(out, vendor);
}

Json serialize_vendor(const Vendor& vendor) {
  return db::to_json<VendorTable>(vendor);
}

ApiReply handle_post_vendors(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "vendors");
  std::string name = require_text_field(obj, "name");
  // Only a JSON string is a kind; any other value stores none.
  std::optional<std::string> kind = json::get_string(obj, "kind");
  // The other columns take their schema defaults, among them stage 'new' and source 'local'.
  core.db.execute("INSERT INTO vendors (name, kind) VALUES (?1, ?2)", name, kind);
  // Read back because the database fills in the id, the defaults and the creation time.
  auto vendor = load_vendor(core.db, core.db.last_insert_rowid());
  if (!vendor) throw CoreError::internal("vendor vanished after create");
  return ApiReply{201, serialize_vendor(*vendor)};
}

ApiReply handle_get_vendors(CoreState& core) {
  json::StreamWriter out;
  out.begin_object();
  out.key("vendors").begin_array();
  // Streams each row straight into the reply instead of collecting a vector first, as list_vendors
  // does.
  auto st = core.db.cached(list_sql());
  st.bind(1, kStageUnlisted);
  while (st.step()) write_vendor(out, db::read_row<VendorTable>(st));
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

}  // namespace loomaris::vendors
