/*
 * Turns a reply, or the CoreError a function throws, into short text that a suite can compare.
 * failure_text chains the others: failure_reply catches, reply_text formats.
 */
#include "support/replies.hpp"

#include "text/number_text.hpp"

namespace loomaris::testing {

std::string error_code(const ApiReply& reply) {
  if (!reply.body.is_object() || !reply.body.contains("error")) return "";
  return reply.body["error"].value("code", "");
}

std::string error_message(const ApiReply& reply) {
  if (!reply.body.is_object() || !reply.body.contains("error")) return "";
  return reply.body["error"].value("message", "");
}

// Exceptions of other types pass through to the caller.
ApiReply failure_reply(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const CoreError& error) {
    return error_to_reply(error);
  }
  // Status 0 marks that nothing was thrown; failure_text tests for it to give "ok".
  return ApiReply{0, Json(), {}};
}

std::string reply_text(const ApiReply& reply) {
  return text::uint_to_text(reply.status) + " " + error_code(reply) + ": " + error_message(reply);
}

std::string failure_text(const std::function<void()>& fn) {
  ApiReply reply = failure_reply(fn);
  if (reply.status == 0) return "ok";
  return reply_text(reply);
}

}  // namespace loomaris::testing
