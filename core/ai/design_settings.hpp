// The vocabulary of design jobs (kind "design", on the Varodi Vezi): the check
// of the generation settings in a payload, the eleven garment classes with the
// keyword rule that maps free text onto one, and the split of a canvas text.
// Pure functions: no database, no state.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json_value.hpp"

namespace loomaris::ai {

// A payload that is not an object passes. Otherwise "steps" (integer 5..50),
// "guidance" (number 1..15), "seed" (integer 0..2^31-1) and the canvas
// ("width" and "height", when both are integers, one of six pairs) are checked
// in that order; the first refusal's message is returned, none when all pass.
std::optional<std::string> check_design_settings(const Json& payload);

// The garment class keys, the default first, in the order of the silhouette
// images of the model packs.
inline constexpr std::array<std::string_view, 11> kGarmentClasses = {
    "tshirt", "polo",  "shirt-long", "shirt-short", "panjabi", "hoodie",
    "blazer", "dress", "skirt",      "trousers",    "shorts"};

// The text itself when it is one of the keys byte for byte, else none.
std::optional<std::string> is_known_garment(std::string_view text);

// Free text (a style name, a prompt) to a class key by whole-word keywords over
// the text's Unicode letters and digits in lower case; "tshirt" when nothing
// matches. Never fails.
std::string_view classify_garment(std::string_view text);

// The parts before and after the first lowercase "x", unchanged; none without one.
std::optional<std::pair<std::string, std::string>> parse_canvas_size(std::string_view text);

}  // namespace loomaris::ai
