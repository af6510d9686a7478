// The service transport over libcurl, on the client policy of the service's
// calls (http/client_policy.hpp): bounded waits, no proxy, certificate checks
// on, redirects only to https on the same origin; and a capped reply body.
// Credentials travel in URLs and bodies, so no URL query or user part ever
// appears in an error text.
#pragma once

#include <cstddef>

#include "http/client_policy.hpp"
#include "http/url_origin.hpp"
#include "service/transport.hpp"

namespace loomaris::service {

// The service's client policy, and the largest reply body taken.
struct HttpTransportLimits : http::ClientPolicy {
  HttpTransportLimits() : http::ClientPolicy(http::kServiceCalls) {}
  size_t max_body_bytes = 10'485'760;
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

using http::same_origin;

// True when `target` is an https URL with the same host and port as `origin`:
// the service's redirect rule.
bool is_allowed_redirect(const std::string& origin, const std::string& target);

// `text` with the query and the user part of `url` cut out wherever they occur.
std::string redact_url_secrets(std::string text, const std::string& url);

}  // namespace loomaris::service
