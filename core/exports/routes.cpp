/*
 * Ties the export URLs to their handlers. Three constant tables hold the method, pattern and
 * handler of each route, and kAreas groups them by first path segment with a sign-in rule. The
 * POST handlers receive the request body as well as the id, the GET handlers the id alone.
 */
#include "exports/routes.hpp"

#include "exports/export_lists.hpp"
#include "exports/pack_download.hpp"
#include "exports/pdf_export.hpp"
#include "exports/rfq_packet_export.hpp"

namespace loomaris::exports {

namespace {

using R = RouteRequest;

constexpr RouteRow kExports[] = {
    {"GET", "exports/{}", [](CoreState& c, R& r) { return handle_get_exports(c, r.seg(1)); }},
};

// A pack's PDF exports, their list, and the download that freezes a copy first.
constexpr RouteRow kTechPacks[] = {
    {"POST", "tech-packs/{}/exports/pdf",
     [](CoreState& c, R& r) {
       return handle_post_tech_packs_exports_pdf(c, r.seg(1), r.take_body());
     }},
    {"GET", "tech-packs/{}/exports",
     [](CoreState& c, R& r) { return handle_get_tech_packs_exports(c, r.seg(1)); }},
    {"POST", "tech-packs/{}/download",
     [](CoreState& c, R& r) {
       return handle_post_tech_packs_download(c, r.seg(1), r.take_body());
     }},
};

constexpr RouteRow kPackets[] = {
    {"POST", "rfq-packets/{}/exports/pdf",
     [](CoreState& c, R& r) {
       return handle_post_rfq_packets_exports_pdf(c, r.seg(1), r.take_body());
     }},
};

// Each area's name equals the first segment of the patterns in its table; keep the two in step.
constexpr RouteArea kAreas[] = {
    {"exports", SignInRule::ActorRequired, kExports},
    {"tech-packs", SignInRule::ActorRequired, kTechPacks},
    {"rfq-packets", SignInRule::ActorRequired, kPackets},
};

}  // namespace

// The span points at a constant array with static lifetime, so callers may keep it.
std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::exports
