/*
 * Ties each method and path of the two areas to its handler through constant tables. A row's
 * lambda holds no logic of its own: it unpacks what its handler needs from the request, which is
 * the raw query, the body or a path segment, and returns the handler's reply.
 */
#include "social/routes.hpp"

#include "social/calendar.hpp"
#include "social/custom_days.hpp"
#include "social/post_decision.hpp"
#include "social/post_edit.hpp"
#include "social/post_generation.hpp"
#include "social/post_moves.hpp"

namespace loomaris::social {

namespace {

using R = RouteRequest;

// Segments count from 0, so in "social/posts/{}/approve" the placeholder is seg(2), after "social"
// and "posts". A row with its placeholder elsewhere needs another index.
constexpr RouteRow kSocial[] = {
    {"GET", "social/days",
     [](CoreState& c, R& r) { return handle_get_social_days(c, r.raw_query); }},
    {"POST", "social/days",
     [](CoreState& c, R& r) { return handle_post_social_days(c, r.take_body()); }},
    {"DELETE", "social/days/{}",
     [](CoreState& c, R& r) { return handle_delete_social_days(c, r.seg(2), r.take_body()); }},
    {"PUT", "social/posts/{}",
     [](CoreState& c, R& r) { return handle_put_social_posts(c, r.seg(2), r.take_body()); }},
    {"POST", "social/posts/{}/approve",
     [](CoreState& c, R& r) {
       return handle_post_social_posts_approve(c, r.seg(2), r.take_body());
     }},
    {"POST", "social/posts/{}/schedule",
     [](CoreState& c, R& r) {
       return handle_post_social_posts_schedule(c, r.seg(2), r.take_body());
     }},
    {"POST", "social/posts/{}/mark-posted",
     [](CoreState& c, R& r) {
       return handle_post_social_posts_mark_posted(c, r.seg(2), r.take_body());
     }},
    {"POST", "social/posts/{}/generate",
     [](CoreState& c, R& r) {
       return handle_post_social_posts_generate(c, r.seg(2), r.take_body());
     }},
};

// The placeholder is again the third segment, hence seg(2) here too.
constexpr RouteRow kApprovals[] = {
    {"POST", "approvals/social/{}",
     [](CoreState& c, R& r) { return handle_post_approvals_social(c, r.seg(2), r.take_body()); }},
};

constexpr RouteArea kAreas[] = {
    {"social", SignInRule::ActorRequired, kSocial},
    {"approvals", SignInRule::ActorRequired, kApprovals},
};

}  // namespace

// The span points into kAreas, which has static storage, so it stays valid after the call.
std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::social
