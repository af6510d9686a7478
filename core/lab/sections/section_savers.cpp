/*
 * Routes a section save through a fixed table that pairs each section key with a function, which
 * decodes the JSON body and passes the typed result to that section's writer. The handler checks
 * the id and the user's right to edit, looks up the key, runs the save, and then builds its answer
 * by reading the pack again. The sections share only the function signature, so another one is
 * added as one more table entry.
 */
#include "lab/sections/section_savers.hpp"

#include <string>

#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "lab/pack_view.hpp"
#include "lab/sections/bom_section.hpp"
#include "lab/sections/callouts_section.hpp"
#include "lab/sections/colourways_artwork.hpp"
#include "lab/sections/construction_section.hpp"
#include "lab/sections/details_section.hpp"
#include "lab/sections/poms_section.hpp"
#include "lab/sections/qc_schedule_sections.hpp"
#include "lab/sections/section_decoders.hpp"
#include "people/guards.hpp"

namespace loomaris::lab {

namespace {

using Body = std::optional<Json>;

// One section: its key and the save that decodes the body and writes it.
struct SectionRoute {
  std::string_view key;
  // A plain function pointer: the entries below are lambdas without captures, which convert to it
  // and let the table be constexpr.
  void (*save)(db::Connection& db, int64_t pack_id, Body body);
};

constexpr SectionRoute kSections[] = {
    {"colourways",
     [](db::Connection& db, int64_t id, Body body) {
       save_colourways_section(db, id, parse_colourways_section(body));
     }},
    {"poms", [](db::Connection& db, int64_t id,
                Body body) { save_poms_section(db, id, parse_poms_section(body)); }},
    {"bom", [](db::Connection& db, int64_t id,
               Body body) { save_bom_section(db, id, parse_bom_section(body)); }},
    {"construction",
     [](db::Connection& db, int64_t id, Body body) {
       save_construction_section(db, id, parse_construction_section(body));
     }},
    {"callouts", [](db::Connection& db, int64_t id,
                    Body body) { save_callouts_section(db, id, parse_callouts_section(body)); }},
    {"artwork", [](db::Connection& db, int64_t id,
                   Body body) { save_artwork_section(db, id, parse_artwork_section(body)); }},
    {"details",
     [](db::Connection& db, int64_t id, Body body) {
       // Taken from the body in a statement of its own, because the next one moves the body into
       // the decoder and it may be empty afterwards.
       const DetailsMembers carried = details_members_carried(body);
       save_details_members(db, id, parse_details_section(std::move(body)), carried);
     }},
    {"qc", [](db::Connection& db, int64_t id,
              Body body) { save_qc_section(db, id, parse_qc_section(std::move(body))); }},
    {"schedule",
     [](db::Connection& db, int64_t id, Body body) {
       save_sample_schedule_section(db, id, parse_schedule_section(body));
     }},
};

}  // namespace

ApiReply handle_put_tech_packs_section(CoreState& core, std::string_view id_segment,
                                       std::string_view section_segment, Body body) {
  const int64_t pack_id = parse_path_id(id_segment);
  people::check_tech_pack_edit(core.db, body);
  const SectionRoute* route = nullptr;
  for (const auto& s : kSections) {
    if (s.key == section_segment) route = &s;
  }
  // An unknown key stops here, before any decoder or writer has seen the body.
  if (!route) {
    throw CoreError::refusal(CoreErrorKind::NotFound,
                             "unknown pack section: " + std::string(section_segment));
  }
  route->save(core.db, pack_id, std::move(body));
  // Built from the tables once the save has returned, so the client sees what was stored and not
  // an echo of its request.
  return ok_text_reply(build_tech_pack_view(core.db, pack_id));
}

}  // namespace loomaris::lab
