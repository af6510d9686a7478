// The HTTP-like answer of every request, and the two ways a failure becomes one.
#pragma once

#include <cstdint>
#include <string>

#include "base/core_error.hpp"
#include "base/json_value.hpp"

namespace loomaris {

// A status and a body. The body is either a tree (`body`), for small replies,
// or canonical compact JSON text that its handler wrote straight to bytes
// (`body_text`, non-empty), for lists: the hosts send that text as it is.
struct ApiReply {
  uint16_t status = 200;
  Json body;
  std::string body_text;

  bool has_body_text() const { return !body_text.empty(); }
};

inline ApiReply ok_reply(Json body) {
  return ApiReply{200, std::move(body), {}};
}
// A 200 reply whose body is already canonical compact JSON text.
inline ApiReply ok_text_reply(std::string canonical_json) {
  return ApiReply{200, Json(), std::move(canonical_json)};
}

// {"error": {"code": code, "message": message}}
ApiReply error_reply(uint16_t status, std::string code, std::string message);

// The error's status, code and message (CoreError::status, code, reply_message).
ApiReply error_to_reply(const CoreError& error);

}  // namespace loomaris
