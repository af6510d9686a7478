// How a request that calls the maker's service answers: a failed call as the
// request's error, and what the request needs to call at all.
#pragma once

#include <optional>

#include "base/core_error.hpp"
#include "frame/core_state.hpp"
#include "service/service_auth.hpp"
#include "service/transport.hpp"

namespace loomaris::service {

// The request's error for a failed call. Unreachable: 503
// "licence_service_unreachable" with the transport's text; Api: the service's
// own status, code and message; Protocol: 502 "licence_service_protocol" with
// the text. No prefix is added.
CoreError service_failure(const ServiceError& error);

// The transport, the base address and the stored credentials.
struct ServiceConnection {
  ServiceContext context;
  ServiceCredentials credentials;
};

// Under the core lock: the connection of this core with the credentials read
// afresh (none when they cannot be read), or none when the core holds no
// transport (the caller then answers in its own terms and calls nothing).
std::optional<ServiceConnection> service_connection(const CoreState& core);

}  // namespace loomaris::service
