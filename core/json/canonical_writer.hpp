// The one JSON text writer of the core. Members in ascending byte order at every
// depth (the order nlohmann's default object keeps), strings escaped minimally
// ("/" and non-ASCII raw), integers plain, doubles in their shortest form.
// Sealed snapshots hash these bytes, so the output must never change. Text
// leaves as valid UTF-8: each byte of a string that does not start a
// well-formed sequence is written as U+FFFD. json/stream_writer.hpp writes the
// same text without a tree.
#pragma once

#include <string>
#include <string_view>

#include "base/json_value.hpp"

namespace loomaris::json {

// Compact text, for what is stored in a column, hashed or sent.
std::string to_compact(const Json& value);
// Two-space indented text without a final newline, for files meant for people.
std::string to_pretty(const Json& value);

void append_compact(std::string& out, const Json& value);
// Appends `text` as a JSON string literal, quotes included.
void append_string_literal(std::string& out, std::string_view text);

}  // namespace loomaris::json
