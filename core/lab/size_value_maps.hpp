// The per-size values of a point of measure: size label to value, in ascending
// byte order of the label (M before S before XL), whatever the pack's size
// order. Labels are kept exactly as the JSON member names hold them. Only JSON
// kinds are checked; whether a label belongs to the size set is the writer's
// and the readiness check's business.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "base/json_value.hpp"

namespace loomaris::lab {

// One size's value as a section save sends it: a bare number, or the detailed
// form {"value": number, "display_value": text or null} that also carries the
// value as it is to be shown (a fraction, say). Stored as the number and the
// display text, none for the bare form.
struct PomValueInput {
  double value = 0;
  std::optional<std::string> display_value;
};

using PomValueInputs = std::map<std::string, PomValueInput>;

// Each reader fails (DecodeError) on a value that is not an object with
// "invalid type: {}, expected a map", and on the first entry, in label order,
// that does not fit; nothing of a failed read survives.

// Section input values: each entry tried as a number, then as the detailed
// form (other members of that object ignored); an entry that fits neither
// fails with "data did not match any variant of untagged enum PomValueInput",
// which names neither the size nor the cause.
PomValueInputs deserialize_pom_values(const Json& value);

// A frozen document's `values`: every entry a number ("f64" expected otherwise).
std::map<std::string, double> deserialize_number_map(const Json& value);

// A frozen document's `display_values`: every entry a text ("a string" expected otherwise).
std::map<std::string, std::string> deserialize_text_map(const Json& value);

}  // namespace loomaris::lab
