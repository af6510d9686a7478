// A size chart's graded points of measure copied into a pack's working
// version. The chart keeps its POMs as loosely shaped JSON rows; each row
// becomes one POM section input, read member by member (a member of another
// JSON type counts as absent, members not named are ignored), and the inputs
// either replace the version's POMs or add the codes it does not have yet.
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
#include "lab/section_records.hpp"
#include "seasons/size_charts.hpp"

namespace loomaris::lab {

enum class ChartApply {
  Replace,  // the version's POMs become the chart's
  Merge,    // only codes the version lacks are added (exact, case-sensitive)
};

struct ChartPoms {
  std::vector<PomInput> inputs;
  // The cells whose text reads as no number, in row order: "{row name}, size
  // {label}: \"{text}\"", or "{row name}, grade: ..." (tolerance, base_value, value).
  std::vector<std::string> cells_left_out;
};

// The rows as inputs, in list order. A code missing or blank becomes the
// row's letter code (A ... Z, AA ...); base size and unit default to the
// chart's middle label and unit; values come from `values` (object or array
// on the chart's labels), else `vals`, else are graded from `base_value` (or
// `value`) by `grade` around the base size. A value, grade or tolerance is a
// JSON number or a text that reads as a measurement ("27 1/2", "27½", "1/2":
// text/measurement_text.hpp), a fraction keeping its text as the value's
// display form; any other text is left out and noted. Validation errors:
// "size chart \"{}\" has no POM rows to copy", "size chart \"{}\" POM row {} has
// no name".
ChartPoms decode_chart_poms(const seasons::SizeChart& chart);
// The inputs alone.
std::vector<PomInput> decode_pom_inputs(const seasons::SizeChart& chart);

struct ChartApplied {
  uint64_t copied = 0;  // POMs inserted
  std::vector<std::string> cells_left_out;
};

// Copies the chart's POMs into the version in one transaction (joining the
// caller's). Does not look at the lock. Two rows with one code fail on the
// version's unique code (a conflict) and leave the POMs as they were. With the
// pack's sizes given, the rows the apply would write are first checked
// against them (refuse_values_off_pack_sizes); none given takes any chart.
ChartApplied apply_chart_poms(db::Connection& db, int64_t version_id,
                              const seasons::SizeChart& chart, ChartApply mode,
                              const std::vector<std::string>& pack_sizes = {});

// Rows that would store values only under sizes the pack does not have would
// leave the pack's own sizes empty, and a pack's sizes stay as made: refused
// before anything is written. Only the rows the apply writes count (a merge
// skips the codes the version holds), and a size counts where one of them, as
// decoded, holds a value for it (labels compared exactly). Rows holding no
// value at all apply (a chart of names only, an empty chart), as does any chart
// on a pack without sizes yet. Validation error: "size chart \"{}\" has none of
// this pack's sizes — the chart's sizes are {the sizes holding a value}; the
// pack's are {list}".
void refuse_values_off_pack_sizes(const std::vector<std::string>& pack_sizes,
                                  const seasons::SizeChart& chart,
                                  const std::vector<const PomInput*>& written);

// The pack takes the chart's measurement unit (a blank one changes nothing):
// a pack made from a chart, or whose POMs a chart replaces, is measured in it.
void take_chart_measurement_unit(db::Connection& db, int64_t pack_id,
                                 const seasons::SizeChart& chart);

// POST /tech-packs/{id}/apply-chart — edit guard — 400 invalid id, body, chart_id, mode, chart
// rows or a chart whose written values lie only on sizes the pack lacks; 404 tech pack or size
// chart; 409 locked or a repeated code. Replacing takes the chart's unit as the pack's measurement
// unit; merging keeps the pack's. Answers the pack view with `chart_cells_left_out`, the chart
// cells that held no number (empty when none did).
ApiReply handle_post_tech_packs_apply_chart(CoreState& core, std::string_view id_segment,
                                            const std::optional<Json>& body);

}  // namespace loomaris::lab
