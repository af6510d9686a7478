#include "lab/routes.hpp"

#include "lab/pack_view.hpp"
#include "lab/readiness.hpp"
#include "lab/revisions.hpp"
#include "lab/version_handlers.hpp"

namespace loomaris::lab {

namespace {

using R = RouteRequest;

constexpr RouteRow kTechPacks[] = {
    {"GET", "tech-packs/{}",
     [](CoreState& c, R& r) { return handle_get_tech_packs_by_id(c, r.seg(1)); }},
    {"GET", "tech-packs/{}/revisions",
     [](CoreState& c, R& r) { return handle_get_tech_packs_revisions(c, r.seg(1)); }},
    {"GET", "tech-packs/{}/validate",
     [](CoreState& c, R& r) { return handle_get_tech_packs_validate(c, r.seg(1)); }},
    {"GET", "tech-packs/{}/versions",
     [](CoreState& c, R& r) { return handle_get_tech_packs_versions(c, r.seg(1)); }},
    {"GET", "tech-packs/{}/versions/{}",
     [](CoreState& c, R& r) {
       return handle_get_tech_packs_versions_by_id(c, r.seg(1), r.seg(3));
     }},
};

constexpr RouteArea kAreas[] = {
    {"tech-packs", SignInRule::ActorRequired, kTechPacks},
};

}  // namespace

std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::lab
