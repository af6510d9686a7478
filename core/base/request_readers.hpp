// Readers of a request: ids from the path and the query, fields of the body.
// Each refuses bad input with a 400 "validation" error worded as is, a fixed
// sentence naming what was wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "base/json_value.hpp"

namespace loomaris {

// A signed 64-bit decimal: optional sign, digits only, nothing trimmed.
// Refusal: "invalid id: {}".
int64_t parse_path_id(std::string_view segment);
// Refusal: "query parameter '{}' must be an id".
std::optional<int64_t> parse_query_id(std::string_view raw_query, std::string_view name);

// A JSON text holding something besides white space, returned untrimmed.
// Refusal: "missing or empty field: {}".
std::string require_text_field(const Json& object, std::string_view name);
// A JSON integer within the signed 64-bit range. Refusal: "missing or non-integer field: {}".
int64_t require_int_field(const Json& object, std::string_view name);
// The same for a member that may be left out: none when it is absent or
// null. Any other value (a fraction, a text, an integer beyond 64 bits) is
// refused rather than read as absent. Refusal: "non-integer field: {}".
std::optional<int64_t> optional_int_field(const Json& object, std::string_view name);
// A whole-number member (a quantity, a volume, a count, a target, a price in
// minor units): the value when it is a JSON integer that fits 64 bits; none
// when it is absent, holds no number (null, a text…) or a fraction, which the
// member's own rule words. A whole number beyond the signed 64-bit range
// (JSON reads 100000000000000000000 as a float, 9223372036854775808 as an
// unsigned) is refused, never read as none. Refusal: "non-integer field: {}".
std::optional<int64_t> whole_number_field(const Json& object, std::string_view name);
// A member that may be left out and is a JSON number when given: none when it
// is absent or null; any other value is refused. Refusal: "non-number field: {}".
std::optional<double> optional_number_field(const Json& object, std::string_view name);
// A text member that may be left out: none when it is absent or null; any
// other value is refused. Refusal: "field '{}' must be a string".
std::optional<std::string> optional_text_field(const Json& object, std::string_view name);

// A text member that names a file or a path, checked to be whole text
// (is_whole_path_text): the file system would stop at a NUL and take another
// name than every check read. A member that is absent or no text is left to
// the caller. Refusal: "field '{}' cannot hold a NUL character".
void require_whole_path_field(const Json& object, std::string_view name);

// The body as an object. Refusal: "request body must be a JSON object".
const Json& require_body_object(const std::optional<Json>& body);

// The raw value of the first `name=value` piece of the query, or none.
std::optional<std::string_view> query_param(std::string_view raw_query, std::string_view name);
// A raw query value as text: "+" is a blank, "%" and two hexadecimal digits
// (either case) the byte they name, any other "%" itself; the bytes are then
// read as UTF-8 with each invalid sequence replaced by U+FFFD.
std::string decode_query_value(std::string_view raw);

// The JSON integers of a list that fit a signed 64-bit id, in order,
// duplicates kept; every other value (and a value that is no list) is skipped.
std::vector<int64_t> collect_json_ids(const Json& values);

// The acting user named by `actor_id`: only a JSON integer that fits counts.
std::optional<int64_t> actor_id_of(const std::optional<Json>& body);

}  // namespace loomaris
