#include "json/strict_reader.hpp"

#include <vector>

#include "base/core_error.hpp"
#include "text/lossy_utf8.hpp"
#include "text/number_text.hpp"

namespace loomaris::json {

namespace {

// Builds the value from nlohmann's SAX events: its DOM parser would silently
// keep the last of two equal member names, and a cap on depth is ours.
class StrictBuilder : public nlohmann::json_sax<Json> {
 public:
  explicit StrictBuilder(Json& root) : root_(root) {}

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
  bool string(string_t& v) override { return put(Json(std::move(v))); }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) override {
    if (!open(Json::object())) return false;
    return true;
  }
  bool key(string_t& name) override {
    Json& object = *stack_.back();
    if (object.get_ref<Json::object_t&>().count(name)) {
      return fail("duplicate member name \"" + name + "\"");
    }
    pending_key_ = std::move(name);
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    if (error_.empty()) {
      // nlohmann's text starts with "[json.exception.parse_error.101] parse error at ..."
      // and quotes the bytes last read as they are, an ill-formed one included:
      // mended, so that the reason can travel in a reply.
      error_ = text::to_utf8_lossy(ex.what());
      auto bracket = error_.find("] ");
      if (bracket != std::string::npos) error_ = error_.substr(bracket + 2);
      if (error_.empty()) error_ = "invalid JSON at byte " + text::uint_to_text(position);
    }
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // Places a finished value: the root, an array element or an object member.
  Json* place(Json&& value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      auto& items = parent.get_ref<Json::array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    auto& members = parent.get_ref<Json::object_t&>();
    auto [it, inserted] = members.emplace(std::move(pending_key_), std::move(value));
    (void)inserted;
    return &it->second;
  }

  bool put(Json&& value) {
    place(std::move(value));
    return true;
  }

  bool open(Json&& container) {
    if (static_cast<int>(stack_.size()) >= kMaxDepth) {
      return fail("nesting deeper than " + text::int_to_text(kMaxDepth) + " levels");
    }
    stack_.push_back(place(std::move(container)));
    return true;
  }

  Json& root_;
  std::vector<Json*> stack_;
  std::string pending_key_;
  std::string error_;
};

}  // namespace

std::optional<Json> try_parse_strict(std::string_view text, std::string* error) {
  Json root;
  StrictBuilder builder(root);
  bool ok = Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json, true);
  if (!ok) {
    if (error) *error = builder.error().empty() ? "invalid JSON" : builder.error();
    return std::nullopt;
  }
  return root;
}

Json parse_strict(std::string_view text) {
  std::string error;
  auto value = try_parse_strict(text, &error);
  if (!value) throw CoreError::json(error);
  return std::move(*value);
}

}  // namespace loomaris::json
