/*
 * Builds error replies as a JSON tree and leaves body_text empty, so has_body_text() is false for
 * them; a CoreError takes the same path.
 */
#include "base/api_reply.hpp"

namespace loomaris {

ApiReply error_reply(uint16_t status, std::string code, std::string message) {
  Json error = Json::object();
  error["code"] = std::move(code);
  error["message"] = std::move(message);
  Json body = Json::object();
  body["error"] = std::move(error);
  return ApiReply{status, std::move(body), {}};
}

ApiReply error_to_reply(const CoreError& error) {
  return error_reply(error.status(), std::string(error.code()), error.reply_message());
}

}  // namespace loomaris
