/*
 * Brings the vendors table in line with a directory fetched from the service and answers with the
 * counts and the resulting list. The request handler reads the connection details under the core
 * lock, fetches without it, then takes it again for the writes. Within that second hold, entries
 * are upserted first, rows missing from the directory are unlisted next, and the reply is read
 * back last, so it shows what the run wrote.
 */
#include "vendors/directory_sync.hpp"

#include <unordered_set>

#include "db/db_clock.hpp"
#include "service/dispatch_endpoints.hpp"
#include "service/service_reply.hpp"
#include "text/unicode.hpp"
#include "vendors/vendors.hpp"

namespace loomaris::vendors {

namespace {

// Written on update as well as on insert, so a vendor that was unlisted and is listed again
// returns to this stage.
constexpr const char* kStageApproved = "approved";

// Trimmed, and none when nothing is left.
std::optional<std::string> trimmed(const std::string& text) {
  std::string_view t = text::trim_unicode_ws(text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

void upsert_directory_vendor(db::Connection& db, const service::DirectoryVendor& v,
                             const std::string& synced_at) {
  std::optional<std::string> city = trimmed(v.city);
  std::optional<std::string> country = trimmed(v.country);
  std::optional<std::string> capabilities = trimmed(v.capabilities);
  std::optional<std::string> capacity = trimmed(v.capacity);
  std::optional<std::string> rate = trimmed(v.rate);
  std::optional<std::string> pay_basis = trimmed(v.pay_basis);
  // A vendor added by hand has a NULL service_id, which never equals a bound id, so it cannot
  // match here. Should several rows share an id, the lowest row is the one updated on each run.
  std::optional<int64_t> found = db.query_row(
      "SELECT id FROM vendors WHERE service_id = ?1 ORDER BY id LIMIT 1",
      [](const db::Statement& row) { return row.get_int64(0); }, v.id);
  if (found) {
    // The directory's values replace the stored ones even when blank: a city of spaces trims to
    // none and clears the earlier city.
    db.execute(
        "UPDATE vendors SET name = ?1, kind = ?2, stage = ?3, city = ?4, country = ?5, "
        "capabilities = ?6, capacity = ?7, sample_cost = ?8, rate = ?9, pay_basis = ?10, "
        "synced_at = ?11 WHERE id = ?12",
        v.business_name, v.type, kStageApproved, city, country, capabilities, capacity,
        v.sample_cost, rate, pay_basis, synced_at, *found);
    return;
  }
  // The source literal matters: the unlisting pass selects on it. The stage is given because the
  // column's default is 'new'.
  db.execute(
      "INSERT INTO vendors (name, kind, stage, source, service_id, city, country, capabilities, "
      "capacity, sample_cost, rate, pay_basis, synced_at) "
      "VALUES (?1, ?2, ?3, 'service', ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
      v.business_name, v.type, kStageApproved, v.id, city, country, capabilities, capacity,
      v.sample_cost, rate, pay_basis, synced_at);
}

std::string sync_reply_text(db::Connection& db, const DirectorySyncCounts& counts) {
  json::StreamWriter out;
  out.begin_object();
  out.key("synced").value(counts.synced);
  out.key("unlisted").value(counts.unlisted);
  out.key("vendors").begin_array();
  // Read from the table, not from the directory, so vendors added by hand appear too.
  for (const Vendor& v : list_vendors(db)) write_vendor(out, v);
  out.end_array();
  out.end_object();
  return out.take();
}

}  // namespace

// Listed ids are collected while upserting, then stored service vendors are checked against them.
// With 7 and 9 in the directory and 7 and 8 stored, synced is 2 and unlisted is 1. An empty
// directory unlists every service vendor.
DirectorySyncCounts apply_vendor_directory(db::Connection& db,
                                           const std::vector<service::DirectoryVendor>& directory,
                                           const std::string& synced_at) {
  DirectorySyncCounts counts;
  std::unordered_set<int64_t> listed;
  for (const service::DirectoryVendor& v : directory) {
    upsert_directory_vendor(db, v, synced_at);
    listed.insert(v.id);
    ++counts.synced;
  }
  // Rows already unlisted are left out, so the count covers only vendors whose stage changes in
  // this run.
  auto pairs = db.query_rows(
      "SELECT id, service_id FROM vendors WHERE source = 'service' AND stage != ?1",
      [](const db::Statement& row) { return std::make_pair(row.get_int64(0), row.get_int64(1)); },
      kStageUnlisted);
  for (const auto& [id, service_id] : pairs) {
    if (listed.count(service_id)) continue;
    db.execute("UPDATE vendors SET stage = ?1 WHERE id = ?2", kStageUnlisted, id);
    ++counts.unlisted;
  }
  return counts;
}

ApiReply handle_post_vendors_sync(SharedCore& shared) {
  std::optional<service::ServiceConnection> link =
      shared.with_lock([](CoreState& c) { return service::service_connection(c); });
  if (!link) {
    throw CoreError::service(503, "licence_service_unconfigured",
                             "this build has no licence-service connection; vendor directory "
                             "sync is unavailable");
  }
  service::ServiceResult<service::VendorDirectory> answer =
      service::fetch_vendor_directory(link->context, link->credentials);
  // Thrown before the lock is retaken, so a failed fetch leaves the table as it was.
  if (const auto* failure = std::get_if<service::ServiceError>(&answer)) {
    throw service::service_failure(*failure);
  }
  const auto& directory = std::get<service::VendorDirectory>(answer).vendors;
  return shared.with_lock([&](CoreState& c) {
    db::Transaction tx(c.db);
    DirectorySyncCounts counts = apply_vendor_directory(c.db, directory, db::db_now_iso8601(c.db));
    // Built before the commit, so an error while reading the list back also keeps the commit from
    // being reached.
    std::string reply = sync_reply_text(c.db, counts);
    tx.commit();
    return ok_text_reply(std::move(reply));
  });
}

}  // namespace loomaris::vendors
