// The special days of the social calendar: twelve built-in days of the country
// (seeded by the schema step, never changed by a request) and one-off custom
// days that users add. Each day has at most one post per calendar year.
//
// Three kinds of day follow from the columns: a fixed day (built in, with month
// and day) falls on that date every year; an approximate day (built in, a month
// but no day: the moon-dependent Eids, Mother's Day …) has a date note instead
// of a date; a custom day has one ISO date and shows only in that date's year.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/record_table.hpp"
#include "db/sqlite.hpp"

namespace loomaris::social {

struct SocialDay {
  int64_t id = 0;
  std::string key;  // a built-in day's own key; "custom-{id}" for a custom day
  std::string name;
  std::optional<int64_t> month;  // built-in days only
  std::optional<int64_t> day;    // fixed built-in days only
  std::optional<std::string> date_note;
  std::string idea_seed;  // a custom day's prompt, or the empty text
  bool custom = false;
  std::optional<std::string> custom_date;
  std::optional<std::string> prompt;
};

// The social_days table: its ten columns, and the day's keys in every view.
struct SocialDayTable {
  using Record = SocialDay;
  static constexpr std::string_view table = "social_days";
  static constexpr auto fields = std::tuple{
      db::field("id", &SocialDay::id),
      db::field("key", &SocialDay::key),
      db::field("name", &SocialDay::name),
      db::field("month", &SocialDay::month),
      db::field("day", &SocialDay::day),
      db::field("date_note", &SocialDay::date_note),
      db::field("idea_seed", &SocialDay::idea_seed),
      db::field("custom", &SocialDay::custom),
      db::field("custom_date", &SocialDay::custom_date),
      db::field("prompt", &SocialDay::prompt),
  };
};

std::optional<SocialDay> get_social_day(db::Connection& db, int64_t id);
// Not found: "social day not found: id {}".
SocialDay require_social_day(db::Connection& db, int64_t id);
// Every day, ascending id.
std::vector<SocialDay> list_social_days(db::Connection& db);

// The day's date in `year`, YYYY-MM-DD: a custom day's own date as stored
// (whatever the year), a fixed day's month and day in that year (no calendar
// check), none for an approximate day.
std::optional<std::string> social_day_date(const SocialDay& day, int64_t year);
// "21 Feb" for a fixed day, the date note of an approximate day, "20 Mar 2026"
// for a custom day; the empty text where there is nothing to show.
std::string social_day_date_label(const SocialDay& day);
// Month × 100 + day, the calendar's order: an approximate day sorts as the
// 15th of its month; a custom day by its own date, read loosely (1215 when it
// has none).
int64_t social_day_sort_key(const SocialDay& day);
// Whether the day shows in the calendar of `year`: a built-in day always, a
// custom day when the first four characters of its date read as that year.
bool social_day_shown_in(const SocialDay& day, int64_t year);
// The first four characters of a date text read as a number, or none.
std::optional<int64_t> date_year(std::string_view date);

}  // namespace loomaris::social
