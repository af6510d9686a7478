/*
 * Maps the method and path of a lab request to its handler through one constant table. Each row's
 * lambda takes from the request what its handler needs, be it the raw query, path segments or the
 * body, and passes the core state along. The table is tied to its area and sign-in rule, and
 * route_areas hands that out.
 */
#include "rnd/routes.hpp"

#include "rnd/comp_items.hpp"
#include "rnd/decisions.hpp"
#include "rnd/experiments.hpp"
#include "rnd/match_requests.hpp"
#include "rnd/season_review.hpp"
#include "rnd/swatches.hpp"
#include "rnd/trend_packs.hpp"
#include "rnd/trends.hpp"

namespace loomaris::rnd {

namespace {

using R = RouteRequest;

// Each {} stands for one path segment. No two rows share both method and path shape, so their
// order does not matter; a new row should keep it that way.
constexpr RouteRow kRnd[] = {
    {"GET", "rnd/review", [](CoreState& c, R& r) { return handle_get_rnd_review(c, r.raw_query); }},
    {"PUT", "rnd/decisions",
     [](CoreState& c, R& r) { return handle_put_rnd_decisions(c, r.take_body()); }},
    {"POST", "rnd/decisions/{}/carry",
     [](CoreState& c, R& r) {
       // Segments count from 0 and include the fixed words: in rnd/decisions/17/carry, segment 2
       // is "17".
       return handle_post_rnd_decisions_carry(c, r.seg(2), r.take_body());
     }},
    {"GET", "rnd/comp-items", [](CoreState& c, R&) { return handle_get_rnd_comp_items(c); }},
    {"POST", "rnd/comp-items",
     [](CoreState& c, R& r) { return handle_post_rnd_comp_items(c, r.take_body()); }},
    {"PUT", "rnd/comp-items/{}",
     [](CoreState& c, R& r) { return handle_put_rnd_comp_items(c, r.seg(2), r.take_body()); }},
    {"DELETE", "rnd/comp-items/{}",
     [](CoreState& c, R& r) { return handle_delete_rnd_comp_items(c, r.seg(2), r.take_body()); }},
    {"PUT", "rnd/comp-items/{}/prices/{}",
     [](CoreState& c, R& r) {
       return handle_put_rnd_comp_items_prices(c, r.seg(2), r.seg(4), r.take_body());
     }},
    {"DELETE", "rnd/comp-items/{}/prices/{}",
     [](CoreState& c, R& r) {
       // With two ids the second is segment 4, since "prices" is segment 3. Deletes take a body
       // too, as it names the actor.
       return handle_delete_rnd_comp_items_prices(c, r.seg(2), r.seg(4), r.take_body());
     }},
    {"GET", "rnd/trends", [](CoreState& c, R&) { return handle_get_rnd_trends(c); }},
    {"POST", "rnd/trends",
     [](CoreState& c, R& r) { return handle_post_rnd_trends(c, r.take_body()); }},
    {"DELETE", "rnd/trends/{}",
     [](CoreState& c, R& r) { return handle_delete_rnd_trends(c, r.seg(2), r.take_body()); }},
    {"GET", "rnd/trend-packs", [](CoreState& c, R&) { return handle_get_rnd_trend_packs(c); }},
    {"POST", "rnd/trend-packs/import",
     [](CoreState& c, R& r) { return handle_post_rnd_trend_packs_import(c, r.take_body()); }},
    {"GET", "rnd/experiments", [](CoreState& c, R&) { return handle_get_rnd_experiments(c); }},
    {"POST", "rnd/experiments",
     [](CoreState& c, R& r) { return handle_post_rnd_experiments(c, r.take_body()); }},
    {"PUT", "rnd/experiments/{}",
     [](CoreState& c, R& r) { return handle_put_rnd_experiments(c, r.seg(2), r.take_body()); }},
    {"GET", "rnd/swatches", [](CoreState& c, R&) { return handle_get_rnd_swatches(c); }},
    {"GET", "rnd/match-requests",
     [](CoreState& c, R&) { return handle_get_rnd_match_requests(c); }},
    {"POST", "rnd/match-requests",
     [](CoreState& c, R& r) { return handle_post_rnd_match_requests(c, r.take_body()); }},
};

// The rule covers the whole area, reads included; the lists of experiments and match requests
// check no actor themselves.
constexpr RouteArea kAreas[] = {
    {"rnd", SignInRule::ActorRequired, kRnd},
};

}  // namespace

// The span views a constant with static storage, so it stays valid after the return.
std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::rnd
