/*
 * Lets a test script a loopback server, run core code against it through transport(), and read
 * back what was asked. Scripting, log and reset go through the server's own /control paths.
 */
#include "support/bridge_standin.hpp"

namespace loomaris::testing {

BridgeStandin::BridgeStandin() : server_("bridge_server.py") {}

std::shared_ptr<service::ServiceTransport> BridgeStandin::transport() const {
  return std::make_shared<RebasedTransport>(server_.base);
}

void BridgeStandin::script(const Json& part) const {
  control_request(server_.base, "/control/script", part);
}

std::vector<Json> BridgeStandin::requests() const {
  return control_request(server_.base, "/control/log", std::nullopt)["requests"]
      .get<std::vector<Json>>();
}

// Keeps the order of the log; a path that was never requested gives an empty vector.
std::vector<Json> BridgeStandin::bodies(const std::string& path) const {
  std::vector<Json> out;
  for (const Json& request : requests()) {
    if (request["path"] == path) out.push_back(request["body"]);
  }
  return out;
}

void BridgeStandin::reset() const {
  control_request(server_.base, "/control/reset", Json::object());
}

Json BridgeStandin::claim_of(const Json& id, const Json& brief) {
  // Comes out as {"status": 200, "json": {"job": {"id": ..., "brief": ...}}}, one answer in the
  // form script() takes.
  return Json{{"status", 200}, {"json", {{"job", {{"id", id}, {"brief", brief}}}}}};
}

std::shared_ptr<service::ServiceTransport> unreachable_service() {
  // Port 1 on the loopback: nothing listens there, the connection is refused.
  return std::make_shared<RebasedTransport>("http://127.0.0.1:1");
}

}  // namespace loomaris::testing
