// The JSON value type of the whole core. nlohmann's default object keeps its
// members in ascending byte order of their names, the order every reply,
// view and stored document uses. Text is made by our own writer
// (json/canonical_writer.hpp) and read by our strict reader (json/strict_reader.hpp).
#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace loomaris {

using Json = nlohmann::json;

namespace json {

// The value as a signed 64-bit integer when it is a JSON integer that fits;
// floats (even whole ones) and unsigned values above INT64_MAX give none.
inline std::optional<int64_t> as_i64(const Json& v) {
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  return std::nullopt;
}

}  // namespace json
}  // namespace loomaris
