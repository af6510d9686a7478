// Canonical JSON written straight to text, for replies and lists too large to
// build as a tree first: the same bytes json::to_compact writes for the
// equivalent tree (json/canonical_text.hpp holds the one escaping and number
// code both use). The writer checks as it goes that what it is given makes one
// well-formed value with members in order, and throws CoreError::json when not.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/json_value.hpp"
#include "json/canonical_text.hpp"
#include "json/strict_reader.hpp"

namespace loomaris::json {

class StreamWriter;

// A record's tree, read back from what its stream writer writes: one writer
// per record serves lists (streamed) and single replies or snapshots (trees).
template <typename Record, typename Write>
Json tree_of(const Record& record, Write&& write);

class StreamWriter {
 public:
  StreamWriter();

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();

  // The next member's name. Names within one object must come in strictly
  // ascending byte order, the order trees keep: a name not greater than the one
  // before it in the same object throws CoreError::json.
  StreamWriter& key(std::string_view name);
  // The same for a name the caller has proved, when the program was built, to
  // need no escape and to come after every name written before it in this
  // object (a described record's keys, written in their sorted order): the
  // checks are left out, the name is written as it is.
  StreamWriter& known_key(std::string_view name) {
    Frame& frame = *top_;
    if (!frame.empty) out_.put(',');
    frame.empty = false;
    frame.keyed = true;
    out_.put('"');
    frame.key_copied = false;
    frame.key_at = out_.size();
    frame.key_len = name.size();
    out_.put(name);
    out_.put_literal("\":");
    return *this;
  }

  // Values: after key() inside an object, as array items, or the one top value.
  void value(std::string_view text);
  void value(const char* text) { value(std::string_view(text)); }
  void value(const std::string& text) { value(std::string_view(text)); }
  // null() writes null; a null pointer is no text.
  void value(std::nullptr_t) = delete;
  // Every integer type but bool, unsigned ones written as they are (as a tree
  // holding them would), so that int, long, size_t and uint16_t all pick this.
  template <typename T>
  requires(std::integral<T> && !std::same_as<T, bool>) void value(T number) {
    before_value();
    if constexpr (std::is_signed_v<T>) {
      put_integer(out_, static_cast<int64_t>(number));
    } else {
      put_unsigned(out_, static_cast<uint64_t>(number));
    }
  }
  // As the tree writer prints doubles; NaN and the infinities as null.
  void value(double number);
  // Exactly bool: a pointer or a string literal never lands here.
  template <typename T>
  requires std::same_as<T, bool>
  void value(T flag) { put_bool(flag); }
  void null();
  // null when empty.
  template <typename T>
  void value(const std::optional<T>& maybe) {
    if (maybe) {
      value(*maybe);
    } else {
      null();
    }
  }
  // A tree, written canonically.
  void value(const Json& tree);
  // Text that already is canonical compact JSON (one value), copied as it is.
  void raw(std::string_view canonical_json);

  // The finished text; the writer starts afresh after it. Throws
  // CoreError::json when an object or array is still open or no value was written.
  std::string take();

 private:
  enum class Container : uint8_t { Object, Array };
  // An open object or array. An object's previous name is compared where it
  // was written: most names need no escape and lie verbatim in the text, so the
  // order check copies nothing; a name written otherwise is kept in `key_copy`.
  struct Frame {
    Container container = Container::Object;
    bool empty = true;        // nothing written inside yet
    bool keyed = false;       // an object's key() awaits its value
    bool key_copied = false;  // the previous name is in key_copy, not at key_at
    size_t key_at = 0;
    size_t key_len = 0;
    std::string key_copy;
  };
  std::string_view last_key(const Frame& frame) const {
    return frame.key_copied ? std::string_view(frame.key_copy)
                            : out_.written(frame.key_at, frame.key_len);
  }

  // Checks that a value may come here and writes the comma before an array item.
  void before_value() {
    if (top_) {
      if (top_->container == Container::Object) {
        if (!top_->keyed) fail_value_without_key();
        top_->keyed = false;
        return;
      }
      if (!top_->empty) out_.put(',');
      top_->empty = false;
      return;
    }
    if (has_top_) fail_second_top_value();
    has_top_ = true;
  }
  void put_bool(bool flag);
  void open(Container container, char bracket);
  void close(Container container, char bracket);

  enum class KeyFault { OutsideObject, AfterKey, OutOfOrder };
  // Out of line and cold, so that the checks cost the hot paths a branch each.
  [[noreturn, gnu::cold]] void fail_key(std::string_view name, KeyFault fault) const;
  [[noreturn, gnu::cold]] void fail_value_without_key() const;
  [[noreturn, gnu::cold]] void fail_second_top_value() const;

  TextBuffer out_;
  // frames_ up to top_ are the open containers, top_ the innermost (none at
  // the top level); those above are kept for reuse.
  std::vector<Frame> frames_;
  Frame* top_ = nullptr;
  bool has_top_ = false;
};

template <typename Record, typename Write>
Json tree_of(const Record& record, Write&& write) {
  StreamWriter out;
  write(out, record);
  return parse_strict(out.take());
}

}  // namespace loomaris::json
