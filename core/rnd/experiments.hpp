// Experiments: a titled test of an idea with a hypothesis, optionally tied to
// a season and to a style (independently: the style need not be of the
// season), moving freely among planned, running and concluded and ending with
// a written outcome. Never removed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/record_table.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::rnd {

struct Experiment {
  int64_t id = 0;
  std::string title;
  std::optional<std::string> hypothesis;
  std::optional<int64_t> season_id;
  std::optional<int64_t> style_id;
  std::string status;
  std::optional<std::string> outcome;
  std::optional<int64_t> created_by_user_id;
  std::string created_at;
  std::string updated_at;
};

struct ExperimentTable {
  using Record = Experiment;
  static constexpr std::string_view table = "rnd_experiments";
  static constexpr auto fields = std::tuple{
      db::field("id", &Experiment::id),
      db::field("title", &Experiment::title),
      db::field("hypothesis", &Experiment::hypothesis),
      db::field("season_id", &Experiment::season_id),
      db::field("style_id", &Experiment::style_id),
      db::field("status", &Experiment::status),
      db::field("outcome", &Experiment::outcome),
      db::field("created_by_user_id", &Experiment::created_by_user_id),
      db::field("created_at", &Experiment::created_at),
      db::field("updated_at", &Experiment::updated_at),
  };
};

// What one key of an edit says: leave the stored value, clear it, or set it.
template <typename T>
struct PatchField {
  enum class Kind { Keep, Clear, Set } kind = Kind::Keep;
  T value{};

  // The stored value after the edit.
  std::optional<T> applied_to(const std::optional<T>& stored) const {
    if (kind == Kind::Keep) return stored;
    if (kind == Kind::Clear) return std::nullopt;
    return value;
  }
};

// An edit, read key by key: `title` and `status` must be texts when given;
// the other keys clear on null, set on a value of their kind and are left
// alone on anything else.
struct ExperimentPatch {
  std::optional<std::string> title;
  std::optional<std::string> status;
  PatchField<std::string> hypothesis;
  PatchField<std::string> outcome;
  PatchField<int64_t> season_id;
  PatchField<int64_t> style_id;
};

// Refusals: "field 'title' must be a string", "field 'status' must be a string".
ExperimentPatch read_experiment_patch(const Json& body);

std::optional<Experiment> get_experiment(db::Connection& db, int64_t id);
// Not found "season" for a given season that is gone, then "style" likewise.
void check_experiment_refs(db::Connection& db, std::optional<int64_t> season_id,
                           std::optional<int64_t> style_id);

// GET /rnd/experiments — no guard — no refusals.
ApiReply handle_get_rnd_experiments(CoreState& core);
// POST /rnd/experiments — R&D edit — 400 body, title; 403 module, actor; 404 season, style, user.
ApiReply handle_post_rnd_experiments(CoreState& core, const std::optional<Json>& body);
// PUT /rnd/experiments/{id} — R&D edit — 400 invalid id, body, title, status; 403 module,
// actor; 404 experiment, season, style, user.
ApiReply handle_put_rnd_experiments(CoreState& core, std::string_view id_segment,
                                    const std::optional<Json>& body);

}  // namespace loomaris::rnd
