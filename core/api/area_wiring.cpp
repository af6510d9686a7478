#include "api/area_wiring.hpp"

#include "costing/bom_line_release.hpp"
#include "dispatch/recipient_state.hpp"
#include "lab/bom_line_links.hpp"
#include "lab/season_archive_packs.hpp"
#include "production/service_link.hpp"
#include "rfq/dispatch_state.hpp"
#include "seasons/archived_packs.hpp"

namespace loomaris::api {

void wire_area_hooks() {
  // The packet view and edit ask dispatch for its state of the packet's recipients.
  rfq::recipient_dispatch.wire(&dispatch::recipient_dispatch_state);
  rfq::packet_dispatch_under_way.wire(&dispatch::packet_dispatch_under_way);
  // A production order asks dispatch whether its recipient rides a service job.
  production::recipient_has_service_job.wire(&dispatch::recipient_has_service_job);
  // A season's archive asks the lab for its styles' packs.
  seasons::packs_of_style.wire(&lab::archived_packs_of_style);
  // A BOM save asks costing to let go of the lines it drops.
  lab::release_cost_lines_of_bom_line.wire(&costing::release_cost_lines_of_bom_line);
}

}  // namespace loomaris::api
