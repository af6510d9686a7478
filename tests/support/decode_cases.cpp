/*
 * Prepares JSON inputs and expected error texts for decoding tests.
 */
#include "support/decode_cases.hpp"

#include "json/canonical_writer.hpp"

namespace loomaris::testing {

std::string edited(std::string_view base,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> set,
                   std::initializer_list<std::string_view> remove) {
  Json value = json::parse_strict(base);
  // The new values are JSON texts themselves, so a string needs its own quotes inside. Removal
  // comes second: a key both set and removed ends up absent.
  for (const auto& [key, text] : set) value[std::string(key)] = json::parse_strict(text);
  for (auto key : remove) value.erase(std::string(key));
  return json::to_compact(value);
}

std::string unknown_field_message(std::string_view name,
                                  std::initializer_list<std::string_view> fields) {
  // Fields a and b end the message with "expected one of `a`, `b`", in the order given.
  std::string out = "unknown field `" + std::string(name) + "`, expected one of ";
  bool first = true;
  for (auto field : fields) {
    if (!first) out += ", ";
    first = false;
    out += "`" + std::string(field) + "`";
  }
  return out;
}

}  // namespace loomaris::testing
