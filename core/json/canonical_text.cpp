/*
 * Writes a JSON value as text by walking it recursively and appending each token to one growing
 * buffer. Numbers reserve their room, are written in place and then commit their length. Strings
 * copy clean runs whole and break off only at a byte that needs an escape, or at ill-formed UTF-8,
 * where the remainder is mended first.
 */
#include "json/canonical_text.hpp"

#include <algorithm>
#include <array>
#include <new>

#include "text/lossy_utf8.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::json {

void TextBuffer::put_indent(int indent, int depth) {
  // For indent 2 and depth 3 this is 7 bytes: the line break and six spaces.
  size_t n = 1 + static_cast<size_t>(indent * depth);
  char* p = room(n);
  p[0] = '\n';
  std::memset(p + 1, ' ', n - 1);
  pos_ += n;
}

void TextBuffer::grow(size_t n) {
  // Taken before realloc, which may move the block and leave all three pointers stale.
  size_t used = size();
  // Starts at 256 bytes or twice the old room and doubles until `n` fits: with 250 of 256 used and
  // 300 wanted, 512 leaves only 262, so 1024 is taken.
  size_t cap = std::max<size_t>(static_cast<size_t>(end_ - begin_) * 2, 256);
  while (cap - used < n) cap *= 2;
  char* grown = static_cast<char*>(std::realloc(begin_, cap));
  // A failed realloc keeps the old block, so begin_ still owns it and the destructor frees it.
  if (!grown) throw std::bad_alloc();
  begin_ = grown;
  pos_ = grown + used;
  end_ = grown + cap;
}

namespace {

// What the string writer does with each byte: copy it, escape it, or (a byte of
// a multi-byte sequence or an ill-formed one) copy it once the text from there
// on is known to be valid UTF-8.
enum ByteKind : uint8_t { kPlain, kEscape, kNonAscii };

constexpr auto kByteKind = [] {
  std::array<ByteKind, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = kEscape;
  table['"'] = kEscape;
  table['\\'] = kEscape;
  for (int c = 0x80; c < 0x100; ++c) table[c] = kNonAscii;
  return table;
}();

enum class Utf8 { Unchecked, Valid };

// The string's contents without the quotes.
void put_escaped(TextBuffer& out, std::string_view text, Utf8 utf8) {
  static const char* hex = "0123456789abcdef";
  const char* data = text.data();
  size_t run_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(data[i]);
    ByteKind kind = kByteKind[c];
    if (kind == kPlain) continue;
    if (kind == kNonAscii) {
      if (utf8 == Utf8::Valid) continue;
      // All before `i` is ASCII, so the rest starts on a sequence boundary: one
      // check of it, and only ill-formed text pays for a mended copy.
      std::string_view rest = text.substr(i);
      if (text::is_valid_utf8(rest)) {
        utf8 = Utf8::Valid;
        continue;
      }
      out.put(data + run_start, i - run_start);
      // The mended text is valid, so the inner call never reaches this branch again; it also
      // writes the final run, hence the return.
      put_escaped(out, text::to_utf8_lossy(rest), Utf8::Valid);
      return;
    }
    // Flushes the bytes before this one and starts the next run after it, so the raw byte itself
    // is never copied.
    out.put(data + run_start, i - run_start);
    run_start = i + 1;
    switch (c) {
      case '"':
        out.put_literal("\\\"");
        break;
      case '\\':
        out.put_literal("\\\\");
        break;
      case '\b':
        out.put_literal("\\b");
        break;
      case '\f':
        out.put_literal("\\f");
        break;
      case '\n':
        out.put_literal("\\n");
        break;
      case '\r':
        out.put_literal("\\r");
        break;
      case '\t':
        out.put_literal("\\t");
        break;
      default: {
        char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.put(esc, 6);
      }
    }
  }
  out.put(data + run_start, text.size() - run_start);
}

}  // namespace

// When put_string calls this, it has already written the opening quote and the clean bytes. Those
// are ASCII only, so `rest` does not begin in the middle of a well-formed sequence.
void put_string_rest(TextBuffer& out, std::string_view rest) {
  put_escaped(out, rest, Utf8::Unchecked);
  out.put('"');
}

void put_double(TextBuffer& out, double number) {
  out.commit(text::write_double_json(out.room(text::kMaxDoubleJsonChars), number));
}

void put_tree(TextBuffer& out, const Json& value, int indent, int depth) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary:
      // Discarded and binary values have no JSON text of their own and come out as null too.
      out.put_literal("null");
      return;
    case Json::value_t::boolean:
      if (value.get_ref<const Json::boolean_t&>()) {
        out.put_literal("true");
      } else {
        out.put_literal("false");
      }
      return;
    case Json::value_t::number_integer:
      put_integer(out, value.get_ref<const Json::number_integer_t&>());
      return;
    case Json::value_t::number_unsigned:
      put_unsigned(out, value.get_ref<const Json::number_unsigned_t&>());
      return;
    case Json::value_t::number_float:
      put_double(out, value.get_ref<const Json::number_float_t&>());
      return;
    case Json::value_t::string:
      put_string(out, value.get_ref<const Json::string_t&>());
      return;
    case Json::value_t::array: {
      const auto& items = value.get_ref<const Json::array_t&>();
      // Empty containers stay on one line even in indented text.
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
        put_tree(out, item, indent, depth + 1);
      }
      // The closing bracket goes back to the container's own depth: with indent 2, an array
      // holding 1 at depth 0 takes three lines, the middle one indented by two spaces.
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
        put_tree(out, member, indent, depth + 1);
      }
      if (indent) out.put_indent(indent, depth);
      out.put('}');
      return;
    }
  }
}

}  // namespace loomaris::json
