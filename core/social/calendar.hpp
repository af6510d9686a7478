// The social calendar of one year: every built-in day and the custom days of
// that year in calendar order (month × 100 + day, ties by id), each with its
// post for the year, and the scheduled posts that have fallen due. Showing a
// post takes a finished generation job over (post_view.hpp), so the calendar
// runs in one transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "json/stream_writer.hpp"
#include "social/days.hpp"
#include "social/post_view.hpp"

namespace loomaris::social {

// A day as the calendar shows it: its row, its date and label in the year, its
// sort key and its post's view.
struct CalendarDay : SocialDay {
  std::optional<std::string> date;
  std::string date_display;
  int64_t sort_key = 0;
  PostView post;
};

struct CalendarDayTable {
  using Record = CalendarDay;
  static constexpr auto fields =
      std::tuple_cat(SocialDayTable::fields,
                     std::tuple{db::field("date", &CalendarDay::date),
                                db::field("date_display", &CalendarDay::date_display),
                                db::field("sort_key", &CalendarDay::sort_key),
                                db::field("post", &CalendarDay::post).written_by(write_post_view)});
};

// The day's entry in the calendar of `year`, with the post view given.
CalendarDay calendar_day(SocialDay day, int64_t year, PostView post);

// {"days", "due_posts", "today", "year"}.
std::string build_social_calendar(db::Connection& db, int64_t year);

// The scheduled posts whose date to go out (by SQLite's date()) is today or
// earlier, by that time then id, whatever their year: each post's view with
// `day_key` and `day_name`. A post whose day is gone fails the list (not
// found "social day"). Written as one JSON array.
void write_due_social_posts(json::StreamWriter& out, db::Connection& db, std::string_view today);

// GET /social/days?year= — no guard — 400 "query parameter 'year' must be a
// year", "year {} is out of range".
ApiReply handle_get_social_days(CoreState& core, std::string_view raw_query);

}  // namespace loomaris::social
