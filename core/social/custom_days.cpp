/*
 * Adds and removes one-off days of the social calendar. Both handlers go the same way: read the
 * request, require the module, check the user's edit right, change the rows in one transaction,
 * then write the audit entry and the reply. The order of the checks decides which error a request
 * with several faults gets. A new day is answered through the calendar's own entry builder, so it
 * has the same shape there as in the calendar list.
 */
#include "social/custom_days.hpp"

#include "base/dates.hpp"
#include "base/request_readers.hpp"
#include "db/db_clock.hpp"
#include "json/stored_json.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "social/calendar.hpp"
#include "social/days.hpp"
#include "social/year_rule.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::social {

namespace {

// The year is tested only once the text has parsed as a real date, so each fault gets its own
// message: "2026-02-30" fails the first test, "1999-12-31" passes it and fails the second. A year
// that cannot be read counts as 0, which is outside the range too.
void check_custom_date(std::string_view date) {
  if (!parse_iso_date(date)) {
    throw CoreError::validation("field 'date' must be a real ISO date (YYYY-MM-DD) — got '" +
                                std::string(date) + "'");
  }
  if (!is_calendar_year(date_year(date).value_or(0))) {
    throw CoreError::validation(
        "field 'date' must lie in the calendar's years " + text::int_to_text(kFirstCalendarYear) +
        "–" + text::int_to_text(kLastCalendarYear) + " — got '" + std::string(date) + "'");
  }
}

}  // namespace

ApiReply handle_post_social_days(CoreState& core, const std::optional<Json>& body) {
  const Json& object = require_body_object(body);
  people::require_module_on(core, "social");
  const std::string sent_name = require_text_field(object, "name");
  const std::string date = require_text_field(object, "date");
  const std::optional<int64_t> actor = actor_id_of(body);
  const std::optional<std::string> sent_prompt = json::get_string(object, "prompt");
  people::check_social_edit(core.db, actor);
  check_custom_date(date);
  const std::string name(text::trim_unicode_ws(sent_name));
  std::optional<std::string> prompt;
  // A prompt of whitespace alone counts as none: the prompt column then stays null while
  // idea_seed, filled from the same value, gets the empty text.
  if (sent_prompt && !text::is_blank(*sent_prompt)) {
    prompt = std::string(text::trim_unicode_ws(*sent_prompt));
  }

  // The key names the row's own id, known only once it is inserted; the
  // placeholder never outlives the transaction, so a failure leaves no row
  // holding the empty key that every later insert would collide with.
  db::Transaction tx(core.db);
  core.db.execute(
      "INSERT INTO social_days (key, name, idea_seed, custom, custom_date, prompt) "
      "VALUES ('', ?1, ?2, 1, ?3, ?4)",
      name, prompt.value_or(""), date, prompt);
  // Must be read before anything else is inserted on this connection, since a later insert would
  // replace the value.
  const int64_t id = core.db.last_insert_rowid();
  core.db.execute("UPDATE social_days SET key = ?1 WHERE id = ?2",
                  "custom-" + text::int_to_text(id), id);
  tx.commit();
  people::insert_audit_log(core.db, actor, "social.day.create",
                           Json{{"date", date}, {"day_id", id}, {"name", name}});

  // Read back from the table so that the reply carries the final key, such as "custom-7" for id 7,
  // and not the placeholder.
  SocialDay day = require_social_day(core.db, id);
  const int64_t year = *date_year(date);
  json::StreamWriter out;
  out.begin_object();
  out.key("day");
  // Built in its own statement because the next one moves `day` away, and the order in which call
  // arguments are evaluated is not fixed.
  PostView post = empty_post_view(day, year);
  db::write_json<CalendarDayTable>(out, calendar_day(std::move(day), year, std::move(post)));
  out.end_object();
  return ApiReply{201, Json(), out.take()};
}

ApiReply handle_delete_social_days(CoreState& core, std::string_view id_segment,
                                   const std::optional<Json>& body) {
  const int64_t id = parse_path_id(id_segment);
  people::require_module_on(core, "social");
  const std::optional<int64_t> actor = actor_id_of(body);
  people::check_social_edit(core.db, actor);
  // Read before the delete: the row tells whether the day is custom, and its name is still needed
  // for the audit entry.
  SocialDay day = require_social_day(core.db, id);
  if (!day.custom) {
    throw CoreError::conflict(day.name +
                              " is a built-in day of the year calendar — it cannot be removed");
  }
  // The posts and their day go together or not at all.
  db::Transaction tx(core.db);
  // No year in the condition, so the posts of every year go. A scheduled or draft post left
  // without its day could make the due list or the inbox fail with a not-found error.
  core.db.execute("DELETE FROM social_posts WHERE day_id = ?1", id);
  core.db.execute("DELETE FROM social_days WHERE id = ?1", id);
  tx.commit();
  people::insert_audit_log(core.db, actor, "social.day.delete",
                           Json{{"day_id", id}, {"name", day.name}});
  return ok_reply(Json{{"deleted", id}});
}

}  // namespace loomaris::social
