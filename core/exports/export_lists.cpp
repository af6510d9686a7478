/*
 * Builds two JSON answers from rows of the assets table. The pack listing first gathers the
 * revision summaries into a map by asset id, then walks the pack's versions and joins each PDF row
 * to its summary, so a PDF without a summary is still listed with fallback values. The single-file
 * answer reads one asset and uses its kind to decide whether the owner is a packet or a version.
 * Both pass the stored path through current_path before writing it out.
 */
#include "exports/export_lists.hpp"

#include "exports/workspace_files.hpp"

#include <map>

#include "base/request_readers.hpp"
#include "json/stream_writer.hpp"
#include "json/strict_reader.hpp"
#include "lab/packs.hpp"
#include "text/number_text.hpp"

namespace loomaris::exports {

namespace {

// The summaries of the pack's "exported" revisions by the asset they name;
// a later revision of the same asset wins, and a summary that is no object
// naming its asset by an integer id is passed over.
std::map<int64_t, Json> export_summaries(db::Connection& db, int64_t pack_id) {
  std::map<int64_t, Json> summaries;
  auto st = db.cached(
      "SELECT field_summary_json FROM tech_pack_revisions WHERE tech_pack_id = ?1 AND "
      "event_type = 'exported' AND field_summary_json IS NOT NULL ORDER BY id");
  st.bind(1, pack_id);
  while (st.step()) {
    // Text that does not parse gives no value here instead of an error, so one unreadable summary
    // costs only its own details and not the whole listing.
    std::optional<Json> summary = json::try_parse_strict(st.get_text(0));
    if (!summary || !summary->is_object()) continue;
    auto asset = summary->find("asset_id");
    if (asset == summary->end()) continue;
    // The id is taken out before the summary is moved, because `asset` points into that summary.
    // With the rows ordered by id, revisions 5 and 9 that both name asset 12 leave the summary of
    // 9.
    if (std::optional<int64_t> id = json::as_i64(*asset)) summaries[*id] = std::move(*summary);
  }
  return summaries;
}

// The member under `key` if its JSON type fits T: a boolean for bool, a string otherwise. No
// summary, no such key or another type gives the fallback. A summary passed in must be an object,
// which export_summaries has already checked.
template <typename T>
T summary_value(const Json* summary, const char* key, T fallback) {
  if (summary == nullptr) return fallback;
  auto found = summary->find(key);
  if constexpr (std::is_same_v<T, bool>) {
    if (found != summary->end() && found->is_boolean()) return found->get<bool>();
  } else {
    if (found != summary->end() && found->is_string()) return found->get<std::string>();
  }
  return fallback;
}

// Where the file is in this workspace, which may have been moved or restored
// since it was written; the stored text when it names no file of it.
std::string current_path(const CoreState& core, const std::string& stored) {
  // With no workspace folder there is nothing to resolve the path against.
  if (!core.workspace_dir) return stored;
  std::optional<std::filesystem::path> file = workspace_file_of(*core.workspace_dir, stored);
  return file ? file->string() : stored;
}

}  // namespace

// A pack that exists but has no PDFs answers an empty "exports" array; only a missing pack is not
// found.
ApiReply handle_get_tech_packs_exports(CoreState& core, std::string_view id_segment) {
  auto& db = core.db;
  const int64_t pack_id = parse_path_id(id_segment);
  if (!lab::load_tech_pack(db, pack_id)) throw CoreError::not_found("tech pack", pack_id);
  const std::map<int64_t, Json> summaries = export_summaries(db, pack_id);
  json::StreamWriter out;
  out.begin_object();
  out.key("exports").begin_array();
  for (const lab::TechPackVersion& version : lab::list_pack_versions(db, pack_id)) {
    // Runs once per version; within a version the lowest asset id comes first.
    auto st = db.cached(
        "SELECT id, path, original_name, bytes, sha256, created_at FROM assets WHERE kind = "
        "'pack_pdf' AND owner_type = 'tech_pack_version' AND owner_id = ?1 ORDER BY id");
    st.bind(1, version.id);
    while (st.step()) {
      const int64_t asset_id = st.get_int64(0);
      auto found = summaries.find(asset_id);
      const Json* summary = found == summaries.end() ? nullptr : &found->second;
      // Stays optional so that an unrecorded fingerprint is told apart from an empty text.
      std::optional<std::string> fingerprint;
      if (summary != nullptr) {
        auto f = summary->find("fingerprint");
        if (f != summary->end() && f->is_string()) fingerprint = f->get<std::string>();
      }
      out.begin_object();
      out.key("asset_id").value(asset_id);
      out.key("bytes").value(st.get_opt_int64(3));
      // Without a usable summary the file is reported as not commercial and, below, as
      // watermarked.
      out.key("commercial").value(summary_value(summary, "commercial", false));
      out.key("created_at").value(st.get_text(5));
      out.key("file_name").value(st.get_opt_text(2));
      out.key("fingerprint").value(fingerprint);
      out.key("path").value(current_path(core, st.get_text(1)));
      out.key("sha256").value(st.get_opt_text(4));
      // Storing an export points the version's pdf_asset_id at the new asset. If a version has
      // assets 4 and 7 and points at 7, then 4 is superseded and 7 is not.
      out.key("superseded").value(version.pdf_asset_id != asset_id);
      out.key("version_id").value(version.id);
      out.key("version_label").value(version.version_label);
      out.key("watermarked").value(summary_value(summary, "watermarked", true));
      out.end_object();
    }
  }
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_get_exports(CoreState& core, std::string_view id_segment) {
  auto& db = core.db;
  const int64_t id = parse_path_id(id_segment);
  // The filter on kind makes the id of any other sort of asset answer not found, just like an id
  // without a row.
  auto st = db.cached(
      "SELECT id, kind, owner_id, path, original_name, mime, bytes, sha256, created_at FROM "
      "assets WHERE id = ?1 AND kind IN ('pack_pdf', 'rfq_pdf')");
  st.bind(1, id);
  if (!st.step()) {
    throw CoreError::refusal(CoreErrorKind::NotFound,
                             "no PDF export asset " + text::int_to_text(id));
  }
  const std::string kind = st.get_text(1);
  const std::optional<int64_t> owner = st.get_opt_int64(2);
  std::optional<int64_t> packet_id;
  std::optional<std::string> packet_no;
  std::optional<int64_t> version_id;
  std::optional<std::string> version_label;
  // The meaning of owner_id depends on the kind. A row without an owner leaves the packet and
  // version fields all unset.
  if (kind == "rfq_pdf" && owner) {
    packet_id = owner;
    // The packet's number only adds to the answer: a packet that is gone or
    // cannot be read leaves it null.
    try {
      auto packet = db.cached("SELECT packet_no FROM rfq_packets WHERE id = ?1");
      packet.bind(1, *owner);
      if (packet.step()) packet_no = packet.get_opt_text(0);
    } catch (const CoreError&) {
      packet_no.reset();
    }
  } else if (kind == "pack_pdf" && owner) {
    // Set before the version is loaded, so the id is still answered when the version's row is gone
    // and only the label is missing.
    version_id = owner;
    if (auto version = lab::load_tech_pack_version(db, *owner)) {
      version_label = version->version_label;
    }
  }
  json::StreamWriter out;
  out.begin_object();
  out.key("export").begin_object();
  out.key("asset_id").value(st.get_int64(0));
  out.key("bytes").value(st.get_opt_int64(6));
  out.key("created_at").value(st.get_text(8));
  out.key("file_name").value(st.get_opt_text(4));
  out.key("kind").value(kind);
  out.key("mime").value(st.get_opt_text(5));
  out.key("packet_id").value(packet_id);
  out.key("packet_no").value(packet_no);
  out.key("path").value(current_path(core, st.get_text(3)));
  out.key("sha256").value(st.get_opt_text(7));
  out.key("version_id").value(version_id);
  out.key("version_label").value(version_label);
  out.end_object();
  out.end_object();
  return ok_text_reply(out.take());
}

}  // namespace loomaris::exports
