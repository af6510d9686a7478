#include "service/service_reply.hpp"

namespace loomaris::service {

ApiReply service_error_reply(const ServiceError& error) {
  switch (error.kind) {
    case ServiceError::Kind::Unreachable:
      return error_reply(503, "licence_service_unreachable", error.message);
    case ServiceError::Kind::Api:
      return error_reply(error.status, error.code, error.message);
    case ServiceError::Kind::Protocol:
      break;
  }
  return error_reply(502, "licence_service_protocol", error.message);
}

std::optional<ServiceConnection> service_connection(const CoreState& core) {
  if (!core.service) return std::nullopt;
  return ServiceConnection{{core.service, default_service_base_url()}, {}};
}

}  // namespace loomaris::service
