/*
 * Saves two lists of a pack's working version, the colourways and the artwork placements. Both
 * check the whole list before changing any row, but they pair old and new rows differently.
 * Colourways are matched by name and written in place, since BOM lines point at them, while
 * artwork is matched by position, deleted as a whole and inserted again.
 */
#include "lab/sections/colourways_artwork.hpp"

#include <string>

#include "base/core_error.hpp"
#include "lab/section_columns.hpp"
#include "lab/sections/section_save.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

// Returns silently on the first exact match; falling out of the loop means no known state matched,
// and the message then lists the accepted ones with the value received.
void check_lab_dip_status(std::string_view state) {
  for (auto known : kLabDipStates) {
    if (state == known) return;
  }
  throw CoreError::validation("lab-dip status must be one of " + join_words(kLabDipStates) +
                              ", got " + text::quote_value(state));
}

void save_colourways_section(db::Connection& db, int64_t pack_id,
                             const std::vector<ColourwayInput>& colourways) {
  PackWithVersion target = load_pack_for_edit(db, pack_id);
  for (const auto& c : colourways) {
    if (text::is_blank(c.name)) throw CoreError::validation("every colourway needs a name");
    // All three statuses are tested on every colourway, so each must hold a known state even when
    // only one of them has changed.
    check_lab_dip_status(c.lab_dip_a_status);
    check_lab_dip_status(c.lab_dip_b_status);
    check_lab_dip_status(c.lab_dip_c_status);
    if (c.swatch_asset_id) asset_exists(db, *c.swatch_asset_id);
  }

  const int64_t version = target.version.id;
  commit_section_change(db, target, {"colourways", "Colourways updated"}, colourways.size(), [&] {
    std::vector<std::string> names;
    // The name is the key, so renaming a colourway from "Navy" to "Ink" removes one row and adds
    // another, and BOM lines that pointed at "Navy" lose their colourway.
    for (const auto& c : colourways) names.push_back(c.name);
    RowPlan plan = plan_rows(
        stored_text_keys(db,
                         "SELECT id, name FROM tech_pack_colourways WHERE version_id = ?1 "
                         "ORDER BY sort_order, id",
                         version),
        names);
    for (int64_t gone : plan.removed) {
      // The BOM lines outlive the colourway: their reference is cleared before the row goes, so
      // none is left pointing at a deleted id.
      db.execute(
          "UPDATE tech_pack_bom_lines SET colourway_id = NULL WHERE version_id = ?1 AND "
          "colourway_id = ?2",
          version, gone);
      db.execute("DELETE FROM tech_pack_colourways WHERE id = ?1", gone);
    }
    const std::string write =
        section_row_sql("tech_pack_colourways", kListRowKeys, kColourwayColumns, RowWrite::InPlace);
    for (size_t i = 0; i < colourways.size(); ++i) {
      write_section_row<ColourwayTable>(db, write, plan.ids[i], version,
                                        with_stored_sort_order(colourways[i], i));
    }
  });
}

void save_artwork_section(db::Connection& db, int64_t pack_id,
                          const std::vector<ArtworkInput>& placements) {
  PackWithVersion target = load_pack_for_edit(db, pack_id);
  for (const auto& p : placements) {
    if (text::is_blank(p.technique)) {
      throw CoreError::validation("every artwork entry needs a technique (or \"none\")");
    }
    if (p.motif_asset_id) asset_exists(db, *p.motif_asset_id);
  }

  const int64_t version = target.version.id;
  commit_section_change(db, target, {"artwork", "Artwork updated"}, placements.size(), [&] {
    // The plan must be made before the delete below, because its query reads the ids of the rows
    // that the delete removes.
    RowPlan plan = plan_by_position(
        db, "SELECT id FROM tech_pack_artwork_placements WHERE version_id = ?1 ORDER BY id",
        version, placements.size());
    // An empty list ends here in effect: the stored placements are gone and the loop below inserts
    // nothing.
    db.execute("DELETE FROM tech_pack_artwork_placements WHERE version_id = ?1", version);
    const std::string write = section_row_sql("tech_pack_artwork_placements", kListRowKeys,
                                              kArtworkColumns, RowWrite::Insert);
    for (size_t i = 0; i < placements.size(); ++i) {
      // Unlike colourways, placements are passed on without a sort order; the planning query reads
      // them back by id alone.
      write_section_row<ArtworkTable>(db, write, plan.ids[i], version, placements[i]);
    }
  });
}

}  // namespace loomaris::lab
