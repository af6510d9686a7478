// Texts typed into the lab's forms are stored trimmed of Unicode white space,
// and an optional one that is blank after trimming is stored as NULL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/unicode.hpp"

namespace loomaris::rnd {

inline std::string trimmed(std::string_view text) {
  return std::string(text::trim_unicode_ws(text));
}

// The text trimmed, or none when it is blank (or not given).
inline std::optional<std::string> trim_to_option(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view kept = text::trim_unicode_ws(*text);
  if (kept.empty()) return std::nullopt;
  return std::string(kept);
}

}  // namespace loomaris::rnd
