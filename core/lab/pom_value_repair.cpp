/*
 * Reads all mismatched values of unissued versions into memory first, then writes the corrected
 * numbers, then refreshes the snapshot of each pack touched. When nothing mismatches, both loops
 * are empty and nothing is written.
 */
#include "lab/pom_value_repair.hpp"

#include <set>
#include <vector>

#include "lab/sections/poms_section.hpp"
#include "lab/snapshot.hpp"

namespace loomaris::lab {

namespace {

struct StaleValue {
  int64_t id = 0;
  int64_t pack_id = 0;
  double value = 0;  // the number its display form reads as
};

std::vector<StaleValue> stale_values(db::Connection& db) {
  // The issued_at condition keeps issued versions out, so their stored numbers stay as they are.
  db::Statement st = db.prepare(
      "SELECT v.id, ver.tech_pack_id, v.value, v.display_value FROM tech_pack_pom_values v "
      "JOIN tech_pack_poms p ON p.id = v.pom_id JOIN tech_pack_versions ver ON ver.id = "
      "p.version_id WHERE ver.issued_at IS NULL AND v.display_value IS NOT NULL AND "
      "v.display_value <> ''");
  std::vector<StaleValue> out;
  while (st.step()) {
    if (auto read = display_form_other_number(st.get_double(2), st.get_text_view(3))) {
      out.push_back({st.get_int64(0), st.get_int64(1), *read});
    }
  }
  return out;
}

}  // namespace

void repair_pom_display_values(db::Connection& db) {
  std::set<int64_t> packs;
  // The list is complete before the first UPDATE, so the query is not still stepping through rows
  // that the loop changes.
  for (const StaleValue& row : stale_values(db)) {
    db.execute("UPDATE tech_pack_pom_values SET value = ?1 WHERE id = ?2", row.value, row.id);
    packs.insert(row.pack_id);
  }
  // Refreshing comes after all updates, so a snapshot is not taken between two corrections of one
  // pack; the set gives a pack with several corrected values one refresh.
  for (int64_t pack : packs) refresh_version_snapshot(db, pack);
}

}  // namespace loomaris::lab
