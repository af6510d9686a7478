/*
 * Records what happens to a style after its season and carries it into another season when asked.
 * upsert_rnd_decision keeps one row for a style and its own season, checking the word and target
 * before it writes. The carry handler later reads that row, finds or creates the style in the
 * target season and stores its id as carried_style_id. That link is the shared state: once set, a
 * further carry does nothing, and recording a different word or target clears it.
 */
#include "rnd/decisions.hpp"

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "people/user.hpp"
#include "rnd/form_text.hpp"
#include "rnd/lab_change.hpp"
#include "rnd/record_refs.hpp"
#include "seasons/seasons.hpp"
#include "seasons/styles.hpp"
#include "text/number_text.hpp"

namespace loomaris::rnd {

namespace {

// The two words that need a target season when recorded and that the carry action accepts.
bool is_carry_kind(std::string_view word) {
  return word == kCarryOver || word == kRework;
}

bool is_decision_word(std::string_view word) {
  return is_carry_kind(word) || word == kDrop || word == kUndecided;
}

const std::string& select_decisions() {
  return db::select_from<RndDecisionTable>();
}

// The first style of the list whose code is exactly `code`.
const seasons::Style* take_style_by_code(const std::vector<seasons::Style>& styles,
                                         std::string_view code) {
  // The result points into the list, so the caller must keep that vector alive and unchanged while
  // using it.
  for (const seasons::Style& style : styles) {
    if (style.code == code) return &style;
  }
  return nullptr;
}

// Answers JSON null both when nothing has been carried and when the linked style can no longer be
// read, so a missing style does not fail the whole view.
Json carried_style_ref(db::Connection& db, std::optional<int64_t> style_id) {
  if (!style_id) return nullptr;
  std::optional<seasons::Style> style = seasons::get_style(db, *style_id);
  if (!style) return nullptr;
  return Json{{"id", style->id},
              {"code", style->code},
              {"name", style->name},
              {"season_id", style->season_id}};
}

}  // namespace

// Any word that is not one of the three tested here reads as "Undecided", so a new decision word
// needs its own branch as well as a place in is_decision_word.
std::string_view rnd_decision_label(std::string_view decision) {
  if (decision == kCarryOver) return "Carry over";
  if (decision == kDrop) return "Drop";
  if (decision == kRework) return "Rework";
  return "Undecided";
}

// The pair identifies at most one row, because the upsert below relies on a unique key over the
// same two columns.
std::optional<RndDecision> get_rnd_decision(db::Connection& db, int64_t style_id,
                                            int64_t from_season_id) {
  static const std::string sql =
      select_decisions() + " WHERE style_id = ?1 AND from_season_id = ?2";
  return db.query_row(sql, db::read_row<RndDecisionTable>, style_id, from_season_id);
}

std::optional<RndDecision> get_rnd_decision_by_id(db::Connection& db, int64_t id) {
  static const std::string sql = select_decisions() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<RndDecisionTable>, id);
}

Json rnd_decision_to_json(db::Connection& db, const RndDecision& d) {
  Json view = db::to_json<RndDecisionTable>(d);
  view["style"] = style_ref(db, d.style_id);
  view["from_season"] = season_ref(db, d.from_season_id);
  view["target_season"] = season_ref(db, d.target_season_id);
  view["carried_style"] = carried_style_ref(db, d.carried_style_id);
  // Stays null when no actor was recorded or the user is not found; otherwise it holds the
  // username in place of the id.
  Json decided_by = nullptr;
  if (d.decided_by_user_id) {
    if (auto user = people::get_user(db, *d.decided_by_user_id)) decided_by = user->username;
  }
  view["decided_by"] = decided_by;
  view["decision_label"] = std::string(rnd_decision_label(d.decision));
  return view;
}

// Validates everything first, then works out whether an earlier carry link survives, writes the
// row and reads it back. The caller gets the stored record, not an echo of its arguments.
RndDecision upsert_rnd_decision(db::Connection& db, int64_t style_id, int64_t from_season_id,
                                const std::string& decision,
                                std::optional<int64_t> target_season_id,
                                std::optional<std::string> note, std::optional<int64_t> actor) {
  people::check_rnd_edit(db, actor);
  if (!is_decision_word(decision)) {
    throw CoreError::validation("decision must be one of: carry_over, drop, rework, undecided");
  }
  std::optional<seasons::Style> style = seasons::get_style(db, style_id);
  if (!style) throw CoreError::not_found("style", style_id);
  // The season in the request must agree with the style's own. For a style in season 3, a request
  // naming season 2 is refused, so a decision cannot be filed under a season the style is not in.
  if (style->season_id != from_season_id) {
    throw CoreError::validation("style " + style->code + " (" + style->name + ") sits in season " +
                                text::int_to_text(style->season_id) + ", not season " +
                                text::int_to_text(from_season_id) +
                                " — a decision is recorded against the style's own season");
  }
  // Drop and undecided carry nothing, so they need no target and skip these checks.
  if (is_carry_kind(decision)) {
    if (!target_season_id) {
      throw CoreError::validation("a " + std::string(rnd_decision_label(decision)) +
                                  " decision names its target season — the season the style "
                                  "carries into; without one it is a note, not a decision");
    }
    // Carrying into the style's own season would make the carry action find the style itself by
    // its code and link it as its own copy.
    if (*target_season_id == style->season_id) {
      throw CoreError::validation(
          "the target season is the season under review — pick the season the style carries "
          "into");
    }
    if (!seasons::get_season(db, *target_season_id)) {
      throw CoreError::not_found("season", *target_season_id);
    }
  }
  std::optional<std::string> stored_note = trim_to_option(note);

  // The link to a carried style survives only a recording of the same word and target.
  std::optional<int64_t> carried;
  // Must be read before the write, which replaces carried_style_id with whatever is chosen here.
  // Say the style was carried into season 5 as style 12 under carry_over: recording carry_over
  // into 5 again with a new note keeps 12, while rework or season 6 clears the link and lets the
  // carry action run again.
  if (auto existing = get_rnd_decision(db, style_id, from_season_id)) {
    if (existing->carried_style_id && existing->decision == decision &&
        existing->target_season_id == target_season_id) {
      carried = existing->carried_style_id;
    }
  }
  // On conflict the row is updated in place and keeps its id, so an id that a client already holds
  // for the carry request still works.
  db.execute(
      "INSERT INTO rnd_decisions (style_id, from_season_id, decision, target_season_id, "
      "carried_style_id, note, decided_by_user_id, decided_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
      "?7, datetime('now')) ON CONFLICT(style_id, from_season_id) DO UPDATE SET decision = "
      "excluded.decision, target_season_id = excluded.target_season_id, carried_style_id = "
      "excluded.carried_style_id, note = excluded.note, decided_by_user_id = "
      "excluded.decided_by_user_id, decided_at = excluded.decided_at, updated_at = "
      "datetime('now')",
      style_id, from_season_id, decision, target_season_id, carried, stored_note, actor);
  // Read by the pair because the upsert may have updated an existing row, in which case the last
  // inserted row id would not name it.
  std::optional<RndDecision> stored = get_rnd_decision(db, style_id, from_season_id);
  if (!stored) throw CoreError::internal("rnd decision vanished after its write");
  people::insert_audit_log(db, actor, "rnd.decision_upserted",
                           Json{{"decision_id", stored->id},
                                {"style_id", style_id},
                                {"from_season_id", from_season_id},
                                {"decision", decision},
                                {"target_season_id", or_null(target_season_id)}});
  return *stored;
}

