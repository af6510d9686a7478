/*
 * Checks what a packet may be composed from and computes the hash that identifies its content. The
 * checks throw on refusal and some hand back what a later step needs: the seal check gives the
 * parsed snapshot with its hash, the cost sheet check gives the sheet from which packet_currency
 * takes its default. The hash covers the commercial fields, the pack's hash and the grid.
 * stored_rfq_packet_hash feeds the stored values through the same function, so that its result can
 * be compared with the saved hash.
 */
#include "rfq/packet_rules.hpp"

#include "base/core_error.hpp"
#include "base/digest.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "rfq/records.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::rfq {

namespace {

// Ranks the titles so that "or beyond" becomes a number comparison. The match is exact, and an
// unlisted title ranks 0, below what either rule needs.
int lifecycle_level(std::string_view title) {
  if (title == "Issued for Proto") return 1;
  if (title == "PP Approved") return 2;
  if (title == "Approved for Bulk") return 3;
  return 0;
}

}  // namespace

void check_packet_type(std::string_view packet_type) {
  if (packet_type != "sample" && packet_type != "bulk" && packet_type != "sample_and_bulk") {
    throw CoreError::validation("packet_type must be one of: sample, bulk, sample_and_bulk");
  }
}

// Expects a type that check_packet_type has passed: whatever is not "sample" is held to the bulk
// rule. At "PP Approved" (level 2) a sample passes, since 2 is not below 1, while "bulk" and
// "sample_and_bulk" are refused, since 2 is below 3.
void check_rfq_lifecycle_rule(std::string_view packet_type, const lab::TechPackVersion& version) {
  if (!version.issued_at) {
    throw CoreError::validation(version.version_label +
                                " is still the working draft — an RFQ packet is composed from a "
                                "frozen version. Freeze it first.");
  }
  int level = lifecycle_level(version.lifecycle_status);
  if (packet_type == "sample") {
    if (level < 1) {
      throw CoreError::validation(
          "a sample RFQ needs a pack version issued for proto or beyond — " +
          version.version_label + " was frozen at \"" + version.lifecycle_status +
          "\". Move the pack lifecycle forward and freeze a new version first.");
    }
    return;
  }
  if (level < 3) {
    throw CoreError::validation("a bulk RFQ needs the pack Approved for Bulk — " +
                                version.version_label + " was frozen at \"" +
                                version.lifecycle_status +
                                "\". Approve the pack for bulk and freeze a new version first.");
  }
}

FrozenSnapshot verify_frozen_version_fingerprint(db::Connection& db, int64_t version_id) {
  auto row = db.query_row(
      "SELECT snapshot_json, snapshot_hash FROM tech_pack_versions WHERE id = ?1",
      [](const db::Statement& st) { return std::pair(st.get_text(0), st.get_text(1)); },
      version_id);
  if (!row) throw CoreError::not_found("tech pack version", version_id);
  // The hash is taken over the stored text itself, before parsing, so even a change of white space
  // in snapshot_json breaks the seal.
  if (sha256_hex(row->first) != row->second) {
    throw CoreError::validation(
        "the frozen version's saved content does not match its fingerprint — it may have been "
        "damaged. Freeze a new version before composing an RFQ packet.");
  }
  std::string error;
  auto parsed = json::try_parse_strict(row->first, &error);
  if (!parsed) throw CoreError::json(error);
  return FrozenSnapshot{std::move(row->first), std::move(*parsed), std::move(row->second)};
}

std::optional<costing::CostSheet> require_approved_cost_sheet(
    db::Connection& db, int64_t style_id, std::optional<int64_t> cost_sheet_id) {
  if (!cost_sheet_id) return std::nullopt;
  auto sheet = costing::load_cost_sheet(db, *cost_sheet_id);
  if (!sheet) throw CoreError::not_found("cost sheet", *cost_sheet_id);
  if (sheet->style_id != style_id) {
    throw CoreError::validation("that cost sheet belongs to a different style");
  }
  if (sheet->status != costing::kApproved) {
    throw CoreError::validation("cost sheet #" + text::int_to_text(sheet->sheet_no) +
                                " is still a draft — approve it before quoting its numbers in an "
                                "RFQ packet");
  }
  return sheet;
}

