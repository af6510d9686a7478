#include "lab/starter/seed.hpp"

#include "lab/garment_class.hpp"
#include "lab/packs.hpp"
#include "lab/sections/bom_section.hpp"
#include "lab/sections/construction_section.hpp"
#include "lab/sections/details_section.hpp"
#include "lab/sections/poms_section.hpp"
#include "lab/snapshot.hpp"
#include "lab/starter/bom.hpp"
#include "lab/starter/construction.hpp"
#include "lab/starter/details.hpp"
#include "lab/starter/poms.hpp"
#include "lab/starter/seed_rows.hpp"
#include "lab/starter/sizes.hpp"
#include "lab/version_content.hpp"
#include "lab/version_details.hpp"
#include "lab/version_rows.hpp"
#include "lab/working_version.hpp"

namespace loomaris::lab {

namespace {

// The starter POMs replace what the version holds only when that loses
// nothing: an empty section, or a lone "chest" measure, whose values the
// starter chest carries on. Any other lone POM is the user's and stays.
bool poms_take_starter(const std::vector<Pom>& stored) {
  return stored.empty() || (stored.size() == 1 && starter::find_chest_pom(stored) != nullptr);
}

void seed_size_set(db::Connection& db, const PackWithVersion& target) {
  if (!target.pack.size_set.empty()) return;
  const std::string size_set(starter::kStarterSizeSetJson);
  db.execute(
      "UPDATE tech_packs SET size_set_json = ?1, base_size = COALESCE(base_size, 'M') WHERE id = "
      "?2",
      size_set, target.pack.id);
  db.execute(
      "UPDATE tech_pack_versions SET size_set_json = ?1, base_size = COALESCE(base_size, 'M') "
      "WHERE id = ?2",
      size_set, target.version.id);
}

// The starter callouts unless the section holds or once held a user's
// content; the diagram positions whatever the callouts did.
uint64_t seed_callouts_and_positions(db::Connection& db, int64_t pack_id, int64_t version_id,
                                     std::string_view garment_class,
                                     const VersionContent& content) {
  uint64_t written = 0;
  if (content.callouts.empty() && !section_was_edited(db, pack_id, "callouts")) {
    written +=
        seed_default_callouts(db, version_id, garment_class, content.construction, content.bom);
  }
  return written + place_pom_diagram_positions(db, content.poms, garment_class);
}

// The quality plan when the version has neither checkpoints nor lab tests,
// the schedule when it has no milestone; either only while no user has saved
// that section, so a plan or schedule emptied on purpose stays empty.
uint64_t seed_quality_and_schedule(db::Connection& db, int64_t pack_id, int64_t version_id,
                                   std::string_view garment_class, const VersionContent& content) {
  uint64_t written = 0;
  if (content.qc_checkpoints.empty() && content.lab_tests.empty() &&
      !section_was_edited(db, pack_id, "qc")) {
    written += seed_default_qc_and_lab_tests(db, version_id, garment_class);
  }
  if (content.schedule.empty() && !section_was_edited(db, pack_id, "schedule")) {
    written += seed_default_sample_schedule(db, version_id);
  }
  return written;
}

// The backfill of an unlocked pack from its content read already; answers
// how many rows it wrote (the snapshot refreshed when any).
uint64_t backfill_from(db::Connection& db, const PackWithVersion& target,
                       const VersionContent& content) {
  const int64_t pack_id = target.pack.id;
  const int64_t version = target.version.id;
  const std::string_view garment_class = garment_class_for_style(db, target.pack.style_id);
  // Each step reads only sections that the steps before it leave as they were.
  const uint64_t written =
      seed_callouts_and_positions(db, pack_id, version, garment_class, content) +
      seed_quality_and_schedule(db, pack_id, version, garment_class, content);
  if (written > 0) refresh_version_snapshot(db, pack_id);
  return written;
}

}  // namespace

std::string_view seed_tech_pack_starter_content(db::Connection& db, int64_t pack_id,
                                                std::string_view style_text,
                                                const std::optional<std::string>& fabric,
                                                std::optional<double> gsm,
                                                const std::optional<std::string>& composition) {
  const std::string_view garment_class = garment_class_from_text(style_text);
  db::Transaction tx(db);
  const PackWithVersion target = load_pack_with_current_version(db, pack_id);
  if (target.pack.locked) {
    tx.commit();
    return garment_class;
  }
  const int64_t version = target.version.id;
  seed_size_set(db, target);

  const TechPack pack = require_tech_pack(db, pack_id);
  const std::vector<Pom> stored_poms = load_version_poms(db, version);
  if (poms_take_starter(stored_poms)) {
    const starter::PackMeasures measures{pack.size_set, pack.base_size, pack.measurement_unit};
    save_poms_section(db, pack_id, starter::starter_poms(garment_class, measures, stored_poms));
  }
  if (load_version_bom_lines(db, version).empty()) {
    save_bom_section(db, pack_id,
                     starter::build_default_bom(garment_class, fabric, gsm, composition));
  }
  if (load_version_construction_ops(db, version).empty()) {
    save_construction_section(db, pack_id, starter::build_default_construction_ops(garment_class));
  }
  seed_quality_and_schedule(db, pack_id, version, garment_class, load_version_content(db, version));
  if (auto details = starter::build_default_details(load_version_details(db, version), style_text,
                                                    pack.size_set, composition)) {
    save_details_section(db, pack_id, *details);
  }
  seed_callouts_and_positions(db, pack_id, version, garment_class,
                              load_version_content(db, version));
  refresh_version_snapshot(db, pack_id);
  tx.commit();
  return garment_class;
}

void backfill_starter_content(db::Connection& db, int64_t pack_id) {
  db::Transaction tx(db);
  const PackWithVersion target = load_pack_with_current_version(db, pack_id);
  if (!target.pack.locked) backfill_from(db, target, load_version_content(db, target.version.id));
  tx.commit();
}

PackToShow backfill_and_read_pack(db::Connection& db, int64_t pack_id) {
  db::Transaction tx(db);
  PackToShow shown{load_pack_with_current_version(db, pack_id), {}};
  shown.content = load_version_content(db, shown.target.version.id);
  if (!shown.target.pack.locked && backfill_from(db, shown.target, shown.content) > 0) {
    shown.target = load_pack_with_current_version(db, pack_id);
    shown.content = load_version_content(db, shown.target.version.id);
  }
  tx.commit();
  return shown;
}

}  // namespace loomaris::lab
