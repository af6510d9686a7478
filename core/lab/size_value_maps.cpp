#include "lab/size_value_maps.hpp"

#include "json/record_decoder.hpp"

namespace loomaris::lab {

namespace {

// The entries of a size map read by `convert`, each under its label unchanged.
template <typename V, typename Convert>
std::map<std::string, V> read_size_map(const Json& value, Convert convert) {
  if (!value.is_object()) json::fail_invalid_type(value, "a map");
  std::map<std::string, V> out;
  // The object yields its members in ascending byte order, the map's own order.
  for (const auto& [label, entry] : value.items()) {
    out.emplace_hint(out.end(), label, convert(entry));
  }
  return out;
}

// The detailed form, or none when the entry does not fit it.
std::optional<PomValueInput> read_detailed_form(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto value = entry.find("value");
  if (value == entry.end() || !value->is_number()) return std::nullopt;
  PomValueInput out{json::ValueReader<double>::read(*value), std::nullopt};
  auto display = entry.find("display_value");
  if (display != entry.end() && !display->is_null()) {
    if (!display->is_string()) return std::nullopt;
    out.display_value = display->get<std::string>();
  }
  return out;
}

PomValueInput read_pom_value(const Json& entry) {
  if (entry.is_number()) return {json::ValueReader<double>::read(entry), std::nullopt};
  if (auto detailed = read_detailed_form(entry)) return std::move(*detailed);
  throw json::DecodeError("data did not match any variant of untagged enum PomValueInput");
}

}  // namespace

PomValueInputs deserialize_pom_values(const Json& value) {
  return read_size_map<PomValueInput>(value, read_pom_value);
}

std::map<std::string, double> deserialize_number_map(const Json& value) {
  return read_size_map<double>(value, json::ValueReader<double>::read);
}

std::map<std::string, std::string> deserialize_text_map(const Json& value) {
  return read_size_map<std::string>(value, json::ValueReader<std::string>::read);
}

}  // namespace loomaris::lab
