// Reading the service's answers: error answers, the success rule and the
// display texts of a failed call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "service/transport.hpp"

namespace loomaris::service {

// An error answer as the Api variant: the string members "error" (code) and
// "message" of a JSON object body, else "unknown_error" / "licence service error".
ServiceError service_error(uint16_t status, std::string_view body);

// A 2xx answer's body as JSON; other statuses through `service_error`; a body
// that does not parse is a Protocol failure "unparseable success body: ...".
ServiceResult<Json> parse_service_success(uint16_t status, std::string_view body);

std::string fmt_service_error(const ServiceError& error);

}  // namespace loomaris::service
