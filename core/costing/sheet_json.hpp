// The JSON form of a cost sheet: its 26 fields, its lines and its stale state
// (29 keys), written straight to text through the stream writer. The stale
// state is computed from the source BOM every time a sheet is written, so a
// view is always current.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "costing/cost_records.hpp"
#include "costing/material_lines.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "json/stream_writer.hpp"

namespace loomaris::costing {

// What the JSON form of a sheet is written from.
struct CostSheetDocument {
  CostSheet sheet;
  std::vector<CostLine> lines;
  StaleState stale;
  // Only in the replies of a creation or an approval that left a target price
  // uncopied because the sheet's currency is not the workspace's: the key
  // `target_price_note` saying so. Absent otherwise, and never in a view.
  std::optional<std::string> target_price_note;
};

// The sheet with its lines and stale state, read now.
CostSheetDocument load_cost_sheet_document(db::Connection& db, CostSheet sheet);

void write_cost_line(json::StreamWriter& out, const CostLine& line);
void write_cost_sheet(json::StreamWriter& out, const CostSheetDocument& doc);

// The sheet's JSON object as a tree.
Json cost_sheet_to_json(db::Connection& db, const CostSheet& sheet);
// The JSON text of the sheet with that id; none when there is no such sheet.
std::optional<std::string> cost_sheet_view(db::Connection& db, int64_t id,
                                           std::optional<std::string> target_price_note = {});

// `status` with the sheet's view; 404 "cost sheet not found: id {}" when it is gone.
ApiReply cost_sheet_reply(CoreState& core, int64_t id, uint16_t status = 200,
                          std::optional<std::string> target_price_note = {});
// 201 with the view of a newly made sheet.
ApiReply cost_sheet_created_reply(CoreState& core, int64_t id,
                                  std::optional<std::string> target_price_note = {});

}  // namespace loomaris::costing
