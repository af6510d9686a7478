// The one place where a failed record read becomes a CoreError. The record
// readers throw DecodeError with the exact sentence of the fault; a handler
// runs them through these, so the sentence reaches the reply behind the
// handler's own words and nothing else escapes to the router.
#pragma once

#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "json/record_decoder.hpp"

namespace loomaris::json {

// Runs `read`; when it throws DecodeError, throws `as_error(message)` instead.
template <typename Read, typename AsError>
auto read_or_throw(Read&& read, AsError&& as_error) -> decltype(read()) {
  try {
    return read();
  } catch (const DecodeError& e) {
    throw as_error(e.message());
  }
}

// Runs `read`; a DecodeError becomes the 400 refusal "invalid {what}: {message}".
template <typename Read>
auto read_or_refuse(std::string_view what, Read&& read) -> decltype(read()) {
  return read_or_throw(read, [what](const std::string& message) {
    return validation_refusal("invalid " + std::string(what) + ": " + message);
  });
}

}  // namespace loomaris::json
