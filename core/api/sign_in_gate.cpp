#include "api/sign_in_gate.hpp"

namespace loomaris::api {

// Until workspace sign-in exists every request passes unchanged.
GateOutcome check_api_auth(CoreState&, std::string_view, const std::vector<std::string_view>&,
                           std::optional<Json> body) {
  return GateOutcome(std::in_place_index<0>, std::move(body));
}

}  // namespace loomaris::api
