// The year of the social routes: a year a request names must lie in 2000–2100
// (the calendar's years); without one, the current UTC year of the database's
// clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"

namespace loomaris::social {

inline constexpr int64_t kFirstCalendarYear = 2000;
inline constexpr int64_t kLastCalendarYear = 2100;

bool is_calendar_year(int64_t year);

// The given year, or the current one. Refusal (400, as is): "year {} is out of range".
int64_t resolve_social_year(db::Connection& db, std::optional<int64_t> year);

// The year a body names: its `year` when that is a JSON integer that fits,
// resolved as above (a body that is no object names none).
int64_t body_year(db::Connection& db, const std::optional<Json>& body);

// The `year` of a query, resolved as above. Refusal (400, as is) for a value
// that is not an optional sign and digits: "query parameter 'year' must be a year".
int64_t query_year(db::Connection& db, std::string_view raw_query);

}  // namespace loomaris::social
