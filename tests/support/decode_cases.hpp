// Table tests of the record readers: each case is a JSON text and the message
// that reading it must throw, or "(read)" when it must read.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "json/record_decoder.hpp"
#include "json/strict_reader.hpp"

namespace loomaris::testing {

struct DecodeCase {
  std::string text;
  std::string message;
};

// The message of the DecodeError that `read` throws on the value, or "(read)".
template <typename Read>
std::string decode_message(Read&& read, const Json& value) {
  try {
    read(value);
  } catch (const json::DecodeError& e) {
    return e.message();
  }
  return "(read)";
}

template <typename Read>
void expect_decode_messages(Read&& read, std::initializer_list<DecodeCase> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(decode_message(read, json::parse_strict(c.text)), c.message) << c.text;
  }
}

// `base` (a JSON object's text) with members set to the values given as JSON
// texts and members removed, as compact text.
std::string edited(std::string_view base,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> set,
                   std::initializer_list<std::string_view> remove = {});

// "unknown field `{name}`, expected one of `a`, `b`, ..." for a list of three or more fields.
std::string unknown_field_message(std::string_view name,
                                  std::initializer_list<std::string_view> fields);

}  // namespace loomaris::testing
