#include "lab/stored_columns.hpp"

#include "base/core_error.hpp"
#include "json/strict_reader.hpp"
#include "lab/json_depth.hpp"
#include "text/number_text.hpp"

namespace loomaris::lab {

namespace {

[[noreturn]] void fail_column(int64_t version_id, std::string_view column, std::string_view what) {
  throw CoreError::sql("tech pack version " + text::int_to_text(version_id) + ": " +
                       std::string(column) + " " + std::string(what));
}

}  // namespace

std::vector<std::string> read_text_list_column(int64_t version_id, std::string_view column,
                                               std::string_view text) {
  auto value = json::try_parse_strict(text);
  if (!value || !value->is_array())
    fail_column(version_id, column, "does not hold a JSON list of texts");
  std::vector<std::string> out;
  out.reserve(value->size());
  for (auto& item : *value) {
    if (!item.is_string()) fail_column(version_id, column, "does not hold a JSON list of texts");
    out.push_back(std::move(item.get_ref<std::string&>()));
  }
  return out;
}

Json read_json_column(int64_t version_id, std::string_view column, std::string_view text) {
  std::string error;
  auto value = json::try_parse_strict(text, &error);
  if (!value) fail_column(version_id, column, "does not parse: " + error);
  if (nests_deeper_than(*value, kFreeValueDepth)) {
    fail_column(
        version_id, column,
        "does not parse: nesting deeper than " + text::int_to_text(kFreeValueDepth) + " levels");
  }
  return std::move(*value);
}

}  // namespace loomaris::lab
