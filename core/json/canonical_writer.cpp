#include "json/canonical_writer.hpp"

#include <charconv>

#include "text/number_text.hpp"

namespace loomaris::json {

namespace {

// Bytes that need an escape: the control characters, '"' and '\\'.
constexpr bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

void append_integer(std::string& out, const Json& value) {
  char buf[24];
  std::to_chars_result r;
  if (value.is_number_unsigned()) {
    r = std::to_chars(buf, buf + sizeof buf, value.get_ref<const Json::number_unsigned_t&>());
  } else {
    r = std::to_chars(buf, buf + sizeof buf, value.get_ref<const Json::number_integer_t&>());
  }
  out.append(buf, r.ptr);
}

void append_value(std::string& out, const Json& value, int indent, int depth);

void append_newline_indent(std::string& out, int indent, int depth) {
  out += '\n';
  out.append(static_cast<size_t>(indent * depth), ' ');
}

void append_value(std::string& out, const Json& value, int indent, int depth) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: out += "null"; return;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: append_integer(out, value); return;
    case Json::value_t::number_float:
      text::append_double_json(out, value.get_ref<const Json::number_float_t&>());
      return;
    case Json::value_t::string:
      append_string_literal(out, value.get_ref<const Json::string_t&>());
      return;
    case Json::value_t::binary: out += "null"; return;
    case Json::value_t::array: {
      const auto& items = value.get_ref<const Json::array_t&>();
      if (items.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& item : items) {
        if (!first) out += ',';
        first = false;
        if (indent) append_newline_indent(out, indent, depth + 1);
        append_value(out, item, indent, depth + 1);
      }
      if (indent) append_newline_indent(out, indent, depth);
      out += ']';
      return;
    }
    case Json::value_t::object: {
      const auto& members = value.get_ref<const Json::object_t&>();
      if (members.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      // std::map<std::string> orders by char_traits<char>, i.e. unsigned bytes.
      for (const auto& [name, member] : members) {
        if (!first) out += ',';
        first = false;
        if (indent) append_newline_indent(out, indent, depth + 1);
        append_string_literal(out, name);
        out += indent ? ": " : ":";
        append_value(out, member, indent, depth + 1);
      }
      if (indent) append_newline_indent(out, indent, depth);
      out += '}';
      return;
    }
  }
}

}  // namespace

void append_string_literal(std::string& out, std::string_view text) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  size_t run_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (!needs_escape(c)) continue;
    out.append(text.data() + run_start, i - run_start);
    run_start = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out += '"';
}

void append_compact(std::string& out, const Json& value) { append_value(out, value, 0, 0); }

std::string to_compact(const Json& value) {
  std::string out;
  append_value(out, value, 0, 0);
  return out;
}

std::string to_pretty(const Json& value) {
  std::string out;
  append_value(out, value, 2, 0);
  return out;
}

}  // namespace loomaris::json
