/*
 * Answers requests from a queue that the suite fills beforehand. Each override builds a Request
 * and hands it to next, which logs it and takes the front answer. One mutex covers both queue and
 * log, so requests may come from another thread than the one that scripts or inspects them.
 */
#include "support/scripted_transport.hpp"

#include "json/canonical_writer.hpp"

namespace loomaris::testing {

using service::ServiceReply;
using service::ServiceResult;

void ScriptedTransport::answer(ServiceResult<ServiceReply> next) {
  std::lock_guard lock(mutex_);
  script_.push_back(std::move(next));
}

void ScriptedTransport::answer_json(uint16_t status, const Json& body) {
  answer(ServiceReply{status, json::to_compact(body)});
}

std::vector<ScriptedTransport::Request> ScriptedTransport::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

ServiceResult<ServiceReply> ScriptedTransport::next(Request request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
  // The request is logged before this check, so requests() also shows those that got the fallback
  // 404.
  if (script_.empty()) return ServiceReply{404, ""};
  ServiceResult<ServiceReply> out = std::move(script_.front());
  script_.pop_front();
  return out;
}

ServiceResult<ServiceReply> ScriptedTransport::get(const std::string& url) {
  return next({"GET", url, Json(), {}, {}});
}

ServiceResult<ServiceReply> ScriptedTransport::post_json(const std::string& url, const Json& body) {
  return next({"POST", url, body, {}, {}});
}

ServiceResult<ServiceReply> ScriptedTransport::post_bytes(const std::string& url,
                                                          const std::string& bytes,
                                                          const std::string& content_type) {
  return next({"POST", url, Json(), bytes, content_type});
}

// Uses up one scripted answer as the other calls do, keeping its status or its error and dropping
// the body.
ServiceResult<uint16_t> ScriptedTransport::head(const std::string& url) {
  ServiceResult<ServiceReply> answer = next({"HEAD", url, Json(), {}, {}});
  if (const auto* failure = std::get_if<service::ServiceError>(&answer)) return *failure;
  return std::get<ServiceReply>(answer).status;
}

}  // namespace loomaris::testing
