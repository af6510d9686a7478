// The quotation-dispatch side of the maker's service, stood in for by a
// loopback server (tests/standins/licence_service.py) that keeps jobs, pack
// files, quotes, messages and the vendor directory, and fails, stalls or
// redirects as the suite scripts it; reached through the real HTTP transport.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "service/rebased_transport.hpp"
#include "support/loopback_server.hpp"

namespace loomaris::testing {

class LicenceStandin {
 public:
  LicenceStandin();
  bool started() const { return !server_.base.empty(); }
  // "http://127.0.0.1:PORT".
  const std::string& base() const { return server_.base; }

  // A transport for a core state: the service's base address is the stand-in.
  std::shared_ptr<service::ServiceTransport> transport(
      service::HttpTransportLimits limits = {}) const;

  // Adds steps to one endpoint's queue ("create", "upload", "list", "thread",
  // "message", "directory"): {"status", "json" | "body"}, {"stall_ms"},
  // {"redirect": url}, {"drop": true}.
  void script(const std::string& endpoint, const Json& steps) const;
  void directory(const Json& vendors) const;
  // The vendor moves its job: a new status word, a quote, or both.
  void move_job(int64_t job_id, const Json& change) const;
  void vendor_message(int64_t job_id, const std::string& body) const;
  // Every service request so far: {"method", "path", "query", "body" | "bytes", "sha256"...}.
  std::vector<Json> requests() const;
  // The requests to one path.
  std::vector<Json> requests_to(const std::string& path) const;
  // Every job the service holds.
  std::vector<Json> jobs() const;
  // From now on every service request must carry exactly these credentials
  // ({"token"?, "licence_key"?}) or is answered 401; {} requires none again.
  void require_credentials(const Json& credentials) const;
  void reset() const;

 private:
  LoopbackServer server_;
};

}  // namespace loomaris::testing
