/*
 * Maps marketing's HTTP methods and path patterns to handlers. The rows are constant data: each
 * lambda picks what its handler needs from the request (path segments, raw query, body) and passes
 * it on with the core state, leaving parsing and refusals to the handler. The rows are grouped
 * into three areas by the first word of the path, and route_areas hands those groups out.
 */
#include "marketing/routes.hpp"

#include "marketing/campaigns.hpp"
#include "marketing/channels.hpp"
#include "marketing/copy_decisions.hpp"
#include "marketing/copy_generation.hpp"
#include "marketing/copy_requests.hpp"
#include "marketing/template_render.hpp"
#include "marketing/templates.hpp"

namespace loomaris::marketing {

namespace {

using R = RouteRequest;

// seg() counts from zero over the whole path, fixed words included. For
// marketing/campaigns/7/copies/sms, seg(2) is "7" and seg(4) is "sms", while seg(1) and seg(3) are
// the words "campaigns" and "copies". A change to a pattern therefore means checking the numbers
// in its lambda.
constexpr RouteRow kMarketing[] = {
    {"GET", "marketing/channels",
     [](CoreState& c, R&) { return handle_get_marketing_channels(c); }},
    {"POST", "marketing/channels",
     [](CoreState& c, R& r) { return handle_post_marketing_channels(c, r.take_body()); }},
    {"DELETE", "marketing/channels/{}",
     [](CoreState& c, R& r) {
       return handle_delete_marketing_channels(c, r.seg(2), r.take_body());
     }},
    {"GET", "marketing/campaigns",
     [](CoreState& c, R& r) { return handle_get_marketing_campaigns(c, r.raw_query); }},
    {"POST", "marketing/campaigns",
     [](CoreState& c, R& r) { return handle_post_marketing_campaigns(c, r.take_body()); }},
    {"GET", "marketing/campaigns/{}",
     [](CoreState& c, R& r) { return handle_get_marketing_campaigns_item(c, r.seg(2)); }},
    {"PUT", "marketing/campaigns/{}",
     [](CoreState& c, R& r) { return handle_put_marketing_campaigns(c, r.seg(2), r.take_body()); }},
    {"PUT", "marketing/campaigns/{}/copies/{}",
     [](CoreState& c, R& r) {
       // The copy is addressed by its campaign and its channel's key, not by a copy id, so the
       // route also works for a pair that has no row yet.
       return handle_put_marketing_campaigns_copies(c, r.seg(2), r.seg(4), r.take_body());
     }},
    {"POST", "marketing/campaigns/{}/copies/{}/approve",
     [](CoreState& c, R& r) {
       return handle_post_marketing_campaigns_copies_approve(c, r.seg(2), r.seg(4), r.take_body());
     }},
    {"POST", "marketing/campaigns/{}/copies/{}/mark-posted",
     [](CoreState& c, R& r) {
       return handle_post_marketing_campaigns_copies_mark_posted(c, r.seg(2), r.seg(4),
                                                                 r.take_body());
     }},
    {"POST", "marketing/campaigns/{}/copies/{}/attach-image",
     [](CoreState& c, R& r) {
       return handle_post_marketing_campaigns_copies_attach_image(c, r.seg(2), r.seg(4),
                                                                  r.take_body());
     }},
    {"POST", "marketing/campaigns/{}/copies/{}/generate",
     [](CoreState& c, R& r) {
       return handle_post_marketing_campaigns_copies_generate(c, r.seg(2), r.seg(4), r.take_body());
     }},
};

// The area's name is a single segment here, so the id sits at position 1, not 2 as in the
// marketing rows.
constexpr RouteRow kMessageTemplates[] = {
    {"GET", "message-templates", [](CoreState& c, R&) { return handle_get_message_templates(c); }},
    {"POST", "message-templates",
     [](CoreState& c, R& r) { return handle_post_message_templates(c, r.take_body()); }},
    {"PUT", "message-templates/{}",
     [](CoreState& c, R& r) { return handle_put_message_templates(c, r.seg(1), r.take_body()); }},
    {"DELETE", "message-templates/{}",
     [](CoreState& c, R& r) {
       return handle_delete_message_templates(c, r.seg(1), r.take_body());
     }},
    {"POST", "message-templates/{}/render",
     [](CoreState& c, R& r) {
       // A POST because the values to fill in travel in the body, although the render stores
       // nothing.
       return handle_post_message_templates_render(c, r.seg(1), r.take_body());
     }},
};

// The inbox's decision on a copy; the inbox list itself reads list_inbox_copies.
constexpr RouteRow kApprovals[] = {
    {"POST", "approvals/marketing/{}",
     [](CoreState& c, R& r) {
       // One segment identifies the copy here, where the campaign routes need two.
       return handle_post_approvals_marketing(c, r.seg(2), r.take_body());
     }},
};

// Each area's name equals the first segment of the patterns in its rows, so a row with another
// first word belongs in another area. The sign-in rule is set per area and not per row: a new row
// takes on ActorRequired from the area it is added to.
constexpr RouteArea kAreas[] = {
    {"marketing", SignInRule::ActorRequired, kMarketing},
    {"message-templates", SignInRule::ActorRequired, kMessageTemplates},
    {"approvals", SignInRule::ActorRequired, kApprovals},
};

}  // namespace

// The span points at a constant with static storage, so it stays valid for the whole run and
// callers need not copy the rows.
std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::marketing
