/*
 * Maps the request paths of the tech pack store to their handlers. Each row pairs a verb and a
 * path pattern with a small function that picks the path segments, and for writes the body, out of
 * the request and passes them on with the shared state. The rows are grouped into areas by their
 * first path segment, and route_areas hands out the areas as one fixed table.
 */
#include "lab/routes.hpp"

#include "lab/ai_edit.hpp"
#include "lab/chart_poms.hpp"
#include "lab/design_import.hpp"
#include "lab/freeze.hpp"
#include "lab/pack_assets.hpp"
#include "lab/pack_create.hpp"
#include "lab/pack_header.hpp"
#include "lab/pack_list.hpp"
#include "lab/pack_status.hpp"
#include "lab/pack_view.hpp"
#include "lab/pom_regrade.hpp"
#include "lab/readiness.hpp"
#include "lab/revisions.hpp"
#include "lab/sections/section_savers.hpp"
#include "lab/sign_offs.hpp"
#include "lab/version_handlers.hpp"

namespace loomaris::lab {

namespace {

using R = RouteRequest;

// Segments count from 0 with the area's own word first, so in tech-packs/7/poms/regrade the pack
// id 7 is seg(1). The functions capture nothing and work only from the state and the request they
// are handed.
constexpr RouteRow kTechPacks[] = {
    {"GET", "tech-packs", [](CoreState& c, R& r) { return handle_get_tech_packs(c, r.raw_query); }},
    {"GET", "tech-packs/{}",
     [](CoreState& c, R& r) { return handle_get_tech_packs_by_id(c, r.seg(1)); }},
    {"PUT", "tech-packs/{}",
     [](CoreState& c, R& r) { return handle_put_tech_packs(c, r.seg(1), r.take_body()); }},
    {"POST", "tech-packs/{}/status",
     [](CoreState& c, R& r) { return handle_post_tech_packs_status(c, r.seg(1), r.take_body()); }},
    {"POST", "tech-packs/{}/lock",
     [](CoreState& c, R& r) { return handle_post_tech_packs_lock(c, r.seg(1), r.take_body()); }},
    {"POST", "tech-packs/{}/unlock",
     [](CoreState& c, R& r) { return handle_post_tech_packs_unlock(c, r.seg(1), r.take_body()); }},
    {"POST", "tech-packs/{}/approve",
     [](CoreState& c, R& r) { return handle_post_tech_packs_approve(c, r.seg(1), r.take_body()); }},
    {"POST", "tech-packs/{}/versions",
     [](CoreState& c, R& r) {
       return handle_post_tech_packs_versions(c, r.seg(1), r.take_body());
     }},
    {"POST", "tech-packs/{}/apply-chart",
     [](CoreState& c, R& r) {
       return handle_post_tech_packs_apply_chart(c, r.seg(1), r.take_body());
     }},
    {"POST", "tech-packs/{}/poms/regrade",
     [](CoreState& c, R& r) {
       return handle_post_tech_packs_poms_regrade(c, r.seg(1), r.take_body());
     }},
    {"GET", "tech-packs/{}/revisions",
     [](CoreState& c, R& r) { return handle_get_tech_packs_revisions(c, r.seg(1)); }},
    {"GET", "tech-packs/{}/validate",
     [](CoreState& c, R& r) { return handle_get_tech_packs_validate(c, r.seg(1)); }},
    {"GET", "tech-packs/{}/versions",
     [](CoreState& c, R& r) { return handle_get_tech_packs_versions(c, r.seg(1)); }},
    {"GET", "tech-packs/{}/versions/{}",
     [](CoreState& c, R& r) {
       // The fixed word versions is seg(2), so the version id is seg(3): tech-packs/7/versions/3
       // passes 7 and 3.
       return handle_get_tech_packs_versions_by_id(c, r.seg(1), r.seg(3));
     }},
    {"PUT", "tech-packs/{}/{}",
     [](CoreState& c, R& r) {
       // The section name is itself a segment and goes to the handler as text, so a new section
       // needs no row here. The other patterns of this length use GET or POST; a PUT row with a
       // fixed third word would overlap this one.
       return handle_put_tech_packs_section(c, r.seg(1), r.seg(2), r.take_body());
     }},
    {"POST", "tech-packs/{}/assets",
     [](CoreState& c, R& r) { return handle_post_tech_packs_assets(c, r.seg(1), r.take_body()); }},
    {"POST", "tech-packs/{}/ai-edit",
     [](CoreState& c, R& r) { return handle_post_tech_packs_ai_edit(c, r.seg(1), r.take_body()); }},
};

// The style's pack of record.
constexpr RouteRow kStyles[] = {
    {"GET", "styles/{}/tech-pack",
     [](CoreState& c, R& r) { return handle_get_styles_tech_pack(c, r.seg(1)); }},
    {"POST", "styles/{}/tech-pack",
     [](CoreState& c, R& r) { return handle_post_styles_tech_pack(c, r.seg(1), r.take_body()); }},
};

// The path holds no id, so the handler gets the body alone.
constexpr RouteRow kLab[] = {
    {"POST", "lab/import",
     [](CoreState& c, R& r) { return handle_post_lab_import(c, r.take_body()); }},
};

// The sign-in rule belongs to the area and not to the row, so a row added to one of these tables
// takes ActorRequired without naming it. The first word of an area repeats the first segment of
// its rows.
constexpr RouteArea kAreas[] = {
    {"tech-packs", SignInRule::ActorRequired, kTechPacks},
    {"lab", SignInRule::ActorRequired, kLab},
    {"styles", SignInRule::ActorRequired, kStyles},
};

}  // namespace

// The span views an array that lives as long as the program, so the caller may keep it and frees
// nothing.
std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::lab
