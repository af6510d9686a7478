#include "support/bridge_standin.hpp"

#include <stdexcept>

#include "json/strict_reader.hpp"
#include "service/service_error.hpp"

namespace loomaris::testing {

using service::ServiceError;
using service::ServiceReply;
using service::ServiceResult;

RebasedTransport::RebasedTransport(std::string to, service::HttpTransportLimits limits)
    : to_(std::move(to)), http_(limits) {}

std::optional<std::string> RebasedTransport::rebase(const std::string& url) const {
  const std::string from = service::default_service_base_url();
  if (url.compare(0, from.size(), from) != 0) return std::nullopt;
  return to_ + url.substr(from.size());
}

ServiceResult<ServiceReply> RebasedTransport::get(const std::string& url) {
  std::optional<std::string> target = rebase(url);
  if (!target) return ServiceError::unreachable("not the service's address: " + url);
  return http_.get(*target);
}

ServiceResult<ServiceReply> RebasedTransport::post_json(const std::string& url, const Json& body) {
  std::optional<std::string> target = rebase(url);
  if (!target) return ServiceError::unreachable("not the service's address: " + url);
  return http_.post_json(*target, body);
}

ServiceResult<ServiceReply> RebasedTransport::post_bytes(const std::string& url,
                                                         const std::string& bytes,
                                                         const std::string& content_type) {
  std::optional<std::string> target = rebase(url);
  if (!target) return ServiceError::unreachable("not the service's address: " + url);
  return http_.post_bytes(*target, bytes, content_type);
}

ServiceResult<uint16_t> RebasedTransport::head(const std::string& url) {
  std::optional<std::string> target = rebase(url);
  if (!target) return ServiceError::unreachable("not the service's address: " + url);
  return http_.head(*target);
}

namespace {

// A control request to the stand-in; its answer's body as JSON.
Json control(const std::string& base, const std::string& path, const std::optional<Json>& body) {
  service::HttpServiceTransport http;
  ServiceResult<ServiceReply> answer =
      body ? http.post_json(base + path, *body) : http.get(base + path);
  if (const auto* failure = std::get_if<ServiceError>(&answer)) {
    throw std::runtime_error("bridge stand-in: " + service::fmt_service_error(*failure));
  }
  return json::parse_strict(std::get<ServiceReply>(answer).body);
}

}  // namespace

BridgeStandin::BridgeStandin() : server_("bridge_server.py") {}

std::shared_ptr<service::ServiceTransport> BridgeStandin::transport() const {
  return std::make_shared<RebasedTransport>(server_.base);
}

void BridgeStandin::script(const Json& part) const {
  control(server_.base, "/control/script", part);
}

std::vector<Json> BridgeStandin::requests() const {
  return control(server_.base, "/control/log", std::nullopt)["requests"].get<std::vector<Json>>();
}

std::vector<Json> BridgeStandin::bodies(const std::string& path) const {
  std::vector<Json> out;
  for (const Json& request : requests()) {
    if (request["path"] == path) out.push_back(request["body"]);
  }
  return out;
}

void BridgeStandin::reset() const {
  control(server_.base, "/control/reset", Json::object());
}

Json BridgeStandin::claim_of(const Json& id, const Json& brief) {
  return Json{{"status", 200}, {"json", {{"job", {{"id", id}, {"brief", brief}}}}}};
}

std::shared_ptr<service::ServiceTransport> unreachable_service() {
  // Port 1 on the loopback: nothing listens there, the connection is refused.
  return std::make_shared<RebasedTransport>("http://127.0.0.1:1");
}

}  // namespace loomaris::testing
