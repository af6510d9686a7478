// What the starter tables share: the row of a garment class in a table keyed
// by class word, and the plain substring test of their keyword rules.
#pragma once

#include <span>
#include <string_view>

namespace loomaris::lab::starter {

// The first row whose garment_class is the word exactly, or null: the
// caller's default then applies.
template <typename Row>
const Row* row_for_class(std::span<const Row> rows, std::string_view garment_class) {
  for (const Row& row : rows) {
    if (row.garment_class == garment_class) return &row;
  }
  return nullptr;
}

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace loomaris::lab::starter
