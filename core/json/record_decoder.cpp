/*
 * Words and throws the failures of the record readers in the header. Each `fail_` function joins
 * what was found, a value named by describe_value, a length or a field name, with any expectation
 * given, and throws the text as DecodeError. None of them returns, so a reader such as
 * ValueReader<int64_t>::read may end in one without a return statement.
 */
#include "json/record_decoder.hpp"

#include "json/canonical_writer.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::json {

std::string describe_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned:
      return "integer `" + text::uint_to_text(value.get<uint64_t>()) + "`";
    case Json::value_t::number_integer:
      return "integer `" + text::int_to_text(value.get<int64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + text::double_to_json_text(value.get<double>()) + "`";
    case Json::value_t::string:
      return "string " + text::quote_value(value.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "null";
  }
}

void fail_invalid_type(const Json& value, std::string_view expected) {
  throw DecodeError("invalid type: " + describe_value(value) + ", expected " +
                    std::string(expected));
}

// For a value of the right kind that does not fit: an unsigned 9223372036854775808 read as int64_t
// comes here, while a text goes to fail_invalid_type.
void fail_invalid_value(const Json& value, std::string_view expected) {
  throw DecodeError("invalid value: " + describe_value(value) + ", expected " +
                    std::string(expected));
}

// For a short array read_array passes the index of the first field it cannot fill, not the array's
// size: one value, then a defaulted field and a required one, gives 2.
void fail_invalid_length(size_t length, std::string_view expected) {
  throw DecodeError("invalid length " + text::uint_to_text(length) + ", expected " +
                    std::string(expected));
}

void fail_unknown_field(std::string_view name, const std::vector<std::string_view>& fields) {
  std::string expected;
  auto tick = [](std::string_view n) { return "`" + std::string(n) + "`"; };
  // The wording follows the count: "`a`", "`a` or `b`", "one of `a`, `b`, `c`", with names in
  // declaration order.
  if (fields.size() >= 3) {
    expected = "one of ";
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) expected += ", ";
      expected += tick(fields[i]);
    }
  } else if (fields.size() == 2) {
    expected = tick(fields[0]) + " or " + tick(fields[1]);
  } else if (fields.size() == 1) {
    expected = tick(fields[0]);
  } else {
    expected = "no fields";
  }
  throw DecodeError("unknown field `" + std::string(name) + "`, expected " + expected);
}

void fail_missing_field(std::string_view name) {
  throw DecodeError("missing field `" + std::string(name) + "`");
}

void fail_duplicate_field(std::string_view name) {
  throw DecodeError("duplicate field `" + std::string(name) + "`");
}

std::string record_count_text(std::string_view type_name, size_t count) {
  return std::string(type_name) + " with " + text::uint_to_text(count) + " elements";
}

}  // namespace loomaris::json
