// Size charts: editable, versioned grids of size labels, graded points of
// measure and production ratios. Every edit raises the version, because tech
// packs take a chart over by its version.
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

namespace loomaris::seasons {

struct SizeChart {
  int64_t id = 0;
  std::string name;
  std::optional<int64_t> category_id;
  std::string unit;
  std::vector<std::string> sizes;
  Json poms;
  Json ratios;
  std::optional<std::string> guide_id;
  std::optional<std::string> guide_name;
  std::optional<std::string> country;
  int64_t version = 1;
  std::string updated_at;
  bool archived = false;
};

std::optional<SizeChart> query_size_chart(db::Connection& db, int64_t id);
// Not found for "size chart" when there is no such chart.
SizeChart get_size_chart(db::Connection& db, int64_t id);
// The chart's JSON object; write_size_chart streams the same bytes.
void write_size_chart(json::StreamWriter& out, const SizeChart& chart);
Json size_chart_to_json(const SizeChart& chart);

// At least one label, none blank after trimming (a Validation error otherwise).
void validate_size_labels(const std::vector<std::string>& labels);
// The body's `sizes` as texts; refuses a missing member or one that is not an
// array of texts.
std::vector<std::string> read_sizes_field(const Json& body);
inline const char* default_measurement_unit() {
  return "in";
}

// POST /size-charts — size-chart edit guard (check_size_chart_edit) — 400 body, name, sizes;
// 403 denied; 404 user; 409 unknown category.
ApiReply handle_post_size_charts(CoreState& core, const std::optional<Json>& body);
// PUT /size-charts/{id} — size-chart edit guard (check_size_chart_edit) — 400 invalid id, body and
// grid checks; 403 denied; 404 size chart or user; 409 unknown category.
ApiReply handle_put_size_charts(CoreState& core, std::string_view id_segment,
                                const std::optional<Json>& body);
// GET /size-charts?category=&include_archived=&guide= — no guard — 400 category not an id.
ApiReply handle_get_size_charts(CoreState& core, std::string_view raw_query);
// GET /size-charts/{id} — no guard — 400 invalid id; 404 size chart.
ApiReply handle_get_size_charts_item(CoreState& core, std::string_view id_segment);

}  // namespace loomaris::seasons
