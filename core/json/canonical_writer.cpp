#include "json/canonical_writer.hpp"

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

#include "text/number_text.hpp"

namespace loomaris::json {

namespace {

// Bytes that need an escape: the control characters, '"' and '\\'.
constexpr auto kEscapeTable = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

// A growable byte buffer: writing through a raw pointer after one capacity
// check keeps the writer well ahead of per-character string appends.
class Buffer {
 public:
  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { std::free(data_); }

  // Room for `n` more bytes; returns where to write them.
  char* room(size_t n) {
    if (len_ + n > cap_) grow(len_ + n);
    return data_ + len_;
  }
  void commit(size_t n) { len_ += n; }
  void put(char c) {
    room(1)[0] = c;
    ++len_;
  }
  void put(const char* s, size_t n) {
    std::memcpy(room(n), s, n);
    len_ += n;
  }
  template <size_t N>
  void put_literal(const char (&s)[N]) {
    put(s, N - 1);
  }
  void put_indent(int indent, int depth) {
    size_t n = 1 + static_cast<size_t>(indent * depth);
    char* p = room(n);
    p[0] = '\n';
    std::memset(p + 1, ' ', n - 1);
    len_ += n;
  }
  std::string_view view() const { return std::string_view(data_, len_); }

 private:
  void grow(size_t need) {
    size_t cap = cap_ ? cap_ * 2 : 4096;
    while (cap < need) cap *= 2;
    char* grown = static_cast<char*>(std::realloc(data_, cap));
    if (!grown) throw std::bad_alloc();
    data_ = grown;
    cap_ = cap;
  }

  char* data_ = nullptr;
  size_t len_ = 0;
  size_t cap_ = 0;
};

void put_string(Buffer& out, std::string_view text) {
  static const char* hex = "0123456789abcdef";
  out.put('"');
  const char* data = text.data();
  size_t run_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(data[i]);
    if (!kEscapeTable[c]) continue;
    out.put(data + run_start, i - run_start);
    run_start = i + 1;
    switch (c) {
      case '"': out.put_literal("\\\""); break;
      case '\\': out.put_literal("\\\\"); break;
      case '\b': out.put_literal("\\b"); break;
      case '\f': out.put_literal("\\f"); break;
      case '\n': out.put_literal("\\n"); break;
      case '\r': out.put_literal("\\r"); break;
      case '\t': out.put_literal("\\t"); break;
      default: {
        char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.put(esc, 6);
      }
    }
  }
  out.put(data + run_start, text.size() - run_start);
  out.put('"');
}

void put_value(Buffer& out, const Json& value, int indent, int depth) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary: out.put_literal("null"); return;
    case Json::value_t::boolean:
      if (value.get_ref<const Json::boolean_t&>()) {
        out.put_literal("true");
      } else {
        out.put_literal("false");
      }
      return;
    case Json::value_t::number_integer: {
      char* p = out.room(24);
      out.commit(static_cast<size_t>(
          std::to_chars(p, p + 24, value.get_ref<const Json::number_integer_t&>()).ptr - p));
      return;
    }
    case Json::value_t::number_unsigned: {
      char* p = out.room(24);
      out.commit(static_cast<size_t>(
          std::to_chars(p, p + 24, value.get_ref<const Json::number_unsigned_t&>()).ptr - p));
      return;
    }
    case Json::value_t::number_float:
      out.commit(text::write_double_json(out.room(text::kMaxDoubleJsonChars),
                                         value.get_ref<const Json::number_float_t&>()));
      return;
    case Json::value_t::string: put_string(out, value.get_ref<const Json::string_t&>()); return;
    case Json::value_t::array: {
      const auto& items = value.get_ref<const Json::array_t&>();
      if (items.empty()) {
        out.put_literal("[]");
        return;
      }
      out.put('[');
      bool first = true;
      for (const auto& item : items) {
        if (!first) out.put(',');
        first = false;
        if (indent) out.put_indent(indent, depth + 1);
        put_value(out, item, indent, depth + 1);
      }
      if (indent) out.put_indent(indent, depth);
      out.put(']');
      return;
    }
    case Json::value_t::object: {
      const auto& members = value.get_ref<const Json::object_t&>();
      if (members.empty()) {
        out.put_literal("{}");
        return;
      }
      out.put('{');
      bool first = true;
      // std::map<std::string> orders by char_traits<char>, i.e. by unsigned bytes.
      for (const auto& [name, member] : members) {
        if (!first) out.put(',');
        first = false;
        if (indent) out.put_indent(indent, depth + 1);
        put_string(out, name);
        if (indent) {
          out.put_literal(": ");
        } else {
          out.put(':');
        }
        put_value(out, member, indent, depth + 1);
      }
      if (indent) out.put_indent(indent, depth);
      out.put('}');
      return;
    }
  }
}

std::string write(const Json& value, int indent) {
  Buffer out;
  put_value(out, value, indent, 0);
  return std::string(out.view());
}

}  // namespace

void append_string_literal(std::string& out, std::string_view text) {
  Buffer buffer;
  put_string(buffer, text);
  out += buffer.view();
}

void append_compact(std::string& out, const Json& value) {
  Buffer buffer;
  put_value(buffer, value, 0, 0);
  out += buffer.view();
}

std::string to_compact(const Json& value) { return write(value, 0); }
std::string to_pretty(const Json& value) { return write(value, 2); }

}  // namespace loomaris::json
