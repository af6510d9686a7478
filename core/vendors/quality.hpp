// Quality events of a vendor as the vendors screens read and record them
// (the rule itself is vendors/quality_events.hpp).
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
#include "vendors/quality_events.hpp"

namespace loomaris::vendors {

struct VendorQcEvent {
  int64_t id = 0;
  int64_t vendor_id = 0;
  std::optional<int64_t> style_id;
  std::string result;  // 'pass' or 'fail'
  std::optional<std::string> aql_level;
  std::optional<std::string> note;
  std::string created_at;
};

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
