// Checking readers of the JSON texts that the pack and version rows store: the
// lists of texts (size_set_json, key_features_json, care_symbols_json) and the
// production ratio (production_ratio_json). A stored text that is not what its
// column holds is a fault of the stored data: it fails the load, naming the
// row and the column, instead of reading as empty and being sealed into a
// frozen snapshot without a word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"

namespace loomaris::lab {

// Where a stored text was read: {"tech pack version", 7, "size_set_json"}.
struct StoredColumn {
  std::string_view row;  // "tech pack version", "tech pack"
  int64_t id = 0;
  std::string_view column;
};

// The texts of a column that holds a JSON array of texts. Throws the database
// CoreError "tech pack version 7: size_set_json does not hold a JSON list of
// texts" otherwise.
std::vector<std::string> read_text_list_column(const StoredColumn& where, std::string_view text);

// The value of a column that holds any JSON value, nested no deeper than the
// snapshot can hold it (lab/json_depth.hpp). Throws the database CoreError
// "tech pack version 7: production_ratio_json does not parse: {reason}" otherwise.
Json read_json_column(const StoredColumn& where, std::string_view text);

}  // namespace loomaris::lab
