/*
 * Creates the one pack a style may have, together with its first revision, first working version,
 * chart measurements and starter content. The handler reads the body into a NewTechPackInput,
 * checks the target and calls create_tech_pack, which checks again for its other callers and then
 * writes. The pack row comes first because the later steps need its id, and the chart is applied
 * before the starter content. Starter content is seeded in one of two ways, depending on whether
 * the input carries its own starter facts.
 */
#include "lab/pack_create.hpp"

#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"
#include "json/stream_writer.hpp"
#include "lab/chart_poms.hpp"
#include "lab/packs.hpp"
#include "lab/revisions.hpp"
#include "lab/row_json.hpp"
#include "lab/snapshot.hpp"
#include "lab/starter/seed.hpp"
#include "lab/working_version.hpp"
#include "people/guards.hpp"
#include "seasons/size_charts.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

constexpr std::string_view kSources[] = {"ai", "human", "uploaded"};

void check_source(const std::string& source) {
  if (is_pack_source(source)) return;
  throw CoreError::validation("source must be one of ai, human, uploaded, got " +
                              text::quote_value(source));
}

// The style exists, has no pack yet, and the chart named exists with POM rows
// that decode; answers the chart, or none.
std::optional<seasons::SizeChart> check_pack_target(db::Connection& db, int64_t style_id,
                                                    std::optional<int64_t> chart_id) {
  if (db.query_int64("SELECT count(*) FROM styles WHERE id = ?1", style_id) == 0) {
    throw CoreError::not_found("style", style_id);
  }
  if (load_tech_pack_by_style(db, style_id)) {
    throw CoreError::conflict("style " + text::int_to_text(style_id) +
                              " already has a tech pack (one pack of record per style)");
  }
  if (!chart_id) return std::nullopt;
  seasons::SizeChart chart = seasons::get_size_chart(db, *chart_id);
  decode_pom_inputs(chart);  // a check only: rows that do not decode end the creation
  return chart;
}

// Leaves the struct's defaults where the body gives nothing: source stays "ai" and the pack
// document an empty object. The starter facts are never set here, so a pack made by request takes
// its hint from the style and chart names.
NewTechPackInput read_new_pack(const Json& body) {
  NewTechPackInput input;
  input.size_set = read_size_set(body).value_or(std::vector<std::string>{});
  input.chart_id = json::get_i64(body, "chart_id");
  if (auto source = json::get_string(body, "source")) input.source = *source;
  // Taken as it is, whatever its JSON type, an explicit null included.
  if (auto pack = body.find("pack"); pack != body.end()) input.pack = *pack;
  input.base_size = json::get_string(body, "base_size");
  input.design_job_id = json::get_i64(body, "design_job_id");
  return input;
}

}  // namespace

bool is_pack_source(std::string_view source) {
  for (auto accepted : kSources) {
    if (source == accepted) return true;
  }
  return false;
}

// An absent member gives none, while an explicit null is present but no array and is refused. An
// empty array passes as an empty list.
std::optional<std::vector<std::string>> read_size_set(const Json& body) {
  auto found = body.find("size_set");
  if (found == body.end()) return std::nullopt;
  const auto refuse = [] {
    return validation_refusal("field 'size_set' must be an array of strings");
  };
  if (!found->is_array()) throw refuse();
  std::vector<std::string> labels;
  for (const auto& label : *found) {
    if (!label.is_string()) throw refuse();
    labels.push_back(label.get<std::string>());
  }
  return labels;
}

std::string style_display_name(db::Connection& db, int64_t style_id) {
  // In SQL, joining text with NULL gives NULL, so the COALESCE keeps the name of a style without a
  // category: "Polo" in "Shirts" reads "Polo Shirts", and without a category "Polo " with its
  // trailing blank.
  auto name = db.query_row(
      "SELECT s.name || ' ' || COALESCE(c.name, '') FROM styles s LEFT JOIN categories c ON c.id "
      "= s.category_id WHERE s.id = ?1",
      [](const db::Statement& row) { return row.get_text(0); }, style_id);
  if (!name) throw CoreError::not_found("style", style_id);
  return *name;
}

