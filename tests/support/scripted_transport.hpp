// An in-process stand-in for the maker's service: answers requests from a
// script, in order, and remembers each request it was given.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "service/transport.hpp"

namespace loomaris::testing {

class ScriptedTransport : public service::ServiceTransport {
 public:
  struct Request {
    std::string method;  // "GET", "POST" or "HEAD"
    std::string url;
    Json body;          // a JSON post's body
    std::string bytes;  // a byte post's body
    std::string content_type;
  };

  // The next answers, in order; when the script runs out, a 404 with no body.
  void answer(service::ServiceResult<service::ServiceReply> next);
  void answer_json(uint16_t status, const Json& body);
  std::vector<Request> requests() const;

  service::ServiceResult<service::ServiceReply> get(const std::string& url) override;
  service::ServiceResult<service::ServiceReply> post_json(const std::string& url,
                                                          const Json& body) override;
  service::ServiceResult<service::ServiceReply> post_bytes(
      const std::string& url, const std::string& bytes, const std::string& content_type) override;
  service::ServiceResult<uint16_t> head(const std::string& url) override;

 private:
  service::ServiceResult<service::ServiceReply> next(Request request);

  mutable std::mutex mutex_;
  std::deque<service::ServiceResult<service::ServiceReply>> script_;
  std::vector<Request> requests_;
};

}  // namespace loomaris::testing
