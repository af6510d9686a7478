// The web-studio bridge of the maker's service, stood in for by a loopback
// server (tests/standins/bridge_server.py) that answers as the suite scripts
// it, and reached through the real HTTP transport.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "service/rebased_transport.hpp"
#include "support/loopback_server.hpp"

namespace loomaris::testing {

// The real HTTP transport aimed at a loopback stand-in.
using RebasedTransport = service::RebasedTransport;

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
