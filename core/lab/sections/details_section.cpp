#include "lab/sections/details_section.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "json/canonical_writer.hpp"
#include "lab/section_tables.hpp"
#include "lab/sections/section_save.hpp"

namespace loomaris::lab {

void DetailsTable::bind_text_list(db::Statement& st, int parameter,
                                  const std::optional<std::vector<std::string>>& list) {
  st.bind(parameter, json::to_compact(list ? Json(*list) : Json::array()));
}

void DetailsTable::bind_production_ratio(db::Statement& st, int parameter,
                                         const std::optional<Json>& ratio) {
  st.bind(parameter, json::to_compact(ratio ? *ratio : Json::object()));
}

void DetailsTable::bind_flag_or_false(db::Statement& st, int parameter,
                                      const std::optional<bool>& flag) {
  st.bind(parameter, flag.value_or(false));
}

void save_details_section(db::Connection& db, int64_t pack_id, const DetailsInput& d) {
  PackWithVersion target = load_pack_for_edit(db, pack_id);
  if (d.compliance_mode && *d.compliance_mode != "export" && *d.compliance_mode != "local" &&
      *d.compliance_mode != "none") {
    throw CoreError::validation("compliance_mode must be one of export, local, none");
  }
  constexpr std::string_view keys[] = {"version_id"};
  static const std::string write = section_row_sql(
      DetailsTable::table, keys, db::column_names<DetailsTable>(), RowWrite::InPlace);
  commit_section_change(db, target, {"details", "Pack details updated"}, 1, [&] {
    db::Statement st = db.cached(write);
    st.bind(1, target.version.id);
    db::bind_columns<DetailsTable>(st, 2, d);
    st.run();
  });
}

}  // namespace loomaris::lab
