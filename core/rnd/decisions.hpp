// Carry-over decisions: one per style and the season under review, saying
// whether the style carries over, is reworked, is dropped or is undecided. A
// carry-over or rework names the season the style goes into; carrying it out
// creates the style there (or links the one of the same code already there).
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

struct RndDecision {
  int64_t id = 0;
  int64_t style_id = 0;
  int64_t from_season_id = 0;
  std::string decision;
  std::optional<int64_t> target_season_id;
  std::optional<int64_t> carried_style_id;
  std::optional<std::string> note;
  std::optional<int64_t> decided_by_user_id;
  std::optional<std::string> decided_at;
  std::string updated_at;
};

struct RndDecisionTable {
  using Record = RndDecision;
  static constexpr std::string_view table = "rnd_decisions";
  static constexpr auto fields = std::tuple{
      db::field("id", &RndDecision::id),
      db::field("style_id", &RndDecision::style_id),
      db::field("from_season_id", &RndDecision::from_season_id),
      db::field("decision", &RndDecision::decision),
      db::field("target_season_id", &RndDecision::target_season_id),
      db::field("carried_style_id", &RndDecision::carried_style_id),
      db::field("note", &RndDecision::note),
      db::field("decided_by_user_id", &RndDecision::decided_by_user_id),
      db::field("decided_at", &RndDecision::decided_at),
      db::field("updated_at", &RndDecision::updated_at),
  };
};

// The four decision words, compared exactly.
inline constexpr std::string_view kCarryOver = "carry_over";
inline constexpr std::string_view kDrop = "drop";
inline constexpr std::string_view kRework = "rework";
inline constexpr std::string_view kUndecided = "undecided";

// "Carry over", "Drop", "Rework"; "Undecided" for any other text.
std::string_view rnd_decision_label(std::string_view decision);

std::optional<RndDecision> get_rnd_decision(db::Connection& db, int64_t style_id,
                                            int64_t from_season_id);
std::optional<RndDecision> get_rnd_decision_by_id(db::Connection& db, int64_t id);

// The decision with its style, seasons, carried style and decider by name;
// each of those null when its row is gone.
Json rnd_decision_to_json(db::Connection& db, const RndDecision& decision);

// Records or replaces the style's decision for its own season. Recording the
// same word and target again keeps the link to a carried style; changing
// either drops it (the carried style stays in its season).
RndDecision upsert_rnd_decision(db::Connection& db, int64_t style_id, int64_t from_season_id,
                                const std::string& decision,
                                std::optional<int64_t> target_season_id,
                                std::optional<std::string> note, std::optional<int64_t> actor);

// PUT /rnd/decisions — R&D edit — 400 body, fields, word, season mismatch, target; 403 module,
// actor; 404 style, target season, user; 409 a target that names no season.
ApiReply handle_put_rnd_decisions(CoreState& core, const std::optional<Json>& body);
// POST /rnd/decisions/{id}/carry — R&D edit — 400 invalid id, no carry action, no target;
// 403 module, actor; 404 decision, style, user.
ApiReply handle_post_rnd_decisions_carry(CoreState& core, std::string_view id_segment,
                                         const std::optional<Json>& body);

}  // namespace loomaris::rnd
