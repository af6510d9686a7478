// The pack view: the one document the interface shows for a pack, built fresh
// from the tables on every call and never stored. It holds the pack's own
// fields, its style, its working version's record, every section of that
// version read live, the version's readiness report, the garment class and
// the flat sketch to draw on. Most routes that change a pack answer with it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "json/stream_writer.hpp"
#include "lab/pack_records.hpp"
#include "lab/version_content.hpp"

namespace loomaris::lab {

// Members a route answers beside the view: canonical JSON text by name.
using ViewExtras = std::map<std::string, std::string>;

// Writes the view of the pack's working version (made first when the pack has
// none). Not found for "tech pack"; throws the database error of a failed read.
void write_tech_pack_view(json::StreamWriter& out, db::Connection& db, int64_t pack_id,
                          const ViewExtras& extras = {});
// The same from the pack, its working version and that version's rows read
// already (the style, the chart and the class are read).
void write_tech_pack_view(json::StreamWriter& out, db::Connection& db,
                          const PackWithVersion& target, const VersionContent& content,
                          const ViewExtras& extras = {});
// The view as canonical text, with `extras` among its own members; a name the
// view has already throws CoreError::json.
std::string build_tech_pack_view(db::Connection& db, int64_t pack_id,
                                 const ViewExtras& extras = {});

// GET /tech-packs/{id} — no guard — 400 invalid id; 404 tech pack.
ApiReply handle_get_tech_packs_by_id(CoreState& core, std::string_view id_segment);
// GET /styles/{id}/tech-pack — no guard — 400 invalid id; 404 "style {} has no tech pack".
ApiReply handle_get_styles_tech_pack(CoreState& core, std::string_view id_segment);

}  // namespace loomaris::lab