// The source is checked before the style, and both before the first write. The chart loaded by the
// check is reused below, so it is read and decoded as one and the same object.
int64_t create_tech_pack(db::Connection& db, int64_t style_id, const NewTechPackInput& input) {
  check_source(input.source);
  const std::optional<seasons::SizeChart> chart = check_pack_target(db, style_id, input.chart_id);
  const std::string chart_name = chart ? chart->name : std::string();

  db.execute(
      "INSERT INTO tech_packs (style_id, chart_id, source, size_set_json, pack_json, base_size, "
      "design_job_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, datetime('now'))",
      style_id, input.chart_id, input.source, size_set_to_json(input.size_set),
      json::to_compact(input.pack), input.base_size, input.design_job_id);
  // Must be read straight after the insert, since the revision and version rows written next would
  // change the last rowid.
  const int64_t pack_id = db.last_insert_rowid();
  if (chart) take_chart_measurement_unit(db, pack_id, *chart);
  // Carries the label "1.0" but no version id, because the working version is created only on the
  // next step.
  insert_tech_pack_revision(db, pack_id, "1.0", RevisionEvent::Created, "Pack created",
                            std::nullopt, std::nullopt);
  const int64_t version_id = create_first_working_version(db, pack_id);
  if (chart) {
    apply_chart_poms(db, version_id, *chart, ChartApply::Replace);
    // The version was created before the chart's rows went in, so its snapshot has to be refreshed
    // to hold them.
    refresh_version_snapshot(db, pack_id);
  }

  if (input.starter) {
    // Stocking is all or nothing; a pack that could not be stocked still takes
    // its design, and its sections stay open to edits.
    const StarterFacts& facts = *input.starter;
    // Only a CoreError is swallowed; any other exception still reaches the caller.
    try {
      seed_tech_pack_starter_content(db, pack_id, facts.hint, facts.fabric, facts.gsm,
                                     facts.composition);
    } catch (const CoreError&) {
    }
    // Returns here so that the name-based seeding below does not run on top of the given facts.
    return pack_id;
  }
  // The class hint: the style's words and the chart's name together. A style
  // whose name cannot be read still gets the t-shirt starter.
  std::string hint;
  try {
    hint = style_display_name(db, style_id);
  } catch (const CoreError&) {
    hint.clear();
  }
  // Style "Polo" in "Shirts" with chart "Mens" gives the hint "Polo Shirts Mens"; without a chart
  // the hint just ends in a blank. Nothing is caught here, so a failure reaches the caller after
  // the pack and its version have been written.
  seed_tech_pack_starter_content(db, pack_id, hint + " " + chart_name, std::nullopt, std::nullopt,
                                 std::nullopt);
  return pack_id;
}

ApiReply handle_post_styles_tech_pack(CoreState& core, std::string_view id_segment,
                                      const std::optional<Json>& body) {
  const int64_t style_id = parse_path_id(id_segment);
  people::check_tech_pack_edit(core.db, body);
  const NewTechPackInput input = read_new_pack(require_body_object(body));
  // Run ahead of create_tech_pack, which looks at the source first: a request with both an unknown
  // style and a bad source is answered with the missing style.
  check_pack_target(core.db, style_id, input.chart_id);
  const int64_t pack_id = create_tech_pack(core.db, style_id, input);
  // Read back from the table so that the reply shows the row as stored, with columns the input
  // does not carry.
  const auto pack = load_tech_pack(core.db, pack_id);
  if (!pack) throw CoreError::internal("tech pack vanished after create");
  json::StreamWriter out;
  tech_pack_to_json(out, *pack);
  return ApiReply{201, Json(), out.take()};
}

}  // namespace loomaris::lab
