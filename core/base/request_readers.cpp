/*
 * Reads ids, text and numbers out of request paths, query strings and JSON bodies, and turns bad
 * input into 400 refusals worded for the sender. The query readers work on the raw string:
 * query_param finds a value, and decode_query_value is a separate step for the caller. The JSON
 * readers come in two strengths: the require_ ones for fields refuse a missing member, while the
 * optional ones answer none for it and mostly refuse only a wrong type. Integers go through
 * json::as_i64, so 5.0 does not count as one.
 */
#include "base/request_readers.hpp"

#include "base/workspace_folder.hpp"
#include "text/lossy_utf8.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris {

// The whole segment must read as a signed 64-bit number; the refusal repeats the segment as it was
// sent.
int64_t parse_path_id(std::string_view segment) {
  auto id = text::parse_i64(segment);
  if (!id) throw validation_refusal("invalid id: " + std::string(segment));
  return *id;
}

// Answers the first match, still percent-encoded, as a view into raw_query that must not outlive
// it. A piece without "=" is passed over, so "a&a=2" gives "2" for a; only the first "=" divides,
// so "q=a=b" gives "a=b".
std::optional<std::string_view> query_param(std::string_view raw_query, std::string_view name) {
  size_t start = 0;
  while (start <= raw_query.size()) {
    size_t amp = raw_query.find('&', start);
    std::string_view piece = raw_query.substr(
        start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    size_t eq = piece.find('=');
    if (eq != std::string_view::npos && piece.substr(0, eq) == name) return piece.substr(eq + 1);
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return std::nullopt;
}

namespace {

// -1 marks a character that is no hex digit, which decode_query_value tests before it combines two
// of them.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A broken escape stays as written: "100%" and "%zz" come back unchanged. The bytes are gathered
// first and made valid UTF-8 only at the end, since one character may span several escapes, as in
// "%C3%A9".
std::string decode_query_value(std::string_view raw) {
  std::string bytes;
  bytes.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '+') {
      bytes.push_back(' ');
    } else if (raw[i] == '%' && i + 2 < raw.size() && hex_digit(raw[i + 1]) >= 0 &&
               hex_digit(raw[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_digit(raw[i + 1]) * 16 + hex_digit(raw[i + 2])));
      i += 2;
    } else {
      bytes.push_back(raw[i]);
    }
  }
  return text::to_utf8_lossy(bytes);
}

// An absent parameter is none, but one that is present and unreadable is refused, so a mistyped
// filter is not taken for no filter. The value is parsed without decoding.
std::optional<int64_t> parse_query_id(std::string_view raw_query, std::string_view name) {
  auto value = query_param(raw_query, name);
  if (!value) return std::nullopt;
  auto id = text::parse_i64(*value);
  if (!id) {
    throw validation_refusal("query parameter '" + std::string(name) + "' must be an id");
  }
  return id;
}

std::string require_text_field(const Json& object, std::string_view name) {
  if (object.is_object()) {
    auto it = object.find(name);
    if (it != object.end() && it->is_string()) {
      const auto& value = it->get_ref<const std::string&>();
      // Blankness is only tested: a value with outer spaces is returned with them.
      if (!text::is_blank(value)) return value;
    }
  }
  throw validation_refusal("missing or empty field: " + std::string(name));
}

// A missing member, a wrong type and a body that is no object share one refusal.
int64_t require_int_field(const Json& object, std::string_view name) {
  if (object.is_object()) {
    auto it = object.find(name);
    if (it != object.end()) {
      if (auto value = json::as_i64(*it)) return *value;
    }
  }
  throw validation_refusal("missing or non-integer field: " + std::string(name));
}

namespace {

// Marked noreturn so that the readers below can end on this call without a return value.
[[noreturn]] void refuse_non_integer(std::string_view name) {
  throw validation_refusal("non-integer field: " + std::string(name));
}

}  // namespace

// Absent and null both mean "not given"; a string or a float such as 5.0 is refused.
std::optional<int64_t> optional_int_field(const Json& object, std::string_view name) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (auto value = json::as_i64(*it)) return value;
  refuse_non_integer(name);
}

// More lenient than optional_int_field: a member that is no number, or a float such as 1.5, gives
// none and is left to the caller. Only numbers too large are refused here, such as
// 9223372036854775808 or 1e19.
std::optional<int64_t> whole_number_field(const Json& object, std::string_view name) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(name);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  if (auto value = json::as_i64(*it)) return value;
  // Every float at or beyond 2^63 either way is a whole number that does not
  // fit; one within the range has a fraction, which the member's rule words.
  if (it->is_number_float()) {
    const double value = it->get<double>();
    if (value > -0x1p63 && value < 0x1p63) return std::nullopt;
  }
  refuse_non_integer(name);
}

// Integers are accepted and converted to double, so those beyond 2^53 may lose their last digits.
std::optional<double> optional_number_field(const Json& object, std::string_view name) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (it->is_number()) return it->get<double>();
  throw validation_refusal("non-number field: " + std::string(name));
}

// An empty string counts as given and is returned as it is, unlike in require_text_field.
std::optional<std::string> optional_text_field(const Json& object, std::string_view name) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  throw validation_refusal("field '" + std::string(name) + "' must be a string");
}

// JSON can carry a NUL inside a string, where a system call would take the path to end. A missing
// or non-string member passes, since this checks only the content of a text.
void require_whole_path_field(const Json& object, std::string_view name) {
  if (!object.is_object()) return;
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return;
  if (!is_whole_path_text(it->get_ref<const std::string&>())) {
    throw validation_refusal("field '" + std::string(name) + "' cannot hold a NUL character");
  }
}

// The reference points into `body`, which must outlive its use.
const Json& require_body_object(const std::optional<Json>& body) {
  if (!body || !body->is_object()) throw validation_refusal("request body must be a JSON object");
  return *body;
}

// Does not throw: a missing body, a missing member and an id that is no integer all give none, so
// the caller decides what an unknown actor means.
std::optional<int64_t> actor_id_of(const std::optional<Json>& body) {
  if (!body || !body->is_object()) return std::nullopt;
  auto it = body->find("actor_id");
  if (it == body->end()) return std::nullopt;
  return json::as_i64(*it);
}

// Entries that are no integers are skipped without a refusal, and order and duplicates are kept:
// [3, "4", 5.0, 3] gives 3, 3.
std::vector<int64_t> collect_json_ids(const Json& values) {
  std::vector<int64_t> ids;
  if (!values.is_array()) return ids;
  for (const auto& value : values) {
    if (auto id = json::as_i64(value)) ids.push_back(*id);
  }
  return ids;
}

}  // namespace loomaris
