// Descriptor-driven reading of records from parsed JSON values.
//
// A record type is declared once as a table of fields (JSON name, member,
// presence rule) and read from an object (members by name, in ascending byte
// order) or from an array (values by position). The kind of each field follows
// from its member's type:
//
//   std::string -> text ("a string")      int64_t -> whole number ("i64")
//   double      -> decimal ("f64")        bool    -> flag ("a boolean")
//   std::vector<E> -> list ("a sequence") std::optional<E> -> null means none
//   Json        -> free value             R with `static const RecordDescriptor<R>& descriptor()`
//   -> record
//
// A failure is one message, thrown as DecodeError; nothing of a failed read survives.
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_value.hpp"

namespace loomaris::json {

class DecodeError : public std::exception {
 public:
  explicit DecodeError(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// How a value is named in messages: null, boolean `true`, integer `5`,
// floating point `2.0`, string "…", sequence, map.
std::string describe_value(const Json& value);

[[noreturn]] void fail_invalid_type(const Json& value, std::string_view expected);
[[noreturn]] void fail_invalid_value(const Json& value, std::string_view expected);
[[noreturn]] void fail_invalid_length(size_t length, std::string_view expected);
[[noreturn]] void fail_unknown_field(std::string_view name,
                                     const std::vector<std::string_view>& fields);
[[noreturn]] void fail_missing_field(std::string_view name);
[[noreturn]] void fail_duplicate_field(std::string_view name);

enum class Presence { Required, Defaulted, Optional };
enum class UnknownMembers { Refuse, Ignore };

template <typename R>
struct RecordDescriptor;

// ---- Readers of one value by the member's type ----

template <typename V>
struct ValueReader;

template <typename R>
concept DescribedRecord = requires {
  { R::descriptor() } -> std::same_as<const RecordDescriptor<R>&>;
};

template <>
struct ValueReader<std::string> {
  static std::string read(const Json& v) {
    if (!v.is_string()) fail_invalid_type(v, "a string");
    return v.get<std::string>();
  }
};

template <>
struct ValueReader<int64_t> {
  static int64_t read(const Json& v) {
    if (v.is_number_unsigned()) {
      if (auto i = as_i64(v)) return *i;
      fail_invalid_value(v, "i64");
    }
    if (v.is_number_integer()) return v.get<int64_t>();
    fail_invalid_type(v, "i64");
  }
};

template <>
struct ValueReader<double> {
  static double read(const Json& v) {
    if (v.is_number_unsigned()) return static_cast<double>(v.get<uint64_t>());
    if (v.is_number_integer()) return static_cast<double>(v.get<int64_t>());
    if (v.is_number_float()) return v.get<double>();
    fail_invalid_type(v, "f64");
  }
};

template <>
struct ValueReader<bool> {
  static bool read(const Json& v) {
    if (!v.is_boolean()) fail_invalid_type(v, "a boolean");
    return v.get<bool>();
  }
};

template <>
struct ValueReader<Json> {
  static Json read(const Json& v) { return v; }
};

template <typename E>
struct ValueReader<std::optional<E>> {
  static std::optional<E> read(const Json& v) {
    if (v.is_null()) return std::nullopt;
    return ValueReader<E>::read(v);
  }
};

template <typename E>
struct ValueReader<std::vector<E>> {
  static std::vector<E> read(const Json& v) {
    if (!v.is_array()) fail_invalid_type(v, "a sequence");
    std::vector<E> out;
    out.reserve(v.size());
    for (const auto& element : v) out.push_back(ValueReader<E>::read(element));
    return out;
  }
};

template <DescribedRecord R>
struct ValueReader<R> {
  static R read(const Json& v) { return R::descriptor().read(v); }
};

// ---- Fields and records ----

template <typename R>
struct Field {
  std::string_view name;
  Presence presence;
  // Whether the array form may stop before this field (it then takes its default).
  bool array_default;
  std::function<void(R&, const Json&)> read;
  std::function<void(R&)> settle;  // default or none; empty for required fields
};

// A required field.
template <typename R, typename M>
Field<R> required(std::string_view name, M R::*member) {
  return Field<R>{name,
                  Presence::Required,
                  false,
                  [member](R& r, const Json& v) { r.*member = ValueReader<M>::read(v); },
                  {}};
}

// A field that takes `fallback` when not given (null is still a wrong type).
template <typename R, typename M, typename D>
Field<R> defaulted(std::string_view name, M R::*member, D fallback) {
  return Field<R>{name, Presence::Defaulted, true,
                  [member](R& r, const Json& v) { r.*member = ValueReader<M>::read(v); },
                  [member, value = M(std::move(fallback))](R& r) { r.*member = value; }};
}

// An optional field (member type std::optional<E>): absent or null mean none.
// `array_default` says whether a short array may end before it.
template <typename R, typename E>
Field<R> optional_field(std::string_view name, std::optional<E> R::*member,
                        bool array_default = true) {
  return Field<R>{
      name, Presence::Optional, array_default,
      [member](R& r, const Json& v) { r.*member = ValueReader<std::optional<E>>::read(v); },
      [member](R& r) { r.*member = std::nullopt; }};
}

// A field read by a reader of its own (a map of sizes, a form of two variants).
template <typename R, typename M, typename Fn>
Field<R> custom(std::string_view name, M R::*member, Presence presence, Fn reader,
                std::optional<M> fallback = std::nullopt) {
  Field<R> f{name,
             presence,
             presence != Presence::Required,
             [member, reader](R& r, const Json& v) { r.*member = reader(v); },
             {}};
  if (presence != Presence::Required) {
    f.settle = [member, value = fallback.value_or(M{})](R& r) { r.*member = value; };
  }
  return f;
}

template <typename R>
struct RecordDescriptor {
  std::string type_name;  // "struct ColourwayInput"
  UnknownMembers unknown = UnknownMembers::Refuse;
  std::vector<Field<R>> fields;

  // "struct ColourwayInput with 13 elements"
  std::string count_text() const;
  std::vector<std::string_view> field_names() const;

  // A record from an object or an array; anything else is a wrong type.
  R read(const Json& value) const {
    if (value.is_object()) return read_members(value.items());
    if (value.is_array()) return read_array(value);
    fail_invalid_type(value, type_name);
  }

  // The object form over (name, value) pairs in the order given.
  template <typename Members>
  R read_members(Members&& members) const {
    R record{};
    std::vector<bool> seen(fields.size(), false);
    for (const auto& member : members) {
      std::string_view name = member.key();
      size_t index = find(name);
      if (index == fields.size()) {
        if (unknown == UnknownMembers::Ignore) continue;
        fail_unknown_field(name, field_names());
      }
      if (seen[index]) fail_duplicate_field(name);
      seen[index] = true;
      fields[index].read(record, member.value());
    }
    for (size_t i = 0; i < fields.size(); ++i) {
      if (seen[i]) continue;
      if (!fields[i].settle) fail_missing_field(fields[i].name);
      fields[i].settle(record);
    }
    return record;
  }

  // The array form: values by position in declaration order.
  R read_array(const Json& array) const {
    R record{};
    const size_t length = array.size();
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i < length) {
        fields[i].read(record, array[i]);
      } else if (fields[i].array_default && fields[i].settle) {
        fields[i].settle(record);
      } else {
        fail_invalid_length(i, count_text());
      }
    }
    if (length > fields.size()) fail_invalid_length(length, "fewer elements in array");
    return record;
  }

  // A list of records: the value must be an array; the first failing element ends it.
  std::vector<R> read_list(const Json& value) const {
    if (!value.is_array()) fail_invalid_type(value, "a sequence");
    std::vector<R> out;
    out.reserve(value.size());
    for (const auto& element : value) out.push_back(read(element));
    return out;
  }

 private:
  size_t find(std::string_view name) const {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name == name) return i;
    }
    return fields.size();
  }
};

std::string record_count_text(std::string_view type_name, size_t count);

template <typename R>
std::string RecordDescriptor<R>::count_text() const {
  return record_count_text(type_name, fields.size());
}

template <typename R>
std::vector<std::string_view> RecordDescriptor<R>::field_names() const {
  std::vector<std::string_view> names;
  names.reserve(fields.size());
  for (const auto& f : fields) names.push_back(f.name);
  return names;
}

// One (name, value) member, for reading members that do not come from an object.
struct Member {
  std::string name;
  Json val;
  std::string_view key() const { return name; }
  const Json& value() const { return val; }
};

}  // namespace loomaris::json
