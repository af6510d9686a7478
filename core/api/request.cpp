/*
 * Reads ids, query parameters and body fields, and picks values out of stored JSON. The parse and
 * require functions throw a refusal on bad input, while the lenient ones give none, null or a
 * shorter list. Both kinds check that a value is an object before looking up a key, so any JSON
 * value can be passed in.
 */
#include "api/request.hpp"

#include "json/strict_reader.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::api {

int64_t parse_path_id(std::string_view segment) {
  auto id = text::parse_i64(segment);
  if (!id) throw validation_refusal("invalid id: " + std::string(segment));
  return *id;
}

// The view returned points into raw_query and lives no longer than its text. Nothing is
// percent-decoded.
std::optional<std::string_view> query_param(std::string_view raw_query, std::string_view name) {
  size_t start = 0;
  // The bound includes the size itself, so an empty query or a trailing "&" gives one last empty
  // piece, which matches nothing.
  while (start <= raw_query.size()) {
    size_t amp = raw_query.find('&', start);
    std::string_view piece =
        raw_query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    size_t eq = piece.find('=');
    // Only the first "=" splits the piece: for "a=1&b=2=3" and the name b, the second piece starts
    // at 4 and the value is "2=3". A name without "=" is skipped, and "b=" gives an empty value,
    // not none.
    if (eq != std::string_view::npos && piece.substr(0, eq) == name) return piece.substr(eq + 1);
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return std::nullopt;
}

std::optional<int64_t> parse_query_id(std::string_view raw_query, std::string_view name) {
  auto value = query_param(raw_query, name);
  // A parameter that is not there is no error; only one that is there and does not parse is
  // refused.
  if (!value) return std::nullopt;
  auto id = text::parse_i64(*value);
  if (!id) {
    throw validation_refusal("query parameter '" + std::string(name) + "' must be an id");
  }
  return id;
}

std::optional<int64_t> parse_season_id_query(std::string_view raw_query) {
  return parse_query_id(raw_query, "season_id");
}

std::string require_text_field(const Json& object, std::string_view name) {
  if (object.is_object()) {
    auto it = object.find(name);
    if (it != object.end() && it->is_string()) {
      const auto& value = it->get_ref<const std::string&>();
      if (!text::is_blank(value)) return value;
    }
  }
  throw validation_refusal("missing or empty field: " + std::string(name));
}

int64_t require_int_field(const Json& object, std::string_view name) {
  if (object.is_object()) {
    auto it = object.find(name);
    if (it != object.end()) {
      if (auto value = json::as_i64(*it)) return *value;
    }
  }
  throw validation_refusal("missing or non-integer field: " + std::string(name));
}

// The reference points into the caller's body, which must outlive its use.
const Json& require_body_object(const std::optional<Json>& body) {
  if (!body || !body->is_object()) throw validation_refusal("request body must be a JSON object");
  return *body;
}

// Unlike require_text_field, this returns an empty or blank text as it is.
std::optional<std::string> json_get_string(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<int64_t> json_get_i64(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return json::as_i64(*it);
}

// A parsed JSON null is a value and is kept; the fallback serves only when nothing was parsed.
Json json_or_default(std::optional<Json> parsed, Json fallback) {
  return parsed ? std::move(*parsed) : std::move(fallback);
}

// Gives a copy of the first match; items that are not objects or have no integer id are passed
// over.
std::optional<Json> find_json_by_id(const std::vector<Json>& items, int64_t id) {
  for (const auto& item : items) {
    if (!item.is_object()) continue;
    auto it = item.find("id");
    if (it == item.end()) continue;
    if (auto value = json::as_i64(*it); value && *value == id) return item;
  }
  return std::nullopt;
}

// Keeps the order and drops items that are not texts, so positions may differ from the input's.
std::vector<std::string> collect_json_strings(const std::vector<Json>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

// The text "null" and an invalid text give the same result, so a caller cannot tell them apart.
Json parse_json_text(std::string_view text) {
  auto value = json::try_parse_strict(text);
  return value ? std::move(*value) : Json(nullptr);
}

// Both ends count: 2 and 4 give "?2", "?3", "?4". The numbers let a statement bind other values
// before these.
std::vector<std::string> sql_placeholders(int first, int last) {
  std::vector<std::string> out;
  for (int n = first; n <= last; ++n) out.push_back("?" + text::int_to_text(n));
  return out;
}

// A missing body, one that is not an object and an unusable actor_id all give none; nothing is
// refused here.
std::optional<int64_t> actor_id_of(const std::optional<Json>& body) {
  if (!body) return std::nullopt;
  return json_get_i64(*body, "actor_id");
}

}  // namespace loomaris::api
