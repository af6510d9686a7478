#include "exports/routes.hpp"

#include "exports/export_lists.hpp"

namespace loomaris::exports {

namespace {

using R = RouteRequest;

constexpr RouteRow kExports[] = {
    {"GET", "exports/{}", [](CoreState& c, R& r) { return handle_get_exports(c, r.seg(1)); }},
};

constexpr RouteArea kAreas[] = {
    {"exports", SignInRule::ActorRequired, kExports},
};

}  // namespace

std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::exports
