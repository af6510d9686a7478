/*
 * Turns a size chart's loose JSON rows into POM inputs and writes them into a pack's working
 * version. Decoding touches no database: it reads each row through a RowReader, which gathers
 * unreadable cells in one list shared by the rows. Applying then picks the rows to write, checks
 * their sizes against the pack's, and only after that deletes or inserts. The request handler
 * wraps this in its own transaction together with the chart link, the snapshot, the revision and
 * the reply's view, so a failure in any of them stops the commit.
 */
#include "lab/chart_poms.hpp"

#include <set>
#include <string>

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "json/stream_writer.hpp"
#include "lab/letter_code.hpp"
#include "lab/pack_view.hpp"
#include "lab/revisions.hpp"
#include "lab/sections/poms_section.hpp"
#include "lab/snapshot.hpp"
#include "lab/working_version.hpp"
#include "people/guards.hpp"
#include "text/measurement_text.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

// The pointer leads into the row itself and holds only while the row lives unchanged.
const Json* member(const Json& row, std::string_view name) {
  auto it = row.find(name);
  return it == row.end() ? nullptr : &*it;
}

// A blank text counts as absent; any other comes back as typed, with its outer spaces.
std::optional<std::string> non_blank_member(const Json& row, std::string_view name) {
  auto text = json::get_string(row, name);
  if (text && text::is_blank(*text)) return std::nullopt;
  return text;
}

// None for an absent member and for another JSON type, so each caller picks its own default.
std::optional<bool> bool_member(const Json& row, std::string_view name) {
  const Json* v = member(row, name);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

// One chart row read: what it measures and the cells it holds, with the cells
// whose text is no number noted instead of dropped.
class RowReader {
 public:
  // The row and the list are held by reference and must outlive the reader; the name is a copy
  // used to label the noted cells.
  RowReader(const Json& row, std::string name, std::vector<std::string>& left_out)
      : row_(row), name_(std::move(name)), left_out_(left_out) {}

  // A chart cell: a JSON number, or a text that reads as a measurement ("27 1/2"
  // keeps its text to show). A blank text and other JSON kinds are empty cells.
  std::optional<PomValueInput> cell(const Json& value, const std::string& where) {
    // A JSON number has no typed form to keep, so its display text stays none.
    if (value.is_number()) return PomValueInput{value.get<double>(), std::nullopt};
    if (!value.is_string()) return std::nullopt;
    const std::string& typed = value.get_ref<const std::string&>();
    if (text::is_blank(typed)) return std::nullopt;
    if (auto read = text::read_measurement_text(typed)) {
      return PomValueInput{read->value, std::move(read->display)};
    }
    // A cell is noted each time it is read, so one reading per cell keeps the list free of
    // repeats.
    left_out_.push_back(name_ + ", " + where + ": " + text::quote_value(typed));
    return std::nullopt;
  }

  // Takes the number alone: a tolerance typed "1/2" becomes 0.5 and its display text is dropped.
  std::optional<double> number_member(std::string_view name) {
    const Json* v = member(row_, name);
    if (!v) return std::nullopt;
    auto read = cell(*v, std::string(name));
    return read ? std::optional<double>(read->value) : std::nullopt;
  }

  // The first rule that applies decides, even when it yields no value.
  PomValueInputs values(const seasons::SizeChart& chart, const std::string& base_size,
                        std::optional<double> grade) {
    PomValueInputs out;
    const Json* values = member(row_, "values");
    const Json* vals = member(row_, "vals");
    // A `values` that is neither object nor array does not count as a rule, and the search goes on
    // to `vals`. An empty object or array does count and leaves the row without values.
    if (values && values->is_object()) {
      for (const auto& [label, value] : values->items()) {
        // Labels of an object are taken as they stand, even those the chart does not list;
        // refuse_values_off_pack_sizes allows for such sizes.
        if (auto v = cell(value, "size " + label)) out[label] = std::move(*v);
      }
    } else if (values && values->is_array()) {
      values_on_labels(out, *values, chart.sizes);
    } else if (vals && vals->is_array()) {
      values_on_labels(out, *vals, chart.sizes);
    } else if (auto base = base_value()) {
      // A base value without a grade, or on a chart without sizes, yields nothing, not even the
      // base size's own value.
      if (!grade || chart.sizes.empty()) return out;
      size_t k = 0;
      while (k < chart.sizes.size() && chart.sizes[k] != base_size) ++k;
      // The base size must match a label exactly; otherwise there is no position to count steps
      // from.
      if (k == chart.sizes.size()) return out;
      for (size_t t = 0; t < chart.sizes.size(); ++t) {
        // Converted before subtracting because the indexes are unsigned: sizes below the base need
        // negative steps. With S, M, L, base M at 20 and grade 0.5, the steps -1, 0, 1 give 19.5,
        // 20 and 20.5.
        const double steps = static_cast<double>(t) - static_cast<double>(k);
        out[chart.sizes[t]] = PomValueInput{*base + *grade * steps, std::nullopt};
      }
    }
    return out;
  }

 private:
  std::optional<double> base_value() {
    // A `base_value` that is present but unreadable is noted, and `value` is then tried in its
    // place.
    if (auto base = number_member("base_value")) return base;
    return number_member("value");
  }

  // The cells of an array on the chart's labels, position by position.
  void values_on_labels(PomValueInputs& out, const Json& list,
                        const std::vector<std::string>& labels) {
    // Stops at the shorter of the two: cells past the last label are ignored, and labels past the
    // last cell get no value.
    for (size_t j = 0; j < labels.size() && j < list.size(); ++j) {
      if (auto v = cell(list[j], "size " + labels[j])) out[labels[j]] = std::move(*v);
    }
  }

  const Json& row_;
  std::string name_;
  std::vector<std::string>& left_out_;
};

std::string quoted_name(const seasons::SizeChart& chart) {
  return "size chart \"" + chart.name + "\"";
}

std::string size_list(const std::vector<std::string>& sizes) {
  if (sizes.empty()) return "none";
  std::string list;
  for (const auto& size : sizes) list += (list.empty() ? "" : ", ") + size;
  return list;
}

}  // namespace

