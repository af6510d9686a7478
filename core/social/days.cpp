/*
 * Reads the days from their table and works out what the calendar needs of each: its date in a
 * year, its label, its sort key and whether it shows. These functions test `custom` first, so a
 * custom day goes by its stored date text and its month and day columns are ignored. The date text
 * is read by character position, without a calendar check, so a malformed one gives a fallback and
 * not an error.
 */
#include "social/days.hpp"

#include "base/core_error.hpp"
#include "base/dates.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"

namespace loomaris::social {

namespace {

// Two characters of a date text from `at` read as a number ("03", "+3", "-3"), or none.
std::optional<int64_t> two_digit_part(std::string_view text, size_t at) {
  // Tested first because substr throws when `at` lies past the end of the text.
  if (text.size() < at + 2) return std::nullopt;
  return text::parse_i64(text.substr(at, 2));
}

// The sign is set aside while padding and does not count towards the width: -5 at width 4 gives
// "-0005". Longer numbers are kept whole.
std::string padded(int64_t value, size_t width) {
  std::string digits = text::int_to_text(value < 0 ? -value : value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

}  // namespace

std::optional<SocialDay> get_social_day(db::Connection& db, int64_t id) {
  static const std::string sql = db::select_from<SocialDayTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<SocialDayTable>, id);
}

SocialDay require_social_day(db::Connection& db, int64_t id) {
  std::optional<SocialDay> day = get_social_day(db, id);
  if (!day) throw CoreError::not_found("social day", id);
  return std::move(*day);
}

std::vector<SocialDay> list_social_days(db::Connection& db) {
  static const std::string sql = db::select_from<SocialDayTable>() + " ORDER BY id";
  return db.query_rows(sql, db::read_row<SocialDayTable>);
}

std::optional<std::string> social_day_date(const SocialDay& day, int64_t year) {
  if (day.custom) return day.custom_date;
  if (!day.month || !day.day) return std::nullopt;
  return padded(year, 4) + "-" + padded(*day.month, 2) + "-" + padded(*day.day, 2);
}

std::string social_day_date_label(const SocialDay& day) {
  if (day.custom) return day.custom_date ? format_display_date(*day.custom_date) : std::string();
  if (day.month && day.day) {
    return text::int_to_text(*day.day) + " " + std::string(month_abbreviation(*day.month));
  }
  return day.date_note.value_or("");
}

// Month and date fall back separately, to 12 and 15. "2026-03-20" gives 3 × 100 + 20 = 320,
// "2026-03" gives 315, and a text under seven characters gives 1215. If the sum overflows, the
// sign of the month picks the end of the range.
int64_t social_day_sort_key(const SocialDay& day) {
  int64_t month = 12;
  int64_t date = 15;
  if (day.custom) {
    const std::string_view text = day.custom_date ? std::string_view(*day.custom_date) : "";
    if (text.size() >= 7) {
      month = two_digit_part(text, 5).value_or(12);
      date = text.size() >= 10 ? two_digit_part(text, 8).value_or(15) : 15;
    }
  } else {
    month = day.month.value_or(12);
    date = day.day.value_or(15);
  }
  // Stored built-in values are small; a hand-edited row must not overflow.
  return text::checked_add(text::saturating_mul(month, 100), date)
      .value_or(month < 0 ? INT64_MIN : INT64_MAX);
}

std::optional<int64_t> date_year(std::string_view date) {
  if (date.size() < 4) return std::nullopt;
  return text::parse_i64(date.substr(0, 4));
}

bool social_day_shown_in(const SocialDay& day, int64_t year) {
  if (!day.custom) return true;
  // A date whose year cannot be read compares as none, which equals no year, so such a day stays
  // hidden in every calendar.
  return day.custom_date && date_year(*day.custom_date) == year;
}

}  // namespace loomaris::social
