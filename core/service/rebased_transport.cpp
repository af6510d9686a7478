/*
 * Moves each request from the default base address to the one held in to_ and passes it on to an
 * ordinary HTTP transport. All four calls share the same rewriting step, and an address it turns
 * down comes back as an error with no request made.
 */
#include "service/rebased_transport.hpp"

namespace loomaris::service {

namespace {

// Names the address without its query: the query may carry credentials.
ServiceError not_the_service(const std::string& url) {
  return ServiceError::unreachable("not the service's address: " + url.substr(0, url.find('?')));
}

}  // namespace

RebasedTransport::RebasedTransport(std::string to, HttpTransportLimits limits)
    : to_(std::move(to)), http_(limits) {}

// What follows the base address is kept unchanged, query included: with base B and to_ T,
// "B/jobs?x=1" becomes "T/jobs?x=1". to_ therefore has to end the way the base address does,
// without a trailing slash.
std::optional<std::string> RebasedTransport::rebase(const std::string& url) const {
  const std::string from = default_service_base_url();
  // A URL shorter than the base compares unequal, so the substr below never starts past the end.
  if (url.compare(0, from.size(), from) != 0) return std::nullopt;
  return to_ + url.substr(from.size());
}

ServiceResult<ServiceReply> RebasedTransport::get(const std::string& url) {
  std::optional<std::string> target = rebase(url);
  if (!target) return not_the_service(url);
  return http_.get(*target);
}

ServiceResult<ServiceReply> RebasedTransport::post_json(const std::string& url, const Json& body) {
  std::optional<std::string> target = rebase(url);
  if (!target) return not_the_service(url);
  return http_.post_json(*target, body);
}

ServiceResult<ServiceReply> RebasedTransport::post_bytes(const std::string& url,
                                                         const std::string& bytes,
                                                         const std::string& content_type) {
  std::optional<std::string> target = rebase(url);
  if (!target) return not_the_service(url);
  return http_.post_bytes(*target, bytes, content_type);
}

ServiceResult<uint16_t> RebasedTransport::head(const std::string& url) {
  std::optional<std::string> target = rebase(url);
  if (!target) return not_the_service(url);
  return http_.head(*target);
}

}  // namespace loomaris::service
