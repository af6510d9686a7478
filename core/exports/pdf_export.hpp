// The technical-pack PDF export: one frozen version of a pack drawn from its
// sealed snapshot and stored as an exported file. The route checks the
// request and fixes the export's time and fingerprint; the pipeline refuses
// the working draft, tests the seal and the readiness of the document,
// loads the images it links and has the document drawn; the store writes
// the file and its rows. Nothing is written before the document is drawn.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "exports/pdf_store.hpp"
#include "frame/core_state.hpp"
#include "lab/pack_records.hpp"
#include "pdf/image.hpp"

namespace loomaris::exports {

struct VersionSnapshotText {
  std::string text;
  std::string hash;
};

// The stored snapshot text and seal of the version; none without the row; a
// NULL in either column is the database error.
std::optional<VersionSnapshotText> load_version_snapshot(db::Connection& db, int64_t version_id);

// The images of the document's "assets" whose file lies inside the workspace
// and loads, by asset id; a later entry of the same id replaces the earlier.
pdf::PdfImageTable load_snapshot_images(const Json& snapshot,
                                        const std::filesystem::path& workspace_dir);

struct ExportMoment {
  std::string fingerprint;   // 12 hexadecimal characters
  std::string display_date;  // "7 Mar 2026"
  std::string pdf_date;      // "D:20260307093000Z"
};

// The database clock's time now, to the second, and the export fingerprint
// over the installation's machine id (empty when it cannot be had) and the
// sealed hash of what is exported. A new machine id stays stored.
ExportMoment take_export_moment(CoreState& core, std::string_view sealed_hash);

// "{label} is still the working draft — ..." (validation) for a version
// that is not frozen.
void require_frozen_for_export(const lab::TechPackVersion& version);

// "{n} blocker(s) stop {label} from exporting — first: {message}"
// (validation) unless the readiness check passes.
void require_export_ready(const Json& snapshot, bool snapshot_intact,
                          const std::filesystem::path& workspace_dir,
                          std::string_view version_label);

// The pack's revision log as JSON rows, oldest first. Not found for "tech pack".
std::vector<Json> revision_rows(db::Connection& db, int64_t pack_id);

// Reads only. Not found for "tech pack" or "tech pack version" (also for a
// version of another pack); "{label} is still the working draft — ..." and
// "{n} blocker(s) stop {label} from exporting — first: {message}"
// (validation); the Json error of a stored text that is not JSON; the
// renderer's "snapshot does not parse: {}".
RenderedTechPackPdf export_tech_pack_version_pdf(db::Connection& db, int64_t pack_id,
                                                 int64_t version_id,
                                                 const std::filesystem::path& workspace_dir,
                                                 const ExportMoment& moment, ExportMode mode);

// What an export request asks besides its version: the mode ("commercial":
// true for the clean copy; anything else watermarked) and the acting user.
// No body asks for the defaults; a body that is no object is refused with
// "version_id is required — export a frozen version of the pack".
struct ExportOptions {
  ExportMode mode = ExportMode::Watermarked;
  std::optional<int64_t> actor_id;
};
ExportOptions read_export_options(const std::optional<Json>& body);

// Draws, stores and answers the export of one version of the pack: 201 with
// the export. Everything export_tech_pack_version_pdf refuses; an internal
// failure without a workspace folder; io and database errors. Opens no
// transaction of its own beyond the store's.
ApiReply export_tech_pack_pdf(CoreState& core, int64_t pack_id, int64_t version_id,
                              const ExportOptions& options);

// POST /tech-packs/{id}/exports/pdf — edit guard — 400 invalid id, "version_id is required —
// export a frozen version of the pack", working draft, blockers, unreadable snapshot; 404 tech
// pack, tech pack version; 500 no workspace folder, io and database errors.
ApiReply handle_post_tech_packs_exports_pdf(CoreState& core, std::string_view id_segment,
                                            std::optional<Json> body);

}  // namespace loomaris::exports
