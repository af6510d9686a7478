// The material lines of a cost sheet, derived from the bill of materials of
// its source tech pack version, and the hash that tells when they went stale.
//
// The hash covers only what costing reads of each BOM line (twelve fields), so
// editing a colour or a placement leaves a sheet current while a new wastage,
// unit cost, unit or order makes a draft stale. Only drafts can be stale:
// approved and superseded sheets keep the lines they were approved with.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "costing/cost_records.hpp"
#include "db/sqlite.hpp"
#include "lab/section_rows.hpp"

namespace loomaris::costing {

// SHA-256 (lowercase hex) of the canonical compact JSON array of the lines'
// costing fields, in the order given; "[]" for none. Pure.
std::string compute_bom_hash(std::span<const lab::BomLine> bom);

struct StaleState {
  bool stale = false;
  // Present exactly when stale.
  std::optional<std::string> reason;
};

// A draft with a source version is stale unless its stored hash equals the
// fresh hash of that version's BOM. Throws the database error of the read.
StaleState cost_sheet_stale_reason(db::Connection& db, const CostSheet& sheet);

// The line type of a BOM group: fabric, embroidery/print, packaging,
// transport, finishing or trim, by the first word the lower-cased name holds.
std::string_view line_type_for_group(std::string_view group_name);

// One sheet, one currency: every BOM line priced in a currency (not blank once
// trimmed) must be priced in `sheet_currency`, compared upper-cased. Throws
// the validation error naming the first line that is not.
void check_one_currency(std::span<const lab::BomLine> bom, std::string_view sheet_currency);

// Replaces the sheet's derived lines by one fresh line per BOM line, leaving
// manual lines as they are; the totals are the calculation's. Refuses a BOM in
// another currency before anything changes. Runs inside the caller's transaction.
void regenerate_bom_cost_lines(db::Connection& db, const CostSheet& sheet,
                               std::span<const lab::BomLine> bom);

// Regenerates the sheet's material lines from the version's BOM and stores the
// BOM's hash on the sheet: what creation and recalculation do before the
// calculation. Runs inside the caller's transaction.
void refresh_material_lines(db::Connection& db, const CostSheet& sheet, int64_t version_id);

}  // namespace loomaris::costing
