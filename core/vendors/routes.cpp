/*
 * Maps the /vendors requests to their handlers in a constant table, which route_areas hands out as
 * a span.
 */
#include "vendors/routes.hpp"

#include "vendors/directory_sync.hpp"
#include "vendors/quality.hpp"
#include "vendors/vendors.hpp"

namespace loomaris::vendors {

namespace {

using R = RouteRequest;

// Path segments count from 0, so seg(1) is the {} in "vendors/{}/qc". A row fills either the
// handler taking CoreState or, after a nullptr, the one taking SharedCore, which does its own
// locking.
constexpr RouteRow kVendors[] = {
    {"GET", "vendors", [](CoreState& c, R&) { return handle_get_vendors(c); }},
    {"POST", "vendors", [](CoreState& c, R& r) { return handle_post_vendors(c, r.take_body()); }},
    {"GET", "vendors/{}/qc", [](CoreState& c, R& r) { return handle_get_vendors_qc(c, r.seg(1)); }},
    {"POST", "vendors/{}/qc",
     [](CoreState& c, R& r) { return handle_post_vendors_qc(c, r.seg(1), r.take_body()); }},
    // Fetches the maker's vendor directory, so the lock is let go; the body is ignored.
    {"POST", "vendors/sync", nullptr,
     [](SharedCore& s, R&) { return handle_post_vendors_sync(s); }},
};

constexpr RouteArea kAreas[] = {
    {"vendors", SignInRule::ActorRequired, kVendors},
};

}  // namespace

std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::vendors
