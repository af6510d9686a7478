#include "lab/working_version.hpp"

#include <string>

#include "base/core_error.hpp"
#include "lab/packs.hpp"
#include "lab/snapshot.hpp"
#include "lab/version_copy.hpp"
#include "lab/version_rows.hpp"
#include "seasons/size_charts.hpp"
#include "text/number_text.hpp"

namespace loomaris::lab {

namespace {

std::string version_label(int64_t version_no) {
  return "v" + text::int_to_text(version_no);
}

}  // namespace

int64_t create_first_working_version(db::Connection& db, int64_t pack_id) {
  // The row, the pointer and the first seal together: a GET that makes the
  // version leaves all three or none. Begun before the look for a version, so
  // that another program cannot make the same one in between.
  db::Transaction tx(db);
  if (auto current = load_current_version(db, pack_id)) return current->id;
  TechPack pack = require_tech_pack(db, pack_id);
  std::optional<int64_t> chart_version;
  std::optional<std::string> chart_name;
  if (pack.chart_id) {
    if (auto chart = seasons::query_size_chart(db, *pack.chart_id)) {
      chart_version = chart->version;
      chart_name = chart->name;
    }
  }
  db.execute(
      "INSERT INTO tech_pack_versions (tech_pack_id, version_no, version_label, lifecycle_status, "
      "source, chart_id, chart_version, chart_name, base_size, size_set_json, snapshot_json, "
      "snapshot_hash, change_summary) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, '{}', '', "
      "'Working draft')",
      pack.id, pack.draft_version_no, version_label(pack.draft_version_no), pack.status,
      pack.source, pack.chart_id, chart_version, chart_name, pack.base_size,
      size_set_to_json(pack.size_set));
  int64_t version_id = db.last_insert_rowid();
  db.execute("UPDATE tech_packs SET current_version_id = ?1 WHERE id = ?2", version_id, pack.id);
  refresh_version_snapshot(db, pack.id);
  tx.commit();
  return version_id;
}

int64_t open_working_version_after(db::Connection& db, const TechPack& pack,
                                   const TechPackVersion& frozen,
                                   std::optional<int64_t> created_by_user_id,
                                   const VersionContent* frozen_content,
                                   VersionContent* opened_content) {
  const int64_t number = frozen.version_no + 1;
  db::Transaction tx(db);
  db.execute(
      "INSERT INTO tech_pack_versions (tech_pack_id, version_no, version_label, lifecycle_status, "
      "source, chart_id, chart_version, chart_name, base_size, size_set_json, snapshot_json, "
      "snapshot_hash, change_summary, created_by_user_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
      "?9, ?10, '{}', '', 'Working draft', ?11)",
      pack.id, number, version_label(number), pack.status, pack.source, frozen.chart_id,
      frozen.chart_version, frozen.chart_name, pack.base_size, size_set_to_json(pack.size_set),
      created_by_user_id);
  int64_t version_id = db.last_insert_rowid();
  const VersionCopy copy = copy_version_children(db, frozen.id, version_id);
  db.execute("UPDATE tech_pack_versions SET superseded_by_version_id = ?1 WHERE id = ?2",
             version_id, frozen.id);
  db.execute(
      "UPDATE tech_packs SET current_version_id = ?1, draft_version_no = ?2, "
      "updated_at = datetime('now') WHERE id = ?3",
      version_id, number, pack.id);
  if (frozen_content) {
    // The pack's fields the document shows are the ones it had; only its
    // pointer and its time moved.
    VersionContent content = copied_content(*frozen_content, copy);
    content.assets = load_version_asset_links(db, version_id);
    auto opened = load_tech_pack_version(db, version_id);
    if (!opened) throw CoreError::not_found("tech pack version", version_id);
    store_version_snapshot(db, pack.id, version_id,
                           build_version_snapshot(db, pack, *opened, content));
    if (opened_content) *opened_content = std::move(content);
  } else {
    refresh_version_snapshot(db, pack.id);
  }
  tx.commit();
  return version_id;
}

PackWithVersion load_pack_with_current_version(db::Connection& db, int64_t pack_id) {
  // The look at the current version and the version it may open, in one
  // write transaction: another program may open the same one meanwhile.
  db::Transaction tx(db);
  TechPack pack = require_tech_pack(db, pack_id);
  auto version = load_current_version(db, pack_id);
  if (version && !version->issued_at) {
    tx.commit();
    return PackWithVersion{std::move(pack), std::move(*version)};
  }
  // A sealed version never changes again, so edits go to a new one after it.
  if (version) {
    open_working_version_after(db, pack, *version);
  } else {
    create_first_working_version(db, pack_id);
  }
  pack = require_tech_pack(db, pack_id);
  version = load_current_version(db, pack_id);
  if (!version) throw CoreError::not_found("tech pack version", pack_id);
  tx.commit();
  return PackWithVersion{std::move(pack), std::move(*version)};
}

}  // namespace loomaris::lab