ChartPoms decode_chart_poms(const seasons::SizeChart& chart) {
  // Only a non-array is refused here; an empty array passes and gives no inputs.
  if (!chart.poms.is_array()) {
    throw CoreError::validation(quoted_name(chart) + " has no POM rows to copy");
  }
  // The integer half picks the later of two middle labels: of S, M, L, XL it is index 2, L.
  const std::string default_base =
      chart.sizes.empty() ? std::string() : chart.sizes[chart.sizes.size() / 2];
  ChartPoms out;
  for (size_t i = 0; i < chart.poms.size(); ++i) {
    const Json& row = chart.poms[i];
    // A row that is no object is reported like a nameless one, with its number counted from 1.
    auto name = row.is_object() ? non_blank_member(row, "name") : std::nullopt;
    if (!name) {
      throw CoreError::validation(quoted_name(chart) + " POM row " + text::uint_to_text(i + 1) +
                                  " has no name");
    }
    RowReader read(row, *name, out.cells_left_out);
    PomInput input;
    // The letter follows the row's position, not the count of rows without a code: a third row
    // without one gets C even when the first two bring their own.
    input.code = non_blank_member(row, "code").value_or(letter_code(static_cast<int64_t>(i) + 1));
    input.name = *name;
    input.method = json::get_string(row, "method").value_or("");
    input.unit = json::get_string(row, "unit").value_or(chart.unit);
    input.base_size = json::get_string(row, "base_size").value_or(default_base);
    input.tolerance_value = read.number_member("tolerance");
    input.tolerance_unit = json::get_string(row, "tolerance_unit");
    input.grade_value = read.number_member("grade");
    input.grade_rule = json::get_string(row, "grade_rule");
    // Without a boolean of its own, a row is graded exactly when its grade was read as a number.
    input.graded = bool_member(row, "graded").value_or(input.grade_value.has_value());
    input.sort_order = static_cast<int64_t>(i);
    input.half_measure = bool_member(row, "half_measure").value_or(false);
    input.pom_kind = json::get_string(row, "pom_kind");
    // Comes last because grading needs the base size and grade settled above.
    input.values = read.values(chart, input.base_size, input.grade_value);
    out.inputs.push_back(std::move(input));
  }
  return out;
}

std::vector<PomInput> decode_pom_inputs(const seasons::SizeChart& chart) {
  return decode_chart_poms(chart).inputs;
}

ChartApplied apply_chart_poms(db::Connection& db, int64_t version_id,
                              const seasons::SizeChart& chart, ChartApply mode,
                              const std::vector<std::string>& pack_sizes) {
  ChartPoms decoded = decode_chart_poms(chart);
  // Only the list of cells is moved out; the decoded inputs stay whole for the steps below.
  ChartApplied applied{0, std::move(decoded.cells_left_out)};
  // The codes a merge keeps are read inside the transaction that writes.
  db::Transaction tx(db);
  const auto codes = db.query_rows(
      "SELECT code FROM tech_pack_poms WHERE version_id = ?1",
      [](const db::Statement& row) { return row.get_text(0); }, version_id);
  const std::set<std::string> existing(codes.begin(), codes.end());
  std::vector<const PomInput*> written;
  for (const auto& input : decoded.inputs) {
    // Made-up letter codes count too: where the version holds "A", a merge skips a first row that
    // has no code.
    if (mode == ChartApply::Merge && existing.contains(input.code)) continue;
    // Points into the decoded inputs, which must not grow or move before the inserts are done.
    written.push_back(&input);
  }
  // Must come before the delete, so that a refused chart has removed nothing.
  refuse_values_off_pack_sizes(pack_sizes, chart, written);
  if (mode == ChartApply::Replace) delete_version_poms(db, version_id);
  for (const PomInput* input : written) {
    // The order is the row's index in the chart, so a merge that skips rows 1 and 2 passes 0 and 3
    // and leaves the gap.
    insert_pom_with_values(db, version_id, *input, input->sort_order);
    ++applied.copied;
  }
  tx.commit();
  return applied;
}

