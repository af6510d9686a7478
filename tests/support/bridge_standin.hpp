// The web-studio bridge of the maker's service, stood in for by a loopback
// server (tests/standins/bridge_server.py) that answers as the suite scripts
// it, and reached through the real HTTP transport.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "service/http_transport.hpp"
#include "support/loopback_server.hpp"

namespace loomaris::testing {

// The real HTTP transport with the service's base address pointed elsewhere:
// a request to the base address of this build goes to `to` instead; any
// other address fails as unreachable, naming it.
class RebasedTransport : public service::ServiceTransport {
 public:
  explicit RebasedTransport(std::string to, service::HttpTransportLimits limits = {});

  service::ServiceResult<service::ServiceReply> get(const std::string& url) override;
  service::ServiceResult<service::ServiceReply> post_json(const std::string& url,
                                                          const Json& body) override;
  service::ServiceResult<service::ServiceReply> post_bytes(
      const std::string& url, const std::string& bytes, const std::string& content_type) override;
  service::ServiceResult<uint16_t> head(const std::string& url) override;

 private:
  std::optional<std::string> rebase(const std::string& url) const;
  std::string to_;
  service::HttpServiceTransport http_;
};

class BridgeStandin {
 public:
  BridgeStandin();
  bool started() const { return !server_.base.empty(); }

  // A transport for a core state: the service's base address is the stand-in.
  std::shared_ptr<service::ServiceTransport> transport() const;

  // Adds to the script: {"claims", "completes", "cancel_checks": [answer...],
  // "cancelled": [id...], "stall_ms": n}; an answer {"status", "body" | "json"}.
  void script(const Json& part) const;
  // Every bridge request so far: {"path", "body"}.
  std::vector<Json> requests() const;
  // The requests to one path ("/api/bridge/claim" ...), their bodies.
  std::vector<Json> bodies(const std::string& path) const;
  void reset() const;

  // A claim answer that hands out one web job.
  static Json claim_of(const Json& id, const Json& brief);

 private:
  LoopbackServer server_;
};

// A transport whose every request finds nobody listening.
std::shared_ptr<service::ServiceTransport> unreachable_service();

}  // namespace loomaris::testing
