/*
 * Wraps the freeze and the shared PDF export in one outer transaction and commits it last.
 */
#include "exports/pack_download.hpp"

#include "base/request_readers.hpp"
#include "db/sqlite.hpp"
#include "exports/pdf_export.hpp"
#include "lab/sign_offs.hpp"
#include "people/guards.hpp"

namespace loomaris::exports {

ApiReply handle_post_tech_packs_download(CoreState& core, std::string_view id_segment,
                                         std::optional<Json> body) {
  auto& db = core.db;
  const int64_t pack_id = parse_path_id(id_segment);
  // Checked before the transaction opens, so a refused caller freezes nothing.
  people::check_tech_pack_edit(db, body);
  db::Transaction tx(db);
  const int64_t version_id = lab::freeze_download_copy(db, pack_id);
  // A refusal of the options rolls the frozen copy back with it.
  const ExportOptions options = read_export_options(body);
  ApiReply reply = export_tech_pack_pdf(core, pack_id, version_id, options);
  // Any other status, or an exception, leaves without the commit.
  if (reply.status >= 200 && reply.status <= 299) tx.commit();
  return reply;
}

}  // namespace loomaris::exports
