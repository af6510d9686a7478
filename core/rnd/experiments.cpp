/*
 * Lists, creates and edits experiments over the rnd_experiments table. Both writes check in one
 * order: the body, the module switch, the kinds of the fields, the R&D edit guard, then values and
 * references, so the earliest failure is the one reported. An edit loads the row, lays the patch
 * over that copy and writes it back whole. Both writes then read the row again, so the reply shows
 * what was stored, with the values SQLite filled in.
 */
#include "rnd/experiments.hpp"

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "rnd/form_text.hpp"
#include "rnd/record_refs.hpp"
#include "seasons/seasons.hpp"
#include "seasons/styles.hpp"

namespace loomaris::rnd {

namespace {

// The same words are spelled out in the edit's refusal text; 'planned' is also the column's
// default, which a new experiment gets.
constexpr std::string_view kStatuses[] = {"planned", "running", "concluded"};

// A missing key passes and gives none. An explicit null is refused, not read as a clear, since
// both columns read this way are NOT NULL.
std::optional<std::string> required_text_kind(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end()) return std::nullopt;
  if (!it->is_string()) {
    throw validation_refusal("field '" + std::string(key) + "' must be a string");
  }
  return it->get<std::string>();
}

// A blank string counts as Set here; merged_text is what turns it into NULL.
PatchField<std::string> text_patch(const Json& body, const char* key) {
  using K = PatchField<std::string>::Kind;
  auto it = body.find(key);
  if (it == body.end()) return {};
  if (it->is_null()) return {K::Clear, {}};
  if (it->is_string()) return {K::Set, it->get<std::string>()};
  return {};
}

// The 0 beside Clear is filler that applied_to does not read. Whether a set id has a row is left
// to check_experiment_refs.
PatchField<int64_t> id_patch(const Json& body, const char* key) {
  using K = PatchField<int64_t>::Kind;
  auto it = body.find(key);
  if (it == body.end()) return {};
  if (it->is_null()) return {K::Clear, 0};
  if (auto id = json::as_i64(*it)) return {K::Set, *id};
  return {};
}

// A set text is stored trimmed, NULL when blank; a kept one stays as stored.
std::optional<std::string> merged_text(const PatchField<std::string>& patch,
                                       const std::optional<std::string>& stored) {
  // Trimming may leave nothing, which applied_to could not express for a Set value: "  soft  " is
  // stored as "soft", "   " as NULL.
  if (patch.kind == PatchField<std::string>::Kind::Set) return trim_to_option(patch.value);
  return patch.applied_to(stored);
}

Experiment require_experiment(db::Connection& db, int64_t id) {
  std::optional<Experiment> experiment = get_experiment(db, id);
  if (!experiment) throw CoreError::not_found("rnd experiment", id);
  return *experiment;
}

// The word is compared untrimmed and by case, so "Running" and " running" are both refused.
bool is_status(std::string_view word) {
  for (std::string_view s : kStatuses) {
    if (s == word) return true;
  }
  return false;
}

}  // namespace

// Only kinds are judged here; a blank title or an unknown status is refused later, once the row
// has been loaded.
ExperimentPatch read_experiment_patch(const Json& body) {
  ExperimentPatch patch;
  patch.title = required_text_kind(body, "title");
  patch.status = required_text_kind(body, "status");
  patch.hypothesis = text_patch(body, "hypothesis");
  patch.outcome = text_patch(body, "outcome");
  patch.season_id = id_patch(body, "season_id");
  patch.style_id = id_patch(body, "style_id");
  return patch;
}

std::optional<Experiment> get_experiment(db::Connection& db, int64_t id) {
  static const std::string sql = db::select_from<ExperimentTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<ExperimentTable>, id);
}

void check_experiment_refs(db::Connection& db, std::optional<int64_t> season_id,
                           std::optional<int64_t> style_id) {
  if (season_id && !seasons::get_season(db, *season_id)) {
    throw CoreError::not_found("season", *season_id);
  }
  if (style_id && !seasons::get_style(db, *style_id))
    throw CoreError::not_found("style", *style_id);
}

