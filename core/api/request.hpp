// Readers of a request (ids from the path and the query, fields of the body)
// and lenient readers of stored JSON. Readers of a request refuse bad input
// with a 400 "validation" Refusal carrying a fixed sentence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/api_reply.hpp"
#include "json/json.hpp"

namespace loomaris::api {

// A signed 64-bit decimal: optional sign, digits only, nothing trimmed.
// Refusal: "invalid id: {}".
int64_t parse_path_id(std::string_view segment);
// Refusal: "query parameter '{}' must be an id".
std::optional<int64_t> parse_query_id(std::string_view raw_query, std::string_view name);
std::optional<int64_t> parse_season_id_query(std::string_view raw_query);

// A JSON text holding something besides white space, returned untrimmed.
// Refusal: "missing or empty field: {}".
std::string require_text_field(const Json& object, std::string_view name);
// A JSON integer within the signed 64-bit range. Refusal: "missing or non-integer field: {}".
int64_t require_int_field(const Json& object, std::string_view name);

// The body as an object. Refusal: "request body must be a JSON object".
const Json& require_body_object(const std::optional<Json>& body);

// The raw value of the first `name=value` piece of the query, or none.
std::optional<std::string_view> query_param(std::string_view raw_query, std::string_view name);

std::optional<std::string> json_get_string(const Json& object, std::string_view key);
// The JSON integer at `key` when it fits a signed 64-bit value.
std::optional<int64_t> json_get_i64(const Json& object, std::string_view key);
Json json_or_default(std::optional<Json> parsed, Json fallback);
std::optional<Json> find_json_by_id(const std::vector<Json>& items, int64_t id);
std::vector<std::string> collect_json_strings(const std::vector<Json>& items);
// The value of the text, or null when it is not exactly one valid JSON value.
Json parse_json_text(std::string_view text);

// "?first" ... "?last"; empty when first > last.
std::vector<std::string> sql_placeholders(int first, int last);

// The acting user named by `actor_id`: only a JSON integer that fits counts.
std::optional<int64_t> actor_id_of(const std::optional<Json>& body);

}  // namespace loomaris::api
