/*
 * Answers the two read routes by parsing the path ids, loading the rows and streaming the JSON
 * reply. Both fetch the pack's current version pointer separately and pass it to the version
 * writer along with each version. Path ids are parsed before any database read, so a malformed id
 * is refused ahead of a missing pack or version.
 */
#include "lab/version_handlers.hpp"

#include "base/request_readers.hpp"
#include "json/stream_writer.hpp"
#include "lab/packs.hpp"
#include "lab/row_json.hpp"
#include "text/number_text.hpp"

namespace loomaris::lab {

namespace {

// The pack's pointer to its working version; none for a pack that is gone.
std::optional<int64_t> current_pointer(db::Connection& db, int64_t pack_id) {
  auto pack = load_tech_pack(db, pack_id);
  // A missing pack and a pack without a working version look the same here, so this lookup cannot
  // stand in for a check that the pack exists.
  return pack ? pack->current_version_id : std::nullopt;
}

}  // namespace

ApiReply handle_get_tech_packs_versions(CoreState& core, std::string_view id_segment) {
  int64_t pack_id = parse_path_id(id_segment);
  auto versions = list_pack_versions(core.db, pack_id);
  auto current = current_pointer(core.db, pack_id);
  json::StreamWriter out;
  out.begin_object();
  out.key("versions").begin_array();
  for (const auto& version : versions) tech_pack_version_with_flags_to_json(out, version, current);
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_get_tech_packs_versions_by_id(CoreState& core, std::string_view id_segment,
                                              std::string_view version_segment) {
  int64_t pack_id = parse_path_id(id_segment);
  int64_t version_id = parse_path_id(version_segment);
  // The lookup takes both ids, so a version that belongs to another pack is answered as not found.
  auto found = load_pack_version_with_snapshot(core.db, pack_id, version_id);
  if (!found) {
    throw CoreError::refusal(CoreErrorKind::NotFound, "tech pack " + text::int_to_text(pack_id) +
                                                          " has no version " +
                                                          text::int_to_text(version_id));
  }
  auto current = current_pointer(core.db, pack_id);
  json::StreamWriter out;
  out.begin_object();
  out.key("snapshot").value(found->snapshot);
  out.key("version");
  tech_pack_version_with_flags_to_json(out, found->version, current);
  out.end_object();
  return ok_text_reply(out.take());
}

}  // namespace loomaris::lab
