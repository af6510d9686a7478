// The short forms in which the lab's views name a record of another area: a
// style as {"id", "code", "name"}, a season as {"id", "name"}. Each is null
// when the row is gone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"

namespace loomaris::rnd {

// {"id", "code", "name"} of the style, or null.
Json style_ref(db::Connection& db, std::optional<int64_t> style_id);
// {"id", "name"} of the season, or null.
Json season_ref(db::Connection& db, std::optional<int64_t> season_id);
// The value, or null.
Json or_null(const std::optional<int64_t>& value);
Json or_null(const std::optional<std::string>& value);

}  // namespace loomaris::rnd
