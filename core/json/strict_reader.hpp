// The one JSON text reader of the core: exactly one value, no duplicate member
// names, nesting at most 128 deep, valid UTF-8 only. Integers stay apart from
// floats (3.0 and 3e0 are floats; an integer beyond the 64-bit ranges is a float).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.hpp"

namespace loomaris::json {

constexpr int kMaxDepth = 128;

// Throws CoreError::json with the reason when the text is not one valid value.
Json parse_strict(std::string_view text);
// None when the text is not one valid value; `error` receives the reason.
std::optional<Json> try_parse_strict(std::string_view text, std::string* error = nullptr);

}  // namespace loomaris::json
