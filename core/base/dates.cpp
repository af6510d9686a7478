/*
 * Turns date texts into display, PDF and ISO forms and converts between calendar dates and Unix
 * time. Calendar arithmetic goes through a count of days from 1970-01-01: days_from_civil and
 * civil_from_days undo each other for real dates, and formatting a Unix time, reading a date-time
 * and moving a date rest on one or both. The readers differ in strictness: the one-argument
 * parse_iso_date takes only real days, while parse_iso_datetime_secs and the two-argument
 * parse_iso_date let a day past the month's end roll into the next month.
 */
#include "base/dates.hpp"

#include <vector>

#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris {

namespace {

// Rounds toward minus infinity where C++ division truncates toward zero, so times before 1970 fall
// on the right day: -1 / 86400 is 0, but floor_div(-1, 86400) is -1.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The sign does not count toward the width: -5 at width 4 becomes "-0005". A number longer than
// the width is written whole.
void append_padded(std::string& out, int64_t value, int width) {
  std::string digits = text::int_to_text(value < 0 ? -value : value);
  if (value < 0) out += '-';
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

const char* kMonthAbbreviations[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Splits at every `sep`.
std::vector<std::string_view> split(std::string_view text, char sep) {
  // There is at least one piece, so callers may read the first unchecked; neighbouring separators
  // give empty pieces. The pieces are views into the text and must not outlive it.
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// A signed decimal where only "+" is allowed as an explicit sign prefix... as the
// readers of these helpers accept: an optional "+" or "-" then digits.
std::optional<int64_t> signed_decimal(std::string_view text) {
  return text::parse_i64(text);
}

}  // namespace

std::string_view month_abbreviation(int64_t month) {
  return month >= 1 && month <= 12 ? kMonthAbbreviations[month - 1] : std::string_view();
}

std::string format_display_date(std::string_view text) {
  // Cuts a time off: "2024-03-05T10:20" is read as "2024-03-05" and becomes "5 Mar 2024". The
  // boundary check keeps the cut from splitting a multi-byte character.
  std::string_view date =
      (text.size() >= 10 && text::is_char_boundary(text, 10)) ? text.substr(0, 10) : text;
  auto pieces = split(date, '-');
  if (pieces.size() < 3) return std::string(date);
  auto month = text::parse_u64(pieces[1], true);
  if (!month || *month < 1 || *month > 12) return std::string(date);
  auto day = text::parse_u64(pieces[2], true);
  // An unreadable day does not fail the whole text, it shows as 0: "2024-03-xx" gives "0 Mar
  // 2024". The year is copied as written, without a check.
  uint64_t day_value = (day && *day <= 0xFFFFFFFFULL) ? *day : 0;
  std::string out = text::uint_to_text(day_value);
  out += ' ';
  out += month_abbreviation(static_cast<int64_t>(*month));
  out += ' ';
  out += pieces[0];
  return out;
}

std::string to_pdf_date(std::string_view text) {
  std::string digits;
  for (char c : text) {
    // Separators fall away and fractions past the seconds are cut by the limit:
    // "2024-03-05T10:20:30.5Z" gives "D:20240305102030Z". A text with fewer digits gives a shorter
    // result.
    if (c >= '0' && c <= '9' && digits.size() < 14) digits += c;
  }
  return "D:" + digits + "Z";
}

int64_t days_from_civil(int64_t year, int64_t month, int64_t day) {
  // Years are counted from March, so that the leap day is the last day of its year and shifts no
  // month after it. January and February therefore belong to the year before.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = floor_div(year, 400);
  const int64_t yoe = year - era * 400;
  // The day of the March-based year, from 0: 1 March gives 0 and 1 January gives 306. The fraction
  // 153/5 reproduces the run of 31 and 30 day months.
  const int64_t doy = (153 * ((month + 9) % 12) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days, and 719468 moves the origin to 1970. For 1970-01-01 the
  // year is 1969, the era 4, yoe 369 and doe 135080: 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(int64_t days) {
  days += 719468;
  const int64_t era = floor_div(days, 146097);
  const int64_t doe = days - era * 146097;
  // Takes out the leap days before dividing by 365. The last term matters only on the era's final
  // day: doe 146096 gives 145999 / 365 = 399, where 146000 would give a year 400 that the era does
  // not have.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // Back from the March-based year: January and February belong to the next calendar year, the
  // reverse of the step at the start of days_from_civil.
  return CivilDate{yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::string format_unix_time_iso(int64_t seconds) {
  // Rounding down keeps second_of_day between 0 and 86399 for negative times too: -1 is day -1 and
  // second 86399, written 1969-12-31T23:59:59Z.
  const int64_t days = floor_div(seconds, 86400);
  const int64_t second_of_day = seconds - days * 86400;
  CivilDate date = civil_from_days(days);
  std::string out;
  append_padded(out, date.year, 4);
  out += '-';
  append_padded(out, date.month, 2);
  out += '-';
  append_padded(out, date.day, 2);
  out += 'T';
  append_padded(out, second_of_day / 3600, 2);
  out += ':';
  append_padded(out, (second_of_day % 3600) / 60, 2);
  out += ':';
  append_padded(out, second_of_day % 60, 2);
  out += 'Z';
  return out;
}

std::optional<int64_t> parse_iso_datetime_secs(std::string_view input) {
  std::string_view text = text::trim_unicode_ws(input);
  if (text.size() < 10 || !text::is_char_boundary(text, 10)) return std::nullopt;
  auto date = split(text.substr(0, 10), '-');
  if (date.size() != 3) return std::nullopt;
  auto year = signed_decimal(date[0]);
  auto month = signed_decimal(date[1]);
  auto day = signed_decimal(date[2]);
  if (!year || !month || !day) return std::nullopt;
  // The day is not held against its month: 2024-02-30 passes and counts as 1 March in
  // days_from_civil.
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  // Beyond any calendar the system deals in; keeps the arithmetic below in range.
  if (*year < -1000000000 || *year > 1000000000) return std::nullopt;

  int64_t hour = 0, minute = 0, second = 0;
  std::string_view time = text.substr(10);
  if (!time.empty()) {
    // The separator and the final Z are both optional, and a fraction of a second is dropped, not
    // rounded: "T10:20:30.9Z" is read as 10:20:30.
    if (time[0] == 'T' || time[0] == ' ') time.remove_prefix(1);
    if (!time.empty() && time.back() == 'Z') time.remove_suffix(1);
    time = time.substr(0, time.find('.'));
    auto parts = split(time, ':');
    auto h = signed_decimal(parts[0]);
    // Missing minutes or seconds count as 0, so "T10" is ten o'clock; pieces after the third are
    // ignored.
    auto m = parts.size() > 1 ? signed_decimal(parts[1]) : std::optional<int64_t>(0);
    auto s = parts.size() > 2 ? signed_decimal(parts[2]) : std::optional<int64_t>(0);
    if (!h || !m || !s) return std::nullopt;
    // A second of 60 is let through for leap seconds and lands on the start of the next minute:
    // 23:59:60 equals the following midnight.
    if (*h >= 24 || *m >= 60 || *s >= 61) return std::nullopt;
    // Only the upper bounds are checked; keep negative values within reach of the sum.
    if (*h < -1000000000 || *m < -1000000000 || *s < -1000000000) return std::nullopt;
    hour = *h;
    minute = *m;
    second = *s;
  }
  return days_from_civil(*year, *month, *day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::optional<CivilDate> parse_iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // With digits alone at these places, signs and blanks are refused and the three reads below
  // cannot fail, which is why their results are used unchecked.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  auto year = *text::parse_i64(text.substr(0, 4));
  auto month = *text::parse_i64(text.substr(5, 2));
  auto day = *text::parse_i64(text.substr(8, 2));
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Century years are leap only when divisible by 400: 2000 has a 29 February, 1900 does not.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int64_t last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day > last) return std::nullopt;
  return CivilDate{year, static_cast<unsigned>(month), static_cast<unsigned>(day)};
}

std::string format_iso_date(const CivilDate& date) {
  std::string out;
  append_padded(out, date.year, 4);
  out += '-';
  append_padded(out, date.month, 2);
  out += '-';
  append_padded(out, date.day, 2);
  return out;
}

std::optional<std::string> parse_iso_date(std::string_view text, int64_t days) {
  if (text.size() < 10 || !text::is_char_boundary(text, 10)) return std::nullopt;
  auto pieces = split(text.substr(0, 10), '-');
  // Pieces past the third are ignored. The length check above also refuses unpadded dates such as
  // "2024-3-5", which has eight characters.
  if (pieces.size() < 3) return std::nullopt;
  int64_t parts[3];
  for (int i = 0; i < 3; ++i) {
    auto value = text::parse_u64(pieces[i], true);
    // Ten characters hold at most eight digits, so the value is always in range.
    if (!value) return std::nullopt;
    parts[i] = static_cast<int64_t>(*value);
  }
  // Offsets this large name no calendar day; refuse rather than overflow.
  constexpr int64_t kLimit = int64_t(1) << 50;
  if (days > kLimit || days < -kLimit) return std::nullopt;
  // The trip through the day count settles months and years: "2024-01-31" moved by 1 gives
  // "2024-02-01", and "2023-02-30" moved by 0 gives "2023-03-02".
  return format_iso_date(civil_from_days(days_from_civil(parts[0], parts[1], parts[2]) + days));
}

}  // namespace loomaris
