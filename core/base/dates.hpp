// The date and time texts of the system: display dates,
// PDF dates, Unix seconds to and from ISO 8601, and user-entered dates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace loomaris {

// "Jan" … "Dec" for the months 1 to 12; empty for any other number.
std::string_view month_abbreviation(int64_t month);
// "5 Mar 2024" from a date text, or its date part unchanged.
std::string format_display_date(std::string_view text);
// "D:{digits}Z" from a timestamp text: its first 14 ASCII digits.
std::string to_pdf_date(std::string_view text);
// "YYYY-MM-DDThh:mm:ssZ" in UTC.
std::string format_unix_time_iso(int64_t seconds);
// Unix seconds of a date or date-time text (no time-zone offsets), or none.
std::optional<int64_t> parse_iso_datetime_secs(std::string_view text);
// Days since 1970-01-01 in the proleptic Gregorian calendar (month and day unchecked).
int64_t days_from_civil(int64_t year, int64_t month, int64_t day);

struct CivilDate {
  int64_t year;
  unsigned month;
  unsigned day;
};
CivilDate civil_from_days(int64_t days);

// A user-entered date: exactly YYYY-MM-DD naming a real day of the calendar.
std::optional<CivilDate> parse_iso_date(std::string_view text);
std::string format_iso_date(const CivilDate& date);

// A date text moved by a number of days, written YYYY-MM-DD (year zero-padded to
// four digits, month and day to two), or none. The first ten characters are read
// as year-month-day, each an optional "+" and digits, without range checks (the
// 30th of February counts as the 2nd or 1st of March); a shorter text, a tenth
// byte inside a character, or fewer than three pieces give none. With 0 days a
// real date written YYYY-MM-DD comes back identical.
std::optional<std::string> parse_iso_date(std::string_view text, int64_t days);

}  // namespace loomaris
