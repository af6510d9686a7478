/*
 * Reads single members and lists out of parsed JSON without reporting what did not match: absence
 * and a wrong type give the same empty result.
 */
#include "json/stored_json.hpp"

#include "json/strict_reader.hpp"

namespace loomaris::json {

std::optional<std::string> get_string(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<int64_t> get_i64(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return as_i64(*it);
}

// The fallback replaces only an empty optional; a parsed JSON null is a value and is kept.
Json or_default(std::optional<Json> parsed, Json fallback) {
  return parsed ? std::move(*parsed) : std::move(fallback);
}

// The first match wins and is returned as a copy.
std::optional<Json> find_by_id(const std::vector<Json>& items, int64_t id) {
  for (const auto& item : items) {
    if (!item.is_object()) continue;
    auto it = item.find("id");
    if (it == item.end()) continue;
    if (auto value = as_i64(*it); value && *value == id) return item;
  }
  return std::nullopt;
}

// Items that are not strings are dropped, so positions may shift.
std::vector<std::string> collect_strings(const std::vector<Json>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

// The text `null` and invalid text give the same result.
Json parse_text(std::string_view text) {
  auto value = try_parse_strict(text);
  return value ? std::move(*value) : Json(nullptr);
}

}  // namespace loomaris::json
