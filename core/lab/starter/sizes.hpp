// The size set a new pack starts on when it has none: five labels from small
// to the largest, graded around "M". The starter measurements are built for
// these sizes and then fitted to whatever size set the pack really has.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace loomaris::lab::starter {

inline constexpr std::array<std::string_view, 5> kStarterSizes = {"S", "M", "L", "XL", "XXL"};
// The base size, and the size at which the starter tables give their values.
inline constexpr std::string_view kStarterBaseSize = "M";
// The size set as stored in the pack and its working version: compact JSON.
inline constexpr std::string_view kStarterSizeSetJson = R"(["S","M","L","XL","XXL"])";

std::vector<std::string> starter_size_set();

}  // namespace loomaris::lab::starter
