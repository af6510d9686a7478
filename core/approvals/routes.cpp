/*
 * Binds the inbox path to its handler in constant tables with static storage, so the span handed
 * to the router stays valid throughout the run.
 */
#include "approvals/routes.hpp"

#include "approvals/pending_inbox.hpp"

namespace loomaris::approvals {

namespace {

using R = RouteRequest;

constexpr RouteRow kApprovals[] = {
    {"GET", "approvals/pending", [](CoreState& c, R&) { return handle_get_approvals_pending(c); }},
};

constexpr RouteArea kAreas[] = {
    {"approvals", SignInRule::ActorRequired, kApprovals},
};

}  // namespace

std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::approvals
