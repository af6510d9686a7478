/*
 * Freezes a season into one JSON text and marks the season archived. Closing reads the season, its
 * styles and the packs of each style, builds the snapshot in memory and writes to the database
 * only at the end. The request handler parses the id, runs that step and answers with the season
 * read afresh.
 */
#include "seasons/season_close.hpp"

#include "base/request_readers.hpp"
#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"
#include "seasons/archived_packs.hpp"
#include "seasons/seasons.hpp"
#include "seasons/styles.hpp"

namespace loomaris::seasons {

namespace {

// A stored document as JSON; text that does not parse is null.
Json stored_json(const std::optional<std::string>& text) {
  return text ? json::parse_text(*text) : Json(nullptr);
}

// The size set and the pack are parsed so that they nest in the snapshot as JSON rather than as
// quoted text; a NULL column becomes null.
Json pack_entries(db::Connection& db, int64_t style_id) {
  Json packs = Json::array();
  for (const ArchivedPack& stored : packs_of_style(db, style_id)) {
    Json pack = Json::object();
    pack["id"] = stored.id;
    pack["source"] = stored.source;
    pack["status"] = stored.status;
    pack["size_set"] = stored_json(stored.size_set_json);
    pack["pack"] = stored_json(stored.pack_json);
    pack["locked"] = stored.locked;
    packs.push_back(std::move(pack));
  }
  return packs;
}

}  // namespace

std::string archive_season(db::Connection& db, int64_t season_id) {
  auto season = get_season(db, season_id);
  if (!season) throw CoreError::not_found("season", season_id);
  auto closed_at = db.query_opt_text("SELECT datetime('now')");
  if (!closed_at) db::Connection::throw_no_row();

  Json styles = Json::array();
  for (const auto& style : list_styles_by_season(db, season_id)) {
    styles.push_back(
        Json{{"style", style_to_json(style)}, {"tech_packs", pack_entries(db, style.id)}});
  }
  // Status, creation time and any earlier snapshot text stay out of the head, so closing a season
  // again does not nest the old snapshot in the new one.
  Json head = Json::object();
  head["id"] = season->id;
  head["name"] = season->name;
  head["kind"] = season->kind;
  head["showroom_date"] = season->showroom_date ? Json(*season->showroom_date) : Json(nullptr);
  head["target_market"] = season->target_market ? Json(*season->target_market) : Json(nullptr);
  head["unit_target"] = season->unit_target ? Json(*season->unit_target) : Json(nullptr);

  Json snapshot = Json::object();
  snapshot["season"] = std::move(head);
  snapshot["closed_at"] = *closed_at;
  snapshot["styles"] = std::move(styles);
  std::string text = json::to_compact(snapshot);
  // One statement sets both columns, so the status cannot turn to archived here without its text.
  db.execute("UPDATE seasons SET snapshot_json = ?1, status = 'archived' WHERE id = ?2", text,
             season_id);
  return text;
}

ApiReply handle_post_seasons_close(CoreState& core, std::string_view id_segment) {
  int64_t id = parse_path_id(id_segment);
  archive_season(core.db, id);
  auto season = get_season(core.db, id);
  if (!season) throw CoreError::not_found("season", id);
  return ok_reply(season_to_json(*season));
}

}  // namespace loomaris::seasons
