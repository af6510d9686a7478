#include "json/positioned_reader.hpp"

#include <iterator>

#include "json/record_decoder.hpp"
#include "json/strict_reader.hpp"
#include "text/lossy_utf8.hpp"
#include "text/number_text.hpp"

namespace loomaris::json {

namespace {

// A pointer into the text that publishes how far nlohmann's lexer has read:
// SAX events carry no position, but at each event the lexer has consumed the
// token just reported (and, after a number, the one byte that ended it).
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  CountingIterator(const char* at, const char** consumed) : at_(at), consumed_(consumed) {}

  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    *consumed_ = at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  const char** consumed_ = nullptr;
};

class PositionedBuilder : public nlohmann::json_sax<Json> {
 public:
  PositionedBuilder(std::string_view text, const char** consumed, PositionedValue& root)
      : text_(text), consumed_(consumed), root_(root) {}

  bool null() override { return scalar(Json(nullptr)); }
  bool boolean(bool v) override { return scalar(Json(v)); }
  bool number_integer(number_integer_t v) override { return scalar(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return scalar(Json(v)); }
  bool string(string_t& v) override { return scalar(Json(std::move(v))); }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    PositionedValue& object = *stack_.back();
    object.keys.push_back(std::move(name));
    object.key_offsets.push_back(token_start());
    last_ = consumed();
    return true;
  }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    if (!error_.empty()) return false;
    // nlohmann words it "[json.exception.parse_error.101] parse error at line
    // 1, column 4: syntax error ..."; the reason is kept and the position put
    // in the form every error of these readers uses. `position` counts from 1
    // and names the byte last read (one past the end at the end of the text).
    std::string what = text::to_utf8_lossy(ex.what());
    size_t reason = what.find(": ", what.find("parse error"));
    error_ = reason == std::string::npos ? what : what.substr(reason + 2);
    if (error_.empty()) error_ = "invalid JSON";
    error_offset_ = position > 0 ? position - 1 : 0;
    return false;
  }

  const std::string& error() const { return error_; }
  size_t error_offset() const { return error_offset_; }

 private:
  size_t consumed() const { return static_cast<size_t>(*consumed_ - text_.data()); }

  // The first byte of the token just reported: the first byte after the last
  // event that is neither white space nor a separator.
  size_t token_start() const {
    size_t at = last_;
    while (at < text_.size()) {
      char c = text_[at];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ',' && c != ':') break;
      ++at;
    }
    return at;
  }

  bool fail(std::string message) {
    error_ = std::move(message);
    error_offset_ = consumed() > 0 ? consumed() - 1 : 0;
    return false;
  }

  PositionedValue& place(Json&& value, size_t offset) {
    PositionedValue* slot = &root_;
    if (!stack_.empty()) {
      // Only the innermost open container grows, so the pointers held on the
      // stack (its ancestors, each the last item of its parent) stay valid.
      stack_.back()->items.emplace_back();
      slot = &stack_.back()->items.back();
    }
    slot->value = std::move(value);
    slot->offset = offset;
    slot->end_offset = offset;
    return *slot;
  }

  bool scalar(Json&& value) {
    place(std::move(value), token_start());
    last_ = consumed();
    return true;
  }

  bool open(Json&& container) {
    if (static_cast<int>(stack_.size()) >= kMaxDepth) {
      return fail("nesting deeper than " + text::int_to_text(kMaxDepth) + " levels");
    }
    // The lexer stops right after a bracket, so the bracket is the last byte read.
    stack_.push_back(&place(std::move(container), consumed() - 1));
    last_ = consumed();
    return true;
  }

  bool close() {
    stack_.back()->end_offset = consumed() - 1;
    stack_.pop_back();
    last_ = consumed();
    return true;
  }

  std::string_view text_;
  const char** consumed_;
  PositionedValue& root_;
  std::vector<PositionedValue*> stack_;
  size_t last_ = 0;
  std::string error_;
  size_t error_offset_ = 0;
};

}  // namespace

TextPosition text_position(std::string_view text, size_t offset) {
  TextPosition at;
  size_t end = offset < text.size() ? offset : text.size();
  size_t line_start = 0;
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++at.line;
      line_start = i + 1;
    }
  }
  at.column = end - line_start + 1;
  return at;
}

std::string position_suffix(std::string_view text, size_t offset) {
  TextPosition at = text_position(text, offset);
  return " at line " + text::uint_to_text(at.line) + " column " + text::uint_to_text(at.column);
}

PositionedValue parse_positioned(std::string_view text) {
  PositionedValue root;
  const char* consumed = text.data();
  PositionedBuilder builder(text, &consumed, root);
  CountingIterator first(text.data(), &consumed);
  CountingIterator last(text.data() + text.size(), &consumed);
  if (!Json::sax_parse(first, last, &builder, Json::input_format_t::json, true)) {
    std::string reason = builder.error().empty() ? "invalid JSON" : builder.error();
    throw DecodeError(reason + position_suffix(text, builder.error_offset()));
  }
  return root;
}

}  // namespace loomaris::json
