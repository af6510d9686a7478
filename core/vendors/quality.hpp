// Quality events of a vendor and the blacklist rule: every pass or fail is
// kept, and the fail after which a vendor has two or more fails on record
// blacklists it for good. Passes do not offset fails, and nothing sets a
// vendor back. Production's quality checks record their results here too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "json/stream_writer.hpp"

namespace loomaris::vendors {

enum class QcResult { Pass, Fail };

struct VendorQcEvent {
  int64_t id = 0;
  int64_t vendor_id = 0;
  std::optional<int64_t> style_id;
  std::string result;  // 'pass' or 'fail'
  std::optional<std::string> aql_level;
  std::optional<std::string> note;
  std::string created_at;
};

struct QcEventInput {
  int64_t vendor_id = 0;
  std::optional<int64_t> style_id;
  QcResult result = QcResult::Pass;
  std::optional<std::string> aql_level;
  std::optional<std::string> note;
};

struct QcRecorded {
  int64_t event_id = 0;
  int64_t fail_count = 0;        // every fail of the vendor on record, this one included
  bool blacklisted_now = false;  // this call blacklisted the vendor
};

// Records the event and runs the rule, statement by statement: an event once
// inserted stays. Not found for "vendor" when there is no such vendor; a
// style id that names no style fails the foreign key (a constraint error)
// and records nothing.
QcRecorded record_vendor_qc_event(db::Connection& db, const QcEventInput& input);

// The vendor's events, newest first.
std::vector<VendorQcEvent> list_vendor_qc_events(db::Connection& db, int64_t vendor_id);
void write_vendor_qc_event(json::StreamWriter& out, const VendorQcEvent& event);

// GET /vendors/{id}/qc — no guard — 400 invalid id; 404 vendor.
ApiReply handle_get_vendors_qc(CoreState& core, std::string_view id_segment);
// POST /vendors/{id}/qc — the vendors module gate — 400 invalid id, body, result; 403 module
// switched off; 404 vendor; 409 unknown style.
ApiReply handle_post_vendors_qc(CoreState& core, std::string_view id_segment,
                                const std::optional<Json>& body);

}  // namespace loomaris::vendors
