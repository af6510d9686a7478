/*
 * Parses JSON texts stored in database columns and turns a malformed one into a database error
 * built by fail_column from the row, id and column in StoredColumn.
 */
#include "lab/stored_columns.hpp"

#include "base/core_error.hpp"
#include "json/strict_reader.hpp"
#include "lab/json_depth.hpp"
#include "text/number_text.hpp"

namespace loomaris::lab {

namespace {

[[noreturn]] void fail_column(const StoredColumn& where, std::string_view what) {
  throw CoreError::sql(std::string(where.row) + " " + text::int_to_text(where.id) + ": " +
                       std::string(where.column) + " " + std::string(what));
}

}  // namespace

std::vector<std::string> read_text_list_column(const StoredColumn& where, std::string_view text) {
  auto value = json::try_parse_strict(text);
  if (!value || !value->is_array()) fail_column(where, "does not hold a JSON list of texts");
  std::vector<std::string> out;
  out.reserve(value->size());
  // An empty array gives an empty list, but a single item that is no text fails the whole column.
  for (auto& item : *value) {
    if (!item.is_string()) fail_column(where, "does not hold a JSON list of texts");
    out.push_back(std::move(item.get_ref<std::string&>()));
  }
  return out;
}

Json read_json_column(const StoredColumn& where, std::string_view text) {
  std::string error;
  auto value = json::try_parse_strict(text, &error);
  if (!value) fail_column(where, "does not parse: " + error);
  // Depth is checked apart from syntax, so well-formed JSON can still be refused here.
  if (nests_deeper_than(*value, kFreeValueDepth)) {
    fail_column(where, "does not parse: nesting deeper than " + text::int_to_text(kFreeValueDepth) +
                           " levels");
  }
  return std::move(*value);
}

}  // namespace loomaris::lab
