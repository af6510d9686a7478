// The areas of the request API, each with its own hand-written matcher. No two
// routes of the table match the same request, so the order does not matter.
#include "api/router.hpp"
#include "people/routes.hpp"
#include "seasons/routes.hpp"
#include "workspace/routes.hpp"

namespace loomaris::api {

const std::vector<AreaMatcher>& area_matchers() {
  static const std::vector<AreaMatcher> matchers = {
      seasons::route_seasons,
      people::route_people,
      workspace::route_workspace,
  };
  return matchers;
}

}  // namespace loomaris::api