ApiReply handle_get_rnd_experiments(CoreState& core) {
  static const std::string sql = db::select_from<ExperimentTable>() + " ORDER BY id DESC";
  std::vector<Experiment> all = core.db.query_rows(sql, db::read_row<ExperimentTable>);
  json::StreamWriter out;
  out.begin_object();
  out.key("experiments").begin_array();
  for (const Experiment& e : all) {
    Json item = db::to_json<ExperimentTable>(e);
    // Only the list adds these two references; the create and edit replies carry the bare ids.
    item["season"] = season_ref(core.db, e.season_id);
    item["style"] = style_ref(core.db, e.style_id);
    out.value(item);
  }
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_post_rnd_experiments(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "rnd");
  std::string title = require_text_field(obj, "title");
  std::optional<int64_t> actor = actor_id_of(body);
  std::optional<std::string> hypothesis = json::get_string(obj, "hypothesis");
  std::optional<int64_t> season_id = json::get_i64(obj, "season_id");
  std::optional<int64_t> style_id = json::get_i64(obj, "style_id");
  // Comes before the lookups, so a refused actor is not told which seasons or styles exist.
  people::check_rnd_edit(core.db, actor);
  title = trimmed(title);
  check_experiment_refs(core.db, season_id, style_id);
  // No status, outcome or time is named, so the table supplies 'planned', NULL and the current
  // time.
  core.db.execute(
      "INSERT INTO rnd_experiments (title, hypothesis, season_id, style_id, created_by_user_id) "
      "VALUES (?1, ?2, ?3, ?4, ?5)",
      title, trim_to_option(hypothesis), season_id, style_id, actor);
  // The row id must be read before another insert on this connection replaces it.
  Experiment stored = require_experiment(core.db, core.db.last_insert_rowid());
  people::insert_audit_log(core.db, actor, "rnd.experiment_created",
                           Json{{"experiment_id", stored.id}, {"title", stored.title}});
  return ApiReply{201, Json{{"experiment", db::to_json<ExperimentTable>(stored)}}, {}};
}

ApiReply handle_put_rnd_experiments(CoreState& core, std::string_view id_segment,
                                    const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "rnd");
  ExperimentPatch patch = read_experiment_patch(obj);
  std::optional<int64_t> actor = actor_id_of(body);
  people::check_rnd_edit(core.db, actor);
  Experiment e = require_experiment(core.db, id);
  if (patch.title) {
    // The loaded experiment is a copy in memory, so a refusal from here on leaves the stored row
    // untouched.
    e.title = trimmed(*patch.title);
    if (e.title.empty()) throw CoreError::validation("an experiment's title cannot be blank");
  }
  if (patch.status) {
    if (!is_status(*patch.status)) {
      throw CoreError::validation("status must be one of: planned, running, concluded");
    }
    e.status = *patch.status;
  }
  e.hypothesis = merged_text(patch.hypothesis, e.hypothesis);
  e.outcome = merged_text(patch.outcome, e.outcome);
  e.season_id = patch.season_id.applied_to(e.season_id);
  e.style_id = patch.style_id.applied_to(e.style_id);
  // Checks the merged ids, not just the patched ones: an edit of the title alone is still refused
  // when the kept season is gone.
  check_experiment_refs(core.db, e.season_id, e.style_id);
  // Untouched columns are written back as loaded, and updated_at moves even when the patch is
  // empty.
  core.db.execute(
      "UPDATE rnd_experiments SET title = ?1, hypothesis = ?2, season_id = ?3, style_id = ?4, "
      "status = ?5, outcome = ?6, updated_at = datetime('now') WHERE id = ?7",
      e.title, e.hypothesis, e.season_id, e.style_id, e.status, e.outcome, id);
  Experiment stored = require_experiment(core.db, id);
  people::insert_audit_log(core.db, actor, "rnd.experiment_updated",
                           Json{{"experiment_id", id}, {"status", stored.status}});
  return ok_reply(Json{{"experiment", db::to_json<ExperimentTable>(stored)}});
}

}  // namespace loomaris::rnd
