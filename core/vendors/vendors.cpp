#include "vendors/vendors.hpp"

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "people/modules.hpp"

namespace loomaris::vendors {

namespace {

const std::string& list_sql() {
  static const std::string sql =
      std::string("SELECT ") + kVendorColumns + " FROM vendors WHERE stage != ?1 ORDER BY name ASC";
  return sql;
}

}  // namespace

Vendor map_vendors_row(const db::Statement& row) {
  Vendor v;
  v.id = row.get_int64(0);
  v.name = row.get_text(1);
  v.kind = row.get_opt_text(2);
  v.stage = row.get_text(3);
  v.blacklisted = row.get_bool(4);
  v.created_at = row.get_text(5);
  v.source = row.get_text(6);
  v.service_id = row.get_opt_int64(7);
  v.city = row.get_opt_text(8);
  v.country = row.get_opt_text(9);
  v.capabilities = row.get_opt_text(10);
  v.capacity = row.get_opt_text(11);
  v.sample_cost = row.get_opt_int64(12);
  v.rate = row.get_opt_text(13);
  v.pay_basis = row.get_opt_text(14);
  v.synced_at = row.get_opt_text(15);
  return v;
}

std::optional<Vendor> load_vendor(db::Connection& db, int64_t id) {
  static const std::string sql =
      std::string("SELECT ") + kVendorColumns + " FROM vendors WHERE id = ?1";
  return db.query_row(sql, map_vendors_row, id);
}

std::vector<Vendor> list_vendors(db::Connection& db) {
  return db.query_rows(list_sql(), map_vendors_row, kStageUnlisted);
}

void write_vendor(json::StreamWriter& out, const Vendor& v) {
  out.begin_object();
  out.key("blacklisted").value(v.blacklisted);
  out.key("capabilities").value(v.capabilities);
  out.key("capacity").value(v.capacity);
  out.key("city").value(v.city);
  out.key("country").value(v.country);
  out.key("created_at").value(v.created_at);
  out.key("id").value(v.id);
  out.key("kind").value(v.kind);
  out.key("name").value(v.name);
  out.key("pay_basis").value(v.pay_basis);
  out.key("rate").value(v.rate);
  out.key("sample_cost").value(v.sample_cost);
  out.key("service_id").value(v.service_id);
  out.key("source").value(v.source);
  out.key("stage").value(v.stage);
  out.key("synced_at").value(v.synced_at);
  out.end_object();
}

Json serialize_vendor(const Vendor& vendor) {
  return json::tree_of(vendor, write_vendor);
}

ApiReply handle_post_vendors(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "vendors");
  std::string name = require_text_field(obj, "name");
  // Only a JSON string is a kind; any other value stores none.
  std::optional<std::string> kind = json::get_string(obj, "kind");
  core.db.execute("INSERT INTO vendors (name, kind) VALUES (?1, ?2)", name, kind);
  auto vendor = load_vendor(core.db, core.db.last_insert_rowid());
  if (!vendor) throw CoreError::internal("vendor vanished after create");
  return ApiReply{201, serialize_vendor(*vendor)};
}

ApiReply handle_get_vendors(CoreState& core) {
  json::StreamWriter out;
  out.begin_object();
  out.key("vendors").begin_array();
  auto st = core.db.cached(list_sql());
  st.bind(1, kStageUnlisted);
  while (st.step()) write_vendor(out, map_vendors_row(st));
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

}  // namespace loomaris::vendors
