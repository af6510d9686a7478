/*
 * Stores one quality event, recounts the vendor's fails from the table and blacklists the vendor
 * when the rule is met.
 */
#include "vendors/quality_events.hpp"

#include "base/core_error.hpp"
#include "vendors/vendors.hpp"

namespace loomaris::vendors {

QcRecorded record_vendor_qc_event(db::Connection& db, const QcEventInput& input) {
  if (!load_vendor(db, input.vendor_id)) throw CoreError::not_found("vendor", input.vendor_id);
  bool fail = input.result == QcResult::Fail;
  db.execute(
      "INSERT INTO vendor_qc_events (vendor_id, style_id, result, aql_level, note) "
      "VALUES (?1, ?2, ?3, ?4, ?5)",
      input.vendor_id, input.style_id, fail ? "fail" : "pass", input.aql_level, input.note);
  QcRecorded out;
  out.event_id = db.last_insert_rowid();
  out.fail_count = db.query_int64(
      "SELECT count(*) FROM vendor_qc_events WHERE vendor_id = ?1 AND result = 'fail'",
      input.vendor_id);
  // The count includes the row just inserted: a first fail gives 1 and changes nothing, a second
  // gives 2 and blacklists. On a third, the blacklisted = 0 condition matches no row, so
  // blacklisted_now stays false.
  if (fail && out.fail_count >= 2) {
    out.blacklisted_now =
        db.execute("UPDATE vendors SET blacklisted = 1 WHERE id = ?1 AND blacklisted = 0",
                   input.vendor_id) > 0;
  }
  return out;
}

}  // namespace loomaris::vendors
