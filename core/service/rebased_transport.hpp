// The HTTP transport with the service's base address pointed elsewhere: a
// request to the base address of this build goes to another origin instead
// (a loopback stand-in of the service), and any other address fails as
// unreachable. For the request driver and the test suites; the desktop
// program never installs it.
#pragma once

#include <optional>
#include <string>

#include "service/http_transport.hpp"

namespace loomaris::service {

class RebasedTransport : public ServiceTransport {
 public:
  explicit RebasedTransport(std::string to, HttpTransportLimits limits = {});

  ServiceResult<ServiceReply> get(const std::string& url) override;
  ServiceResult<ServiceReply> post_json(const std::string& url, const Json& body) override;
  ServiceResult<ServiceReply> post_bytes(const std::string& url, const std::string& bytes,
                                         const std::string& content_type) override;
  ServiceResult<uint16_t> head(const std::string& url) override;

 private:
  std::optional<std::string> rebase(const std::string& url) const;
  std::string to_;
  HttpServiceTransport http_;
};

}  // namespace loomaris::service
