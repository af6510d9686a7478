/*
 * Runs the shared writers into a buffer local to each call and returns the result as a string or
 * appends it.
 */
#include "json/canonical_writer.hpp"

#include "json/canonical_text.hpp"

namespace loomaris::json {

void append_string_literal(std::string& out, std::string_view text) {
  TextBuffer buffer;
  put_string(buffer, text);
  out += buffer.view();
}

void append_compact(std::string& out, const Json& value) {
  TextBuffer buffer;
  put_tree(buffer, value);
  // Appended only once the tree is fully written, so a failure while building it leaves `out`
  // unchanged.
  out += buffer.view();
}

std::string to_compact(const Json& value) {
  TextBuffer buffer;
  put_tree(buffer, value);
  return buffer.release();
}

std::string to_pretty(const Json& value) {
  TextBuffer buffer;
  put_tree(buffer, value, 2);
  return buffer.release();
}

}  // namespace loomaris::json
