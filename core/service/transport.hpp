// The replaceable transport to the maker's online service. The desktop program
// installs the HTTPS one; tests install fakes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "base/json_value.hpp"

namespace loomaris::service {

struct ServiceReply {
  uint16_t status = 0;
  std::string body;  // UTF-8 text
};

// Why a service call failed; `fmt_service_error` gives its display text.
struct ServiceError {
  enum class Kind { Unreachable, Api, Protocol };
  Kind kind = Kind::Unreachable;
  uint16_t status = 0;  // Api only
  std::string code;     // Api only
  std::string message;  // Api: the service's message; otherwise the description

  static ServiceError unreachable(std::string description) {
    return {Kind::Unreachable, 0, {}, std::move(description)};
  }
  static ServiceError api(uint16_t status, std::string code, std::string message) {
    return {Kind::Api, status, std::move(code), std::move(message)};
  }
  static ServiceError protocol(std::string text) {
    return {Kind::Protocol, 0, {}, std::move(text)};
  }
};

template <typename T>
using ServiceResult = std::variant<T, ServiceError>;

// Safe to call from any thread; keeps no state between calls.
class ServiceTransport {
 public:
  virtual ~ServiceTransport() = default;
  virtual ServiceResult<ServiceReply> get(const std::string& url) = 0;
  virtual ServiceResult<ServiceReply> post_json(const std::string& url, const Json& body) = 0;
  virtual ServiceResult<ServiceReply> post_bytes(const std::string& url, const std::string& bytes,
                                                 const std::string& content_type) = 0;
  virtual ServiceResult<uint16_t> head(const std::string& url) = 0;
};

// The transport with the service's base address (an https origin without a
// trailing slash); a request URL is the base address followed by the path.
struct ServiceContext {
  std::shared_ptr<ServiceTransport> transport;
  std::string base_url;
};

// The base address this build talks to.
const char* default_service_base_url();

}  // namespace loomaris::service
