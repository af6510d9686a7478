// JSON text read into values that remember where they stand, for readers of
// documents written by hand whose errors must say where the fault is (line
// and column). Unlike the strict reader it keeps every member of an object in
// document order, repeated names included: the reader of the document decides
// what a repeat means. Nesting is bounded as in the strict reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"

namespace loomaris::json {

// A line and a column, both counted from 1; the column counts bytes.
struct TextPosition {
  size_t line = 1;
  size_t column = 1;
};

// The position of the byte at `offset`; an offset at or past the end names
// the place just after the last byte.
TextPosition text_position(std::string_view text, size_t offset);

// " at line L column C" for the byte at `offset`.
std::string position_suffix(std::string_view text, size_t offset);

struct PositionedValue {
  // The value itself for null, booleans, numbers and texts; an empty array or
  // object for the containers, whose contents are below.
  Json value;
  // Array elements, or member values in document order.
  std::vector<PositionedValue> items;
  // Member names, parallel to `items`, and the offsets of their opening quotes.
  std::vector<std::string> keys;
  std::vector<size_t> key_offsets;
  size_t offset = 0;      // the value's first byte
  size_t end_offset = 0;  // a container's closing bracket; the first byte otherwise

  bool is_array() const { return value.is_array(); }
  bool is_object() const { return value.is_object(); }
};

// The one value of the text. Throws DecodeError (json/record_decoder.hpp) with
// the parser's reason and its position when the text is not one valid value.
PositionedValue parse_positioned(std::string_view text);

}  // namespace loomaris::json
