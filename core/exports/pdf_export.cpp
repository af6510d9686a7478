/*
 * Turns the sealed snapshot of a version into a stored PDF. The time and fingerprint are fixed
 * once, before drawing, and the same values go to the renderer, the store and the answer, so the
 * printed document, its file name and its rows agree. The drawing step only reads, and its checks
 * run from cheap to costly: the rows exist, the version is frozen, the seal and the content are
 * ready, and only then are images loaded. Both the export route and the pack download end in
 * export_tech_pack_pdf.
 */
#include "exports/pdf_export.hpp"

#include "base/dates.hpp"
#include "base/digest.hpp"
#include "base/request_readers.hpp"
#include "base/workspace_folder.hpp"
#include "db/db_clock.hpp"
#include "exports/readiness.hpp"
#include "exports/workspace_files.hpp"
#include "json/stream_writer.hpp"
#include "json/strict_reader.hpp"
#include "lab/document/render.hpp"
#include "lab/packs.hpp"
#include "lab/revisions.hpp"
#include "people/app_facts.hpp"
#include "people/guards.hpp"
#include "text/number_text.hpp"

namespace loomaris::exports {

namespace fs = std::filesystem;

namespace {

// Shared by two refusals: a body that is no object, and a request without an integer version_id.
constexpr std::string_view kVersionRequired =
    "version_id is required \u2014 export a frozen version of the pack";

// The database clock's time, in whole seconds.
std::string export_time(db::Connection& db) {
  const std::string now = db::db_now_iso8601(db);
  // Reading the time into seconds and formatting it again gives one fixed form, from which the
  // fingerprint and both dates are made.
  std::optional<int64_t> seconds = parse_iso_datetime_secs(now);
  if (!seconds) throw CoreError::validation("the database clock gave an unreadable time: " + now);
  return format_unix_time_iso(*seconds);
}

// `commercial` and `watermarked` both come from the mode, so they are opposites in each answer.
void write_export_reply(json::StreamWriter& out, int64_t pack_id, const StoredPdf& stored,
                        const RenderedTechPackPdf& rendered, ExportMode mode,
                        const std::string& fingerprint) {
  const bool commercial = mode == ExportMode::Commercial;
  out.begin_object();
  out.key("export").begin_object();
  out.key("asset_id").value(stored.asset_id);
  out.key("bytes").value(stored.bytes);
  out.key("commercial").value(commercial);
  out.key("file_name").value(stored.file_name);
  out.key("fingerprint").value(fingerprint);
  out.key("pack_id").value(pack_id);
  // The file's full path in the open folder; the asset row holds the separate stored_path instead.
  out.key("path").value(stored.path);
  out.key("sha256").value(stored.sha256);
  out.key("snapshot_hash").value(rendered.snapshot_hash);
  out.key("supersedes_asset_id").value(stored.supersedes_asset_id);
  out.key("version_id").value(rendered.version.id);
  out.key("version_label").value(rendered.version.version_label);
  out.key("watermarked").value(!commercial);
  out.end_object();
  out.end_object();
}

}  // namespace

// Uses the lab area's own serializer, so the rows follow its JSON shape. The log covers the whole
// pack, not just the exported version.
std::vector<Json> revision_rows(db::Connection& db, int64_t pack_id) {
  std::vector<Json> rows;
  for (const lab::TechPackRevision& revision : lab::list_tech_pack_revisions(db, pack_id)) {
    rows.push_back(json::tree_of(revision, lab::serialize_tech_pack_revision));
  }
  return rows;
}

ExportMoment take_export_moment(CoreState& core, std::string_view sealed_hash) {
  // Outside the try below: an unreadable clock stops the export, while a missing machine id does
  // not.
  const std::string time = export_time(core.db);
  std::string machine_id;
  try {
    machine_id = people::get_or_create_machine_id(core);
  } catch (const CoreError&) {
    // An export does not depend on the machine id; its fingerprint goes without it.
  }
  ExportMoment moment;
  // The first 12 digits of the SHA-256 of "machine|hash|time". Exporting one version twice within
  // the same second gives the same fingerprint, and the store then tells the files apart by
  // number, as in "-2".
  moment.fingerprint = export_fingerprint(machine_id, sealed_hash, time);
  moment.display_date = format_display_date(time);
  moment.pdf_date = to_pdf_date(time);
  return moment;
}

void require_frozen_for_export(const lab::TechPackVersion& version) {
  // An unset issued_at is what marks the working draft.
  if (!version.issued_at) {
    throw CoreError::validation(version.version_label +
                                " is still the working draft \u2014 only a frozen version can be "
                                "exported. Freeze it first, then export the sealed copy.");
  }
}

void require_export_ready(const Json& snapshot, bool snapshot_intact, const fs::path& workspace_dir,
                          std::string_view version_label) {
  lab::ValidationReport report = check_export_readiness(snapshot, snapshot_intact, workspace_dir);
  if (!report.ready) {
    // Gives the number of blockers but quotes only the first. This relies on the check listing at
    // least one blocker whenever it is not ready.
    throw CoreError::validation(text::uint_to_text(report.blockers.size()) + " blocker(s) stop " +
                                std::string(version_label) +
                                " from exporting \u2014 first: " + report.blockers.front().message);
  }
}

// The text is returned exactly as stored, because the seal is tested over those bytes; parsing and
// writing it again could change them.
std::optional<VersionSnapshotText> load_version_snapshot(db::Connection& db, int64_t version_id) {
  auto st = db.cached("SELECT snapshot_json, snapshot_hash FROM tech_pack_versions WHERE id = ?1");
  st.bind(1, version_id);
  if (!st.step()) return std::nullopt;
  return VersionSnapshotText{st.get_text(0), st.get_text(1)};
}

pdf::PdfImageTable load_snapshot_images(const Json& snapshot, const fs::path& workspace_dir) {
  pdf::PdfImageTable images;
  if (!snapshot.is_object()) return images;
  auto assets = snapshot.find("assets");
  if (assets == snapshot.end() || !assets->is_array()) return images;
  // An entry that is malformed, lies outside the workspace, cannot be read or does not decode is
  // skipped, and its id is then absent from the table. No single image fails the export here.
  for (const Json& entry : *assets) {
    if (!entry.is_object()) continue;
    auto id = entry.find("asset_id");
    auto path = entry.find("path");
    if (id == entry.end() || path == entry.end() || !path->is_string()) continue;
    std::optional<int64_t> asset_id = json::as_i64(*id);
    const std::string stored = path->get<std::string>();
    if (!asset_id || stored.empty()) continue;
    std::optional<fs::path> file = workspace_file_of(workspace_dir, stored);
    if (!file) continue;
    std::optional<std::string> bytes = read_whole_file(*file);
    if (!bytes) continue;
    if (std::optional<pdf::PdfImage> image = pdf::try_load_pdf_image(*bytes)) {
      images[*asset_id] = std::move(*image);
    }
  }
  return images;
}

RenderedTechPackPdf export_tech_pack_version_pdf(db::Connection& db, int64_t pack_id,
                                                 int64_t version_id, const fs::path& workspace_dir,
                                                 const ExportMoment& moment, ExportMode mode) {
  std::optional<lab::TechPack> pack = lab::load_tech_pack(db, pack_id);
  if (!pack) throw CoreError::not_found("tech pack", pack_id);
  std::optional<lab::TechPackVersion> version = lab::load_tech_pack_version(db, version_id);
  // A version of another pack gets the same answer as one that does not exist.
  if (!version || version->tech_pack_id != pack_id) {
    throw CoreError::not_found("tech pack version", version_id);
  }
  require_frozen_for_export(*version);
  std::optional<VersionSnapshotText> stored = load_version_snapshot(db, version_id);
  if (!stored) throw CoreError::not_found("tech pack version", version_id);
  // A broken seal is not refused here; the result goes to the readiness check, which reports on it
  // with the rest.
  const bool intact = sha256_hex(stored->text) == stored->hash;
  // Text that is not JSON throws here, before the readiness check can list any blockers.
  Json snapshot = json::parse_strict(stored->text);

  require_export_ready(snapshot, intact, workspace_dir, version->version_label);

  lab::TechPackRenderInput input;
  input.images = load_snapshot_images(snapshot, workspace_dir);
  // Read before the store adds its own "exported" row, so the document's log does not contain the
  // export being made.
  input.revisions = revision_rows(db, pack_id);
  input.export_date = moment.display_date;
  input.creation_date = moment.pdf_date;
  input.fingerprint = moment.fingerprint;
  input.snapshot_hash = stored->hash;
  input.change_summary = version->change_summary;
  // Moved only now, since the readiness check and the image loading above still read the snapshot.
  input.snapshot = std::move(snapshot);
  input.mark = mode == ExportMode::Commercial ? lab::PageMark::None : lab::PageMark::Watermark;
  return RenderedTechPackPdf{std::move(*pack), std::move(*version),
                             lab::render_tech_pack_pdf(input), stored->hash};
}

ExportOptions read_export_options(const std::optional<Json>& body) {
  if (!body) return ExportOptions{};
  if (!body->is_object()) throw validation_refusal(std::string(kVersionRequired));
  // Only the JSON value true counts: the text "true" or the number 1 still gives a watermarked
  // copy.
  auto commercial_member = body->find("commercial");
  const bool commercial = commercial_member != body->end() && commercial_member->is_boolean() &&
                          commercial_member->get<bool>();
  return ExportOptions{commercial ? ExportMode::Commercial : ExportMode::Watermarked,
                       actor_id_of(body)};
}

ApiReply export_tech_pack_pdf(CoreState& core, int64_t pack_id, int64_t version_id,
                              const ExportOptions& options) {
  auto& db = core.db;
  const fs::path workspace_dir = require_workspace_dir(core);
  // Loaded here just for the hash in the fingerprint. A missing version goes on with an empty hash
  // and is refused in the drawing step below.
  std::optional<lab::TechPackVersion> named = lab::load_tech_pack_version(db, version_id);
  const ExportMoment moment = take_export_moment(core, named ? named->snapshot_hash : "");

  RenderedTechPackPdf rendered =
      export_tech_pack_version_pdf(db, pack_id, version_id, workspace_dir, moment, options.mode);
  // Opened after drawing, so a refused export never reaches the folder.
  const OpenSubfolder exports(workspace_dir, "exports");
  StoredPdf stored = store_tech_pack_pdf(db, rendered, options.mode, exports, moment.fingerprint,
                                         options.actor_id);
  json::StreamWriter out;
  write_export_reply(out, pack_id, stored, rendered, options.mode, moment.fingerprint);
  ApiReply reply = ok_text_reply(out.take());
  // The pack download commits its frozen copy on any status from 200 to 299, so this value also
  // decides whether that copy is kept.
  reply.status = 201;
  return reply;
}

ApiReply handle_post_tech_packs_exports_pdf(CoreState& core, std::string_view id_segment,
                                            std::optional<Json> body) {
  const int64_t pack_id = parse_path_id(id_segment);
  people::check_tech_pack_edit(core.db, body);
  // Also guarantees that a body, if present, is an object before version_id is looked up in it.
  const ExportOptions options = read_export_options(body);
  std::optional<int64_t> version_id;
  if (body) {
    if (auto member = body->find("version_id"); member != body->end()) {
      version_id = json::as_i64(*member);
    }
  }
  // A missing body passes the options with defaults and is refused here, as is a version_id that
  // is absent or not an integer.
  if (!version_id) throw validation_refusal(std::string(kVersionRequired));
  return export_tech_pack_pdf(core, pack_id, *version_id, options);
}

}  // namespace loomaris::exports
