/*
 * Turns a status and body into either parsed JSON or a typed error, and a typed error into display
 * text.
 */
#include "service/service_error.hpp"

#include "json/strict_reader.hpp"
#include "text/number_text.hpp"

namespace loomaris::service {

ServiceError service_error(uint16_t status, std::string_view body) {
  // A body that does not parse becomes a null value, which fails the object test below, so both
  // default texts stand. Each member is also checked on its own, so a wrong type in one does not
  // lose the other.
  Json parsed = json::try_parse_strict(body).value_or(Json());
  std::string code = "unknown_error";
  std::string message = "licence service error";
  if (parsed.is_object()) {
    auto e = parsed.find("error");
    if (e != parsed.end() && e->is_string()) code = e->get<std::string>();
    auto m = parsed.find("message");
    if (m != parsed.end() && m->is_string()) message = m->get<std::string>();
  }
  return ServiceError::api(status, std::move(code), std::move(message));
}

ServiceResult<Json> parse_service_success(uint16_t status, std::string_view body) {
  if (status < 200 || status > 299) return service_error(status, body);
  std::string reason;
  std::optional<Json> value = json::try_parse_strict(body, &reason);
  if (!value) return ServiceError::protocol("unparseable success body: " + reason);
  // The move is needed because *value is an lvalue and would otherwise be copied, tree and all.
  return std::move(*value);
}

std::string fmt_service_error(const ServiceError& error) {
  switch (error.kind) {
    case ServiceError::Kind::Unreachable:
      return "licence service unreachable: " + error.message;
    case ServiceError::Kind::Api:
      return "licence service error " + text::uint_to_text(error.status) + " (" + error.code +
             "): " + error.message;
    case ServiceError::Kind::Protocol:
      break;
  }
  // Protocol leaves the switch by break so that this return closes every path.
  return "unexpected response from the licence service: " + error.message;
}

}  // namespace loomaris::service
