#include "api/core_call.hpp"

#include <exception>

#include "api/router.hpp"

namespace loomaris::api {

CallOutcome call_core(SharedCore& core, std::string_view method, std::string_view path,
                      std::optional<Json> body) {
  try {
    return core.with_lock([&](CoreState& state) {
      return CallOutcome(route_api_request(state, method, path, std::move(body)));
    });
  } catch (const std::exception& failure) {
    return LockFailure{failure.what()};
  } catch (...) {
    return LockFailure{"core state lock poisoned"};
  }
}

}  // namespace loomaris::api
