#include "lab/readiness_figures.hpp"

#include <string>

#include "text/number_text.hpp"

namespace loomaris::lab {

namespace {

// Raised whenever the readiness check changes what it finds, so figures that
// an older program kept in the workspace are worked out again.
constexpr int64_t kReadinessRules = 3;

}  // namespace

// NULL-able inputs are compared with IS, so an absent value matches only an
// absent one; texts compare byte for byte.
const std::string& kept_figures_join() {
  static const std::string join =
      "LEFT JOIN tech_pack_readiness_figures f ON f.tech_pack_id = p.id AND f.rules = " +
      text::int_to_text(kReadinessRules) +
      " AND f.version_id = v.id AND v.snapshot_hash <> '' AND f.snapshot_hash = v.snapshot_hash "
      "AND "
      "f.pack_size_set_json = p.size_set_json AND f.pack_measurement_condition IS "
      "p.measurement_condition AND f.version_size_set_json = v.size_set_json AND f.chart_id IS "
      "v.chart_id AND f.copied_chart_version IS v.chart_version AND f.chart_version_now IS "
      "c.version AND f.chart_archived_now IS c.archived AND f.chart_name_now IS c.name";
  return join;
}

void keep_readiness_figures(db::Connection& db, int64_t pack_id, const ReadinessInputs& inputs,
                            ReadinessFigures figures) {
  if (inputs.snapshot_hash.empty()) {
    db.execute("DELETE FROM tech_pack_readiness_figures WHERE tech_pack_id = ?1", pack_id);
    return;
  }
  db.execute(
      "INSERT OR REPLACE INTO tech_pack_readiness_figures (tech_pack_id, rules, version_id, "
      "snapshot_hash, pack_size_set_json, pack_measurement_condition, version_size_set_json, "
      "chart_id, copied_chart_version, chart_version_now, chart_archived_now, chart_name_now, "
      "blockers, warnings) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
      pack_id, kReadinessRules, inputs.version_id, inputs.snapshot_hash, inputs.pack_size_set_json,
      inputs.pack_measurement_condition, inputs.version_size_set_json, inputs.chart_id,
      inputs.copied_chart_version, inputs.chart_version_now, inputs.chart_archived_now,
      inputs.chart_name_now, static_cast<int64_t>(figures.blockers),
      static_cast<int64_t>(figures.warnings));
}

}  // namespace loomaris::lab