// One shared size is enough to pass. A pack of 36 and 38 refuses a chart valued on S and M, but
// takes one valued on S and 38, the S value included.
void refuse_values_off_pack_sizes(const std::vector<std::string>& pack_sizes,
                                  const seasons::SizeChart& chart,
                                  const std::vector<const PomInput*>& written) {
  if (pack_sizes.empty()) return;
  std::set<std::string> valued;
  for (const PomInput* input : written) {
    for (const auto& entry : input->values) valued.insert(entry.first);
  }
  // Nothing valued stores nothing under any size: names only, or no rows.
  if (valued.empty()) return;
  for (const auto& size : pack_sizes) {
    if (valued.contains(size)) return;
  }
  // The chart's sizes named are those holding a value: its labels in its
  // order, then any other size a row's values name.
  std::vector<std::string> chart_sizes;
  for (const auto& label : chart.sizes) {
    // Erasing while listing leaves only the sizes outside the chart's labels in the set, and names
    // a repeated label once.
    if (valued.erase(label) > 0) chart_sizes.push_back(label);
  }
  chart_sizes.insert(chart_sizes.end(), valued.begin(), valued.end());
  throw CoreError::validation(quoted_name(chart) + " has none of this pack's sizes — the chart's " +
                              "sizes are " + size_list(chart_sizes) + "; the pack's are " +
                              size_list(pack_sizes));
}

void take_chart_measurement_unit(db::Connection& db, int64_t pack_id,
                                 const seasons::SizeChart& chart) {
  if (text::is_blank(chart.unit)) return;
  db.execute("UPDATE tech_packs SET measurement_unit = ?1 WHERE id = ?2", chart.unit, pack_id);
}

ApiReply handle_post_tech_packs_apply_chart(CoreState& core, std::string_view id_segment,
                                            const std::optional<Json>& body) {
  auto& db = core.db;
  int64_t pack_id = parse_path_id(id_segment);
  people::check_tech_pack_edit(db, body);
  const Json& object = require_body_object(body);
  const int64_t chart_id = require_int_field(object, "chart_id");
  // Replace is also the mode when `mode` is missing or not a text; an unknown word is refused
  // rather than defaulted.
  ChartApply mode = ChartApply::Replace;
  if (auto word = json::get_string(object, "mode")) {
    if (*word == "merge") {
      mode = ChartApply::Merge;
    } else if (*word != "replace") {
      throw CoreError::validation("mode must be \"replace\" or \"merge\", got " +
                                  text::quote_value(*word));
    }
  }
  // The copy, the chart link, the seal and the revision stand or fall together.
  db::Transaction tx(db);
  auto [pack, version] = load_pack_with_current_version(db, pack_id);
  // Checked here because apply_chart_poms does not look at the lock.
  if (pack.locked) throw CoreError::locked("tech pack");
  auto chart = seasons::query_size_chart(db, chart_id);
  if (!chart) throw CoreError::not_found("size chart", chart_id);
  const ChartApplied applied = apply_chart_poms(db, version.id, *chart, mode, pack.size_set);
  if (mode == ChartApply::Replace) take_chart_measurement_unit(db, pack_id, *chart);
  db.execute("UPDATE tech_packs SET chart_id = ?1, updated_at = datetime('now') WHERE id = ?2",
             chart_id, pack_id);
  // The version keeps the chart's number and name beside the id, so its record of what was applied
  // does not hang on the chart's later state.
  db.execute(
      "UPDATE tech_pack_versions SET chart_id = ?1, chart_version = ?2, chart_name = ?3 WHERE id "
      "= ?4",
      chart_id, chart->version, chart->name, version.id);
  // Follows the POM, unit and chart writes, so that the snapshot is refreshed from the finished
  // state.
  refresh_version_snapshot(db, pack_id);
  Json summary = {{"chart_id", chart_id},
                  {"chart_version", chart->version},
                  {"poms_copied", applied.copied},
                  {"section", "chart"}};
  insert_tech_pack_revision(
      db, pack_id, version.version_label, RevisionEvent::ContentChanged,
      "Size chart applied: " + chart->name + " (chart v" + text::int_to_text(chart->version) + ")",
      version.id, summary);
  // The view, and the chart cells that held no number, so that none vanishes unsaid.
  json::StreamWriter left_out;
  left_out.begin_array();
  for (const auto& cell : applied.cells_left_out) left_out.value(cell);
  left_out.end_array();
  // Built before the commit: a view that fails leaves the pack as it was, and no reply goes out
  // for a half-done apply.
  std::string view = build_tech_pack_view(db, pack_id, {{"chart_cells_left_out", left_out.take()}});
  tx.commit();
  return ok_text_reply(std::move(view));
}

}  // namespace loomaris::lab
