// The HTTP-like answer of every request, and the two ways a failure becomes one.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "api/core_error.hpp"
#include "json/json.hpp"

namespace loomaris::api {

struct ApiReply {
  uint16_t status = 200;
  Json body;
};

inline ApiReply ok_reply(Json body) { return ApiReply{200, std::move(body)}; }

// {"error": {"code": code, "message": message}}
ApiReply error_reply(uint16_t status, std::string code, std::string message);

// Status, code and message of a CoreError; a SQLite constraint failure is a 409 conflict.
ApiReply error_to_reply(const CoreError& error);

// A refusal worded by a handler, guard or request helper itself. Thrown so that
// handlers read as straight-line code; the router answers with the reply as is.
class Refusal : public std::exception {
 public:
  explicit Refusal(ApiReply reply) : reply_(std::move(reply)) {}
  Refusal(uint16_t status, std::string code, std::string message)
      : reply_(error_reply(status, std::move(code), std::move(message))) {}
  const ApiReply& reply() const { return reply_; }
  ApiReply take_reply() { return std::move(reply_); }
  const char* what() const noexcept override { return "request refused"; }

 private:
  ApiReply reply_;
};

// 400 "validation" with the sentence alone.
inline Refusal validation_refusal(std::string message) {
  return Refusal(400, "validation", std::move(message));
}

}  // namespace loomaris::api
