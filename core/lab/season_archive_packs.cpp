/*
 * Reads the packs of one style straight from tech_packs, passing both JSON columns on as unparsed
 * text.
 */
#include "lab/season_archive_packs.hpp"

namespace loomaris::lab {

std::vector<seasons::ArchivedPack> archived_packs_of_style(db::Connection& db, int64_t style_id) {
  return db.query_rows(
      "SELECT id, source, status, size_set_json, pack_json, locked FROM tech_packs "
      "WHERE style_id = ?1 ORDER BY id",
      [](const db::Statement& st) {
        // Column numbers follow the SELECT order; the two JSON columns may be NULL.
        return seasons::ArchivedPack{st.get_int64(0),    st.get_text(1),     st.get_text(2),
                                     st.get_opt_text(3), st.get_opt_text(4), st.get_int64(5) != 0};
      },
      style_id);
}

}  // namespace loomaris::lab
