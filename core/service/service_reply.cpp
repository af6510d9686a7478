/*
 * Maps a failed service call to the request's own error, and gathers what a request needs to call
 * the service.
 */
#include "service/service_reply.hpp"

#include "service/stored_credentials.hpp"

namespace loomaris::service {

CoreError service_failure(const ServiceError& error) {
  switch (error.kind) {
    case ServiceError::Kind::Unreachable:
      return CoreError::service(503, "licence_service_unreachable", error.message);
    case ServiceError::Kind::Api:
      return CoreError::service(error.status, error.code, error.message);
    case ServiceError::Kind::Protocol:
      break;
  }
  return CoreError::service(502, "licence_service_protocol", error.message);
}

std::optional<ServiceConnection> service_connection(const CoreState& core) {
  if (!core.service) return std::nullopt;
  // Only the credentials are taken from the read; its problem text is dropped here, so a refused
  // file looks the same as having none.
  return ServiceConnection{{core.service, default_service_base_url()},
                           read_service_credentials().credentials};
}

}  // namespace loomaris::service
