// Workspaces for the production suite: the quotation workspace (users, style
// PJ-01 with its pack) with a frozen version, a vendor, and packets whose
// recipients accepted, their grids and quotes; short readers of what a
// placement wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "rfq/rfq_fixture.hpp"
#include "support/replies.hpp"

namespace loomaris::testing {

class ProductionWorkspace : public RfqWorkspace {
 public:
  // Version 1 of pack 1 (colourways 5 Navy and 7 Sand, sizes S M L XL) and vendor "Tex Ltd".
  ProductionWorkspace()
      : version_id(version(two_colourway_snapshot())), vendor_id(vendor("Tex Ltd")) {}

  // A packet of `type` on version 1 with a grid of two rows per colourway and
  // a recipient in `status`; the recipient's id.
  int64_t accepted_recipient(const std::string& type = "bulk",
                             const std::string& status = "accepted",
                             std::optional<std::string> currency = std::nullopt) {
    int64_t packet_id = packet(version_id, "PJ-01-RFQ-" + std::to_string(++packets_));
    db().execute("UPDATE rfq_packets SET packet_type = ?1, currency = ?2 WHERE id = ?3", type,
                 currency, packet_id);
    db().execute(
        "INSERT INTO rfq_quantities (rfq_packet_id, colourway_id, size_label, ratio, quantity) "
        "VALUES (?1, 5, 'S', 2, 40), (?1, 5, 'M', 3, 60), (?1, 7, 'S', NULL, 30), (?1, 7, 'M', "
        "0, 45)",
        packet_id);
    return recipient(packet_id, vendor_id, status);
  }
  void quote(int64_t recipient_id, std::optional<int64_t> unit_cost,
             std::optional<int64_t> lead_days) {
    db().execute(
        "INSERT INTO rfq_quotes (rfq_recipient_id, unit_cost_minor, lead_days) VALUES (?1, ?2, "
        "?3)",
        recipient_id, unit_cost, lead_days);
  }

  ApiReply place(Json body) { return call("POST", "/api/v1/production/orders", std::move(body)); }
  // A direct bulk order of `total` pieces on `version`; its id.
  int64_t place_direct(int64_t version, int64_t total = 100) {
    auto reply = place(Json{{"vendor_id", vendor_id},
                            {"version_id", version},
                            {"order_kind", "bulk"},
                            {"quantity_total", total}});
    EXPECT_EQ(reply.status, 201) << reply.body.dump();
    return reply.body["id"].get<int64_t>();
  }
  ApiReply transition(int64_t id, Json body) {
    return call("POST", "/api/v1/production/orders/" + std::to_string(id) + "/transition",
                std::move(body));
  }
  ApiReply order(int64_t id) {
    return call("GET", "/api/v1/production/orders/" + std::to_string(id));
  }

  // Rows of every production table and the production audit rows, to show nothing was written.
  std::string written() {
    return text(
        "SELECT (SELECT count(*) FROM production_orders) || '/' || (SELECT count(*) FROM "
        "production_quantities) || '/' || (SELECT count(*) FROM production_milestones) || '/' || "
        "(SELECT count(*) FROM audit_log WHERE action LIKE 'production.%')");
  }

  const int64_t version_id;
  const int64_t vendor_id;

 private:
  int packets_ = 0;
};

}  // namespace loomaris::testing