std::optional<std::string> packet_currency(const std::optional<std::string>& given,
                                           const std::optional<costing::CostSheet>& sheet) {
  // A blank text counts as not given; any other is returned as it stands, untrimmed.
  if (given && !text::is_blank(*given)) return given;
  if (sheet) return sheet->currency;
  return std::nullopt;
}

int64_t grid_total(const std::vector<QuantityRow>& grid) {
  if (grid.empty()) throw CoreError::validation("the packet needs at least one quantity row");
  int64_t total = 0;
  for (const auto& row : grid) {
    // Checked because overflow of a signed sum is undefined behaviour in C++. Rows of quantity 0
    // are accepted, so a grid can total 0.
    auto sum = text::checked_add(total, row.quantity);
    if (!sum)
      throw CoreError::validation("the packet's quantities add up beyond the largest number");
    total = *sum;
  }
  return total;
}

int64_t count_rfq_packets(db::Connection& db) {
  return db.query_int64("SELECT count(*) FROM rfq_packets");
}

std::string rfq_packet_hash_text(const PacketHashInput& in, const std::vector<QuantityRow>& rows) {
  std::vector<Json> objects;
  objects.reserve(rows.size());
  for (const auto& row : rows) objects.push_back(quantity_row_to_json(row));
  // Sorting keeps the hash from depending on the order in which the rows were entered or stored.
  sort_quantity_rows(objects);
  // An unset value goes through or_null and keeps its member. Member names and the format text are
  // part of the hashed bytes, so changing one makes recomputed hashes differ from those already
  // stored.
  Json document{
      {"cost_sheet_id", or_null(in.cost_sheet_id)},
      {"currency", or_null(in.currency)},
      {"format", "loomaris-rfq-packet"},
      {"notes", or_null(in.notes)},
      {"pack_snapshot_hash", in.pack_snapshot_hash},
      {"packet_type", in.packet_type},
      {"quantities", Json(std::move(objects))},
      {"response_due_date", or_null(in.response_due_date)},
      {"terms", or_null(in.terms)},
  };
  return json::to_compact(document);
}

std::string rfq_packet_hash(const PacketHashInput& input, const std::vector<QuantityRow>& rows) {
  return sha256_hex(rfq_packet_hash_text(input, rows));
}

// Row ids are left out, so a grid deleted and inserted again with the same content hashes alike.
std::vector<QuantityRow> stored_quantity_rows(db::Connection& db, int64_t packet_id) {
  std::vector<QuantityRow> rows;
  for (const auto& row : list_rfq_quantities(db, packet_id)) {
    rows.push_back(QuantityRow{row.colourway_id, row.size_label, row.ratio, row.quantity});
  }
  return rows;
}

std::string stored_rfq_packet_hash(db::Connection& db, const RfqPacket& packet,
                                   std::string_view pack_snapshot_hash) {
  // Filled by position: terms, notes, response_due_date and currency share one type in
  // PacketHashInput, so a swap would compile and silently change the hash.
  return rfq_packet_hash(PacketHashInput{std::string(pack_snapshot_hash), packet.packet_type,
                                         packet.terms, packet.notes, packet.response_due_date,
                                         packet.currency, packet.cost_sheet_id},
                         stored_quantity_rows(db, packet.id));
}

// Only inserts: rows already stored for the packet stay unless they were removed before the call.
void insert_quantity_rows(db::Connection& db, int64_t packet_id,
                          const std::vector<QuantityRow>& rows) {
  for (const auto& row : rows) {
    db.execute(
        "INSERT INTO rfq_quantities (rfq_packet_id, colourway_id, size_label, ratio, quantity) "
        "VALUES (?1, ?2, ?3, ?4, ?5)",
        packet_id, row.colourway_id, row.size_label, row.ratio, row.quantity);
  }
}

}  // namespace loomaris::rfq
