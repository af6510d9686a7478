// The rules a packet's content is held to when it is made and when it is
// edited: the packet types, the lifecycle a version must have reached, the
// seal of the frozen version, the approved cost sheet, the currency default,
// and the packet hash that fingerprints what the vendors are asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "costing/cost_records.hpp"
#include "db/sqlite.hpp"
#include "lab/pack_records.hpp"
#include "rfq/quantity_grid.hpp"
#include "rfq/records.hpp"

namespace loomaris::rfq {

// "sample", "bulk" or "sample_and_bulk", compared exactly; else the
// validation error "packet_type must be one of: sample, bulk, sample_and_bulk".
void check_packet_type(std::string_view packet_type);

// A frozen version at a lifecycle the packet type needs: a sample needs
// "Issued for Proto" or beyond, the bulk types "Approved for Bulk". Validation errors.
void check_rfq_lifecycle_rule(std::string_view packet_type, const lab::TechPackVersion& version);

struct FrozenSnapshot {
  std::string text;
  Json snapshot;
  std::string snapshot_hash;
};

// The version's stored snapshot, only when it still hashes to its seal. Not
// found for "tech pack version"; a validation error for a broken seal; a JSON
// error for a text that does not parse.
FrozenSnapshot verify_frozen_version_fingerprint(db::Connection& db, int64_t version_id);

// The approved sheet of the style, or none without an id. Not found for
// "cost sheet"; validation errors for another style's sheet or one not approved.
std::optional<costing::CostSheet> require_approved_cost_sheet(db::Connection& db, int64_t style_id,
                                                              std::optional<int64_t> cost_sheet_id);

// The given currency unless blank, else the sheet's, else none.
std::optional<std::string> packet_currency(const std::optional<std::string>& given,
                                           const std::optional<costing::CostSheet>& sheet);

// The validation error "the packet needs at least one quantity row" for an
// empty grid; else the sum of its quantities.
int64_t grid_total(const std::vector<QuantityRow>& grid);

int64_t count_rfq_packets(db::Connection& db);

// What the packet hash is taken over, besides its grid.
struct PacketHashInput {
  std::string pack_snapshot_hash;
  std::string packet_type;
  std::optional<std::string> terms;
  std::optional<std::string> notes;
  std::optional<std::string> response_due_date;
  std::optional<std::string> currency;
  std::optional<int64_t> cost_sheet_id;
};

// The canonical compact text the hash is taken over (rows in canonical order).
std::string rfq_packet_hash_text(const PacketHashInput& input,
                                 const std::vector<QuantityRow>& rows);
// Its SHA-256 as 64 lower-case hex characters.
std::string rfq_packet_hash(const PacketHashInput& input, const std::vector<QuantityRow>& rows);

// The packet's stored grid as hashed rows, in stored order.
std::vector<QuantityRow> stored_quantity_rows(db::Connection& db, int64_t packet_id);

// The packet hash recomputed from the packet's stored values and grid over
// `pack_snapshot_hash`: equal to its stored snapshot_hash while the packet is
// unchanged since it was composed or last edited.
std::string stored_rfq_packet_hash(db::Connection& db, const RfqPacket& packet,
                                   std::string_view pack_snapshot_hash);

// Replaces the packet's grid by `rows`, in their order.
void insert_quantity_rows(db::Connection& db, int64_t packet_id,
                          const std::vector<QuantityRow>& rows);

}  // namespace loomaris::rfq