ApiReply handle_put_rnd_decisions(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "rnd");
  // The three required fields are checked for presence and type here; whether they fit together is
  // left to upsert_rnd_decision.
  int64_t style_id = require_int_field(obj, "style_id");
  int64_t from_season_id = require_int_field(obj, "from_season_id");
  std::string decision = require_text_field(obj, "decision");
  std::optional<int64_t> target = json::get_i64(obj, "target_season_id");
  std::optional<int64_t> actor = actor_id_of(body);
  std::optional<std::string> note = json::get_string(obj, "note");
  RndDecision stored =
      upsert_rnd_decision(core.db, style_id, from_season_id, decision, target, note, actor);
  return ok_reply(Json{{"decision", rnd_decision_to_json(core.db, stored)}});
}

// Works from the stored decision alone; the body serves only to open the change. After the
// refusals there are three outcomes: already linked, linked to a style found in the target season,
// or linked to a newly created one.
ApiReply handle_post_rnd_decisions_carry(CoreState& core, std::string_view id_segment,
                                         const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  std::optional<int64_t> actor = open_actor_only_change(core, body);
  std::optional<RndDecision> decision = get_rnd_decision_by_id(core.db, id);
  if (!decision) throw CoreError::not_found("rnd decision", id);
  if (!is_carry_kind(decision->decision)) {
    throw CoreError::validation("a " + std::string(rnd_decision_label(decision->decision)) +
                                " decision has no carry action — only Carry over and Rework "
                                "carry a style into another season");
  }
  if (!decision->target_season_id) {
    throw CoreError::validation("this decision names no target season to carry into");
  }
  // Makes a repeated request harmless: it answers with the existing link and writes neither a
  // style nor an audit entry.
  if (decision->carried_style_id) {
    return ok_reply(Json{{"decision", rnd_decision_to_json(core.db, *decision)},
                         {"already_carried", true},
                         {"created", false}});
  }
  // The style is read as it is now, so a code or price edited since the decision was recorded is
  // what gets carried.
  std::optional<seasons::Style> style = seasons::get_style(core.db, decision->style_id);
  if (!style) throw CoreError::not_found("style", decision->style_id);
  const int64_t target = *decision->target_season_id;

  // The new style and its link are written together, so a failed link never
  // leaves a style in the target season that no decision points at.
  db::Transaction tx(core.db);
  std::vector<seasons::Style> there = seasons::list_styles_by_season(core.db, target);
  int64_t carried = 0;
  bool created = false;
  // A style with the same code in the target season is adopted as it stands, with none of its
  // fields changed. This avoids a second style with that code there, and created stays false.
  if (const seasons::Style* same = take_style_by_code(there, style->code)) {
    carried = same->id;
  } else {
    // The values are matched by position, so they must follow the member order of the struct that
    // insert_style takes. The last two members start out empty.
    carried = seasons::insert_style(
        core.db,
        {target, style->code, style->name, style->category_id, style->target_price, {}, {}});
    created = true;
  }
  core.db.execute(
      "UPDATE rnd_decisions SET carried_style_id = ?1, updated_at = datetime('now') WHERE id = ?2",
      carried, id);
  tx.commit();

  // Read again because the copy loaded earlier still lacks the link that the reply has to show.
  std::optional<RndDecision> stored = get_rnd_decision_by_id(core.db, id);
  if (!stored) throw CoreError::not_found("rnd decision", id);
  // style_id names the source style and carried_style_id the one in the target season; created
  // tells a new style from an adopted one.
  people::insert_audit_log(core.db, actor, "rnd.decision_carried",
                           Json{{"decision_id", id},
                                {"style_id", stored->style_id},
                                {"target_season_id", target},
                                {"carried_style_id", carried},
                                {"created", created}});
  return ok_reply(Json{{"decision", rnd_decision_to_json(core.db, *stored)},
                       {"already_carried", false},
                       {"created", created}});
}

}  // namespace loomaris::rnd
