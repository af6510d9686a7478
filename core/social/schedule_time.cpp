#include "social/schedule_time.hpp"

#include "base/dates.hpp"

namespace loomaris::social {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Two digits at `at` making a number no greater than `max`.
bool two_digits_up_to(std::string_view text, size_t at, int max) {
  if (text.size() < at + 2 || !is_digit(text[at]) || !is_digit(text[at + 1])) return false;
  return (text[at] - '0') * 10 + (text[at + 1] - '0') <= max;
}

// "hh:mm", "hh:mm:ss" or "hh:mm:ss.f…", then an optional "Z", and nothing more.
bool is_time_of_day(std::string_view time) {
  if (!time.empty() && time.back() == 'Z') time.remove_suffix(1);
  if (time.size() < 5 || !two_digits_up_to(time, 0, 23) || time[2] != ':' ||
      !two_digits_up_to(time, 3, 59)) {
    return false;
  }
  if (time.size() == 5) return true;
  if (time[5] != ':' || !two_digits_up_to(time, 6, 59)) return false;
  if (time.size() == 8) return true;
  if (time[8] != '.' || time.size() == 9) return false;
  for (char c : time.substr(9)) {
    if (!is_digit(c)) return false;
  }
  return true;
}

}  // namespace

bool is_iso_date_or_datetime(std::string_view text) {
  if (text.size() < 10 || !parse_iso_date(text.substr(0, 10))) return false;
  if (text.size() == 10) return true;
  return (text[10] == 'T' || text[10] == ' ') && is_time_of_day(text.substr(11));
}

}  // namespace loomaris::social
