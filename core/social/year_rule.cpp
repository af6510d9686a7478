/*
 * Settles which year a request works on. The body and query readers each extract an optional year
 * and pass it to resolve_social_year, which alone holds the range check and the default.
 */
#include "social/year_rule.hpp"

#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "text/number_text.hpp"

namespace loomaris::social {

bool is_calendar_year(int64_t year) {
  return year >= kFirstCalendarYear && year <= kLastCalendarYear;
}

int64_t resolve_social_year(db::Connection& db, std::optional<int64_t> year) {
  if (!year) return db.query_int64("SELECT CAST(strftime('%Y', 'now') AS INTEGER)");
  if (!is_calendar_year(*year)) {
    throw validation_refusal("year " + text::int_to_text(*year) + " is out of range");
  }
  return *year;
}

int64_t body_year(db::Connection& db, const std::optional<Json>& body) {
  std::optional<int64_t> year;
  // Without a usable year this stays empty and the current year applies, with no refusal.
  if (body && body->is_object()) year = json::get_i64(*body, "year");
  return resolve_social_year(db, year);
}

int64_t query_year(db::Connection& db, std::string_view raw_query) {
  std::optional<int64_t> year;
  // An absent parameter means the current year, but one that is present must parse: "abc" is
  // refused here, while 2101 parses and is refused by the range check.
  if (std::optional<std::string_view> raw = query_param(raw_query, "year")) {
    year = text::parse_i64(*raw);
    if (!year) throw validation_refusal("query parameter 'year' must be a year");
  }
  return resolve_social_year(db, year);
}

}  // namespace loomaris::social
