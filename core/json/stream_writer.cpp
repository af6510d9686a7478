/*
 * Writes JSON piece by piece into one buffer while a stack of frames tracks the open containers.
 * Each value first passes before_value(), which checks its place against the innermost frame and
 * writes an array's comma; key() checks names and writes an object's commas. open() and close()
 * move `top_` along the stack, and take() hands out the text once it is null again.
 */
#include "json/stream_writer.hpp"

#include <algorithm>

#include "base/core_error.hpp"
#include "text/lossy_utf8.hpp"

namespace loomaris::json {

namespace {

// Messages quote member names, which may hold invalid UTF-8, so the whole message is mended here.
[[noreturn]] void fail(std::string message) {
  throw CoreError::json("JSON writer: " + text::to_utf8_lossy(message));
}

// Whether `next` comes after `prev` in unsigned byte order, the order of the
// trees' std::map<std::string>. Names are short and differ early: a plain loop
// beats a call to memcmp.
bool ascends(std::string_view prev, std::string_view next) {
  size_t common = std::min(prev.size(), next.size());
  for (size_t i = 0; i < common; ++i) {
    if (prev[i] != next[i]) {
      // Plain char may be signed: without the casts byte 0xC3 would sort before `a` (0x61).
      return static_cast<unsigned char>(prev[i]) < static_cast<unsigned char>(next[i]);
    }
  }
  // A prefix comes first, "ab" before "abc"; equal names give false, which is how key() refuses a
  // repeat.
  return prev.size() < next.size();
}

}  // namespace

StreamWriter::StreamWriter() {
  frames_.reserve(8);
}

void StreamWriter::open(Container container, char bracket) {
  // Must run while `top_` is still the enclosing frame, whose comma or awaited key this container
  // settles.
  before_value();
  out_.put(bracket);
  // Kept as an index because emplace_back may move the frames and leave `top_` dangling; with two
  // containers open it is 2.
  size_t depth = top_ ? static_cast<size_t>(top_ - frames_.data()) + 1 : 0;
  if (depth == frames_.size()) frames_.emplace_back();
  top_ = &frames_[depth];
  top_->container = container;
  top_->empty = true;
  top_->keyed = false;
}

void StreamWriter::close(Container container, char bracket) {
  if (!top_ || top_->container != container) {
    fail(container == Container::Object ? "end_object with no object open"
                                        : "end_array with no array open");
  }
  if (top_->keyed) fail("member \"" + std::string(last_key(*top_)) + "\" has no value");
  out_.put(bracket);
  top_ = top_ == frames_.data() ? nullptr : top_ - 1;
}

void StreamWriter::begin_object() {
  open(Container::Object, '{');
}
void StreamWriter::end_object() {
  close(Container::Object, '}');
}
void StreamWriter::begin_array() {
  open(Container::Array, '[');
}
void StreamWriter::end_array() {
  close(Container::Array, ']');
}

StreamWriter& StreamWriter::key(std::string_view name) {
  if (!top_ || top_->container != Container::Object) fail_key(name, KeyFault::OutsideObject);
  Frame& frame = *top_;
  if (frame.keyed) fail_key(name, KeyFault::AfterKey);
  if (!frame.empty) {
    // The previous name must be compared before the frame's key fields are overwritten below.
    if (!ascends(last_key(frame), name)) fail_key(name, KeyFault::OutOfOrder);
    out_.put(',');
  }
  frame.empty = false;
  frame.keyed = true;
  size_t start = out_.size();
  put_string(out_, name);
  // Every escape or mended byte lengthens the text, so the same length means
  // the name lies there as it is.
  if (out_.size() - start == name.size() + 2) {
    frame.key_copied = false;
    frame.key_at = start + 1;
    frame.key_len = name.size();
  } else {
    // The unescaped name is kept, since order is judged on the name's own bytes.
    frame.key_copied = true;
    frame.key_copy.assign(name.data(), name.size());
  }
  out_.put(':');
  return *this;
}

void StreamWriter::value(std::string_view text) {
  before_value();
  put_string(out_, text);
}

void StreamWriter::value(double number) {
  before_value();
  put_double(out_, number);
}

void StreamWriter::put_bool(bool flag) {
  before_value();
  if (flag) {
    out_.put_literal("true");
  } else {
    out_.put_literal("false");
  }
}

void StreamWriter::null() {
  before_value();
  out_.put_literal("null");
}

void StreamWriter::value(const Json& tree) {
  before_value();
  put_tree(out_, tree);
}

void StreamWriter::raw(std::string_view canonical_json) {
  // Only emptiness is checked; the caller answers for the rest of the text.
  if (canonical_json.empty()) fail("raw text is empty");
  before_value();
  out_.put(canonical_json);
}

std::string StreamWriter::take() {
  // `has_top_` is set as soon as the top value starts, so open containers must be ruled out
  // separately.
  if (top_) {
    fail(top_->container == Container::Object ? "an object is left open" : "an array is left open");
  }
  if (!has_top_) fail("no value was written");
  has_top_ = false;
  return out_.release();
}

void StreamWriter::fail_key(std::string_view name, KeyFault fault) const {
  std::string quoted = "member name \"" + std::string(name) + "\"";
  switch (fault) {
    case KeyFault::OutsideObject:
      // `top_` may be null in this case, so the message leaves out the previous name.
      fail(quoted + " outside an object");
    case KeyFault::AfterKey: {
      fail(quoted + " after \"" + std::string(last_key(*top_)) + "\", which has no value");
    }
    case KeyFault::OutOfOrder: {
      fail(quoted + " after \"" + std::string(last_key(*top_)) +
           "\": names must ascend in byte order");
    }
  }
  fail(quoted);
}

void StreamWriter::fail_value_without_key() const {
  fail("a value in an object without a key");
}

void StreamWriter::fail_second_top_value() const {
  fail("a second value after the top value");
}

}  // namespace loomaris::json
