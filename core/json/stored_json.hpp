// Lenient readers of JSON the workspace stored itself (columns holding JSON
// text, snapshot members): a missing or mistyped member reads as none instead
// of refusing, since the request that wrote it was checked already.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"

namespace loomaris::json {

std::optional<std::string> get_string(const Json& object, std::string_view key);
// The JSON integer at `key` when it fits a signed 64-bit value.
std::optional<int64_t> get_i64(const Json& object, std::string_view key);
Json or_default(std::optional<Json> parsed, Json fallback);
std::optional<Json> find_by_id(const std::vector<Json>& items, int64_t id);
std::vector<std::string> collect_strings(const std::vector<Json>& items);
// The value of the text, or null when it is not exactly one valid JSON value.
Json parse_text(std::string_view text);

}  // namespace loomaris::json
