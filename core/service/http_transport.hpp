// The service transport over libcurl: bounded waits, no proxy, certificate
// checks on, a capped reply body, and redirects only to https on the same
// origin. Credentials travel in URLs and bodies, so no URL query or user part
// ever appears in an error text.
#pragma once

#include <chrono>
#include <cstddef>

#include "service/transport.hpp"

namespace loomaris::service {

struct HttpTransportLimits {
  std::chrono::milliseconds connect_timeout{10'000};
  // No byte arrived for this long while an answer is awaited or read.
  std::chrono::milliseconds read_stall{30'000};
  // No byte could be sent for this long while a request body is sent.
  std::chrono::milliseconds write_stall{10'000};
  size_t max_body_bytes = 10'485'760;
  int max_redirects = 5;
};

class HttpServiceTransport : public ServiceTransport {
 public:
  explicit HttpServiceTransport(HttpTransportLimits limits = {});

  ServiceResult<ServiceReply> get(const std::string& url) override;
  ServiceResult<ServiceReply> post_json(const std::string& url, const Json& body) override;
  ServiceResult<ServiceReply> post_bytes(const std::string& url, const std::string& bytes,
                                         const std::string& content_type) override;
  ServiceResult<uint16_t> head(const std::string& url) override;

 private:
  HttpTransportLimits limits_;
};

// Scheme, host (without case) and port (the scheme's default when none is
// written) are the same. False when either address does not parse.
bool same_origin(const std::string& a, const std::string& b);

// True when `target` is an https URL with the same host and port as `origin`.
bool is_allowed_redirect(const std::string& origin, const std::string& target);

// `text` with the query and the user part of `url` cut out wherever they occur.
std::string redact_url_secrets(std::string text, const std::string& url);

}  // namespace loomaris::service
