/*
 * Serves the campaign endpoints: list, create, show and edit. The list is streamed from the
 * campaign rows, while the other three answer with the full view from reply_campaign_view. Both
 * writing handlers read the request's fields before the edit guard, and look up the records they
 * name after it. Checklists are stored as JSON text in the campaign row, written through
 * checklist_item for defaults and edits alike.
 */
#include "marketing/campaigns.hpp"

#include <string>
#include <vector>

#include "base/request_readers.hpp"
#include "db/without_waiting.hpp"
#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"
#include "json/stream_writer.hpp"
#include "marketing/campaign_view.hpp"
#include "marketing/records.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "seasons/seasons.hpp"
#include "seasons/styles.hpp"
#include "text/unicode.hpp"

namespace loomaris::marketing {

namespace {

// Copied into each campaign when it is created, so a change here reaches new campaigns only.
constexpr const char* kDefaultChecklist[] = {
    "Social plan starts 14 days pre-launch",
    "SMS + Email copy approved",
    "Store theme & packaging ready",
};

// The one place that fixes an item's stored shape, for default and edited lists alike.
Json checklist_item(const std::string& label, bool done) {
  return Json{{"done", done}, {"label", label}};
}

// The stored checklist text: compact, each item's keys in byte order.
std::string default_checklist_text() {
  Json items = Json::array();
  for (const char* label : kDefaultChecklist) items.push_back(checklist_item(label, false));
  return json::to_compact(items);
}

// The edit's checklist, every item checked before anything is written.
std::string checklist_text_of(const Json& sent) {
  if (!sent.is_array()) {
    throw validation_refusal("field 'checklist' must be an array of {label, done} items");
  }
  // The list is rebuilt instead of stored as sent, which drops any other keys of an item. An empty
  // array is accepted and clears the checklist.
  Json items = Json::array();
  for (const Json& element : sent) {
    if (!element.is_object()) throw validation_refusal("each checklist item is an object");
    std::string label = require_text_field(element, "label");
    auto done = element.find("done");
    // Only a JSON true counts as done: a missing key, 1 or "true" is stored as false.
    items.push_back(
        checklist_item(label, done != element.end() && done->is_boolean() && done->get<bool>()));
  }
  return json::to_compact(items);
}

// Writes the value for a key already written, so it must directly follow the key call; null keeps
// the pair complete.
void write_optional_text(json::StreamWriter& out, const std::optional<std::string>& text) {
  if (text) {
    out.value(*text);
  } else {
    out.null();
  }
}

// The writer emits keys in the order of these calls, which is byte order, so a new key belongs at
// its sorted place. The checklist and the launch dates are left to the single view. Style and
// season are looked up once per campaign, and their names are null when the row is not found.
void write_list_item(json::StreamWriter& out, db::Connection& db,
                     const MarketingCampaign& campaign) {
  const auto style = seasons::get_style(db, campaign.style_id);
  const auto season = seasons::get_season(db, campaign.season_id);
  out.begin_object();
  out.key("created_at").value(campaign.created_at);
  out.key("created_by_user_id").value(campaign.created_by_user_id);
  out.key("extra_info");
  write_optional_text(out, campaign.extra_info);
  out.key("id").value(campaign.id);
  out.key("name").value(campaign.name);
  out.key("season_id").value(campaign.season_id);
  out.key("season_name");
  write_optional_text(out, season ? std::optional(season->name) : std::nullopt);
  out.key("style_code");
  write_optional_text(out, style ? std::optional(style->code) : std::nullopt);
  out.key("style_id").value(campaign.style_id);
  out.key("style_name");
  write_optional_text(out, style ? std::optional(style->name) : std::nullopt);
  out.key("updated_at").value(campaign.updated_at);
  out.end_object();
}

}  // namespace

ApiReply handle_get_marketing_campaigns(CoreState& core, std::string_view raw_query) {
  const std::optional<int64_t> season_id = seasons::parse_season_id_query(raw_query);
  // Without a season in the query ?1 is NULL and the first test lets every campaign through; with
  // season 4 only rows of season 4 remain. Descending ids put the newest campaign first.
  static const std::string sql = db::select_from<MarketingCampaignTable>() +
                                 " WHERE (?1 IS NULL OR season_id = ?1) ORDER BY id DESC";
  const std::vector<MarketingCampaign> campaigns =
      core.db.query_rows(sql, db::read_row<MarketingCampaignTable>, season_id);
  json::StreamWriter out;
  out.begin_object();
  out.key("campaigns").begin_array();
  for (const MarketingCampaign& campaign : campaigns) write_list_item(out, core.db, campaign);
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

// Bad fields are refused before the edit guard runs, and a missing season or style is reported
// only after it. The order decides which refusal a request with several faults receives.
ApiReply handle_post_marketing_campaigns(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "marketing");
  const int64_t season_id = require_int_field(obj, "season_id");
  const int64_t style_id = require_int_field(obj, "style_id");
  const std::optional<int64_t> actor = actor_id_of(body);
  const std::optional<std::string> name = json::get_string(obj, "name");
  const std::optional<std::string> extra_info = json::get_string(obj, "extra_info");
  people::check_marketing_edit(core.db, actor);

  const auto season = seasons::get_season(core.db, season_id);
  if (!season) throw CoreError::not_found("season", season_id);
  const auto style = seasons::get_style(core.db, style_id);
  if (!style) throw CoreError::not_found("style", style_id);
  // The season is sent although the style already has one, and the two must agree: a style of
  // season 3 sent with season_id 4 is refused.
  if (style->season_id != season->id) {
    throw CoreError::validation("style " + style->code + " (" + style->name +
                                ") belongs to a different season — a campaign is one style's "
                                "launch in its own season");
  }
  // A missing name and one of only whitespace both fall back to the style's name. The name is
  // copied at that moment, so renaming the style later leaves the campaign's name alone.
  const std::string_view trimmed = name ? text::trim_unicode_ws(*name) : std::string_view();
  const std::string campaign_name = trimmed.empty() ? style->name : std::string(trimmed);

  core.db.execute(
      "INSERT INTO marketing_campaigns (season_id, style_id, name, extra_info, checklist_json, "
      "created_by_user_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      season_id, style_id, campaign_name, extra_info, default_checklist_text(), actor);
  // Read straight after the insert, because a further insert on this connection would change the
  // answer.
  const int64_t id = core.db.last_insert_rowid();
  people::insert_audit_log(core.db, actor, "marketing.campaign.create",
                           Json{{"campaign_id", id}, {"style_id", style_id}});
  return reply_campaign_view(core.db, id, 201);
}

ApiReply handle_get_marketing_campaigns_item(CoreState& core, std::string_view id_segment) {
  const int64_t id = parse_path_id(id_segment);
  // Showing a copy can take a finished generation job over into its row: the
  // view reads one snapshot and never waits for another program's write lock,
  // and the take-over is kept only when no other program has written since
  // the copy was read (else a later view keeps it).
  return db::without_waiting(core.db, [&] { return reply_campaign_view(core.db, id, 200); });
}

// A partial edit: a key that is absent leaves its column as it is. All fields are read and checked
// before the first update, so a bad checklist cannot leave a new name behind.
ApiReply handle_put_marketing_campaigns(CoreState& core, std::string_view id_segment,
                                        const std::optional<Json>& body) {
  const int64_t id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "marketing");

  std::optional<std::string> name;
  if (auto it = obj.find("name"); it != obj.end()) {
    if (!it->is_string()) throw validation_refusal("field 'name' must be a string");
    // The text from get is a temporary that lives until the end of this statement, so the trimmed
    // result is copied into its own string here.
    name = std::string(text::trim_unicode_ws(it->get<std::string>()));
  }
  // extra_info: absent keeps the note, text sets it as sent, anything else clears it.
  const auto extra = obj.find("extra_info");
  // Kept apart from the value because extra_info is empty in two cases: {} leaves the note alone,
  // while {"extra_info": null} clears it.
  const bool extra_given = extra != obj.end();
  const std::optional<std::string> extra_info =
      extra_given && extra->is_string() ? std::optional(extra->get<std::string>()) : std::nullopt;
  std::optional<std::string> checklist;
  if (auto it = obj.find("checklist"); it != obj.end()) checklist = checklist_text_of(*it);

  people::check_marketing_edit(core.db, actor_id_of(body));
  if (!get_marketing_campaign(core.db, id)) throw CoreError::not_found("marketing campaign", id);
  // Checked on the trimmed name, so "  " is refused too. Standing after the lookup, it lets an
  // unknown campaign answer not found first.
  if (name && name->empty()) throw CoreError::validation("a campaign keeps a name");

  // Groups up to three updates so that they take effect together or not at all. Each one sets
  // updated_at itself, so a body with none of the three keys leaves the time unchanged.
  db::Transaction tx(core.db);
  if (name) {
    core.db.execute(
        "UPDATE marketing_campaigns SET name = ?1, updated_at = datetime('now') WHERE id = ?2",
        *name, id);
  }
  if (extra_given) {
    core.db.execute(
        "UPDATE marketing_campaigns SET extra_info = ?1, updated_at = datetime('now') "
        "WHERE id = ?2",
        extra_info, id);
  }
  if (checklist) {
    core.db.execute(
        "UPDATE marketing_campaigns SET checklist_json = ?1, updated_at = datetime('now') "
        "WHERE id = ?2",
        *checklist, id);
  }
  tx.commit();
  // Built after the commit, so the reply shows the stored row with its new updated_at.
  return reply_campaign_view(core.db, id, 200);
}

}  // namespace loomaris::marketing
