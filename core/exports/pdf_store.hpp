// The stored PDFs: the export fingerprint, the file names of exported files,
// and the stores that write one export into the workspace's exports folder
// with its asset row and its owner's pointer to it: a technical pack with the
// "exported" revision, a quotation packet with its status rolled up and its
// "pdf_exported" event, each recording the export's summary.
//
// The file and its rows stand or fall together: the file is written under a
// part name, then placed and its rows written in one write transaction, and
// a failure removes the file again. A program killed part way leaves a part
// file, or a placed file no row names; the next export of the same name
// removes both. A file never replaces another: a name already taken in the
// folder gets a suffix.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/workspace_folder.hpp"
#include "db/sqlite.hpp"
#include "lab/pack_records.hpp"
#include "rfq/records.hpp"

namespace loomaris::exports {

// What the export pipeline hands the store: the pack and the version as they
// were read before the export, the drawn file and the version's seal.
struct RenderedTechPackPdf {
  lab::TechPack pack;
  lab::TechPackVersion version;
  std::string pdf;
  std::string snapshot_hash;
};

struct StoredPdf {
  std::optional<int64_t> supersedes_asset_id;
  std::string file_name;
  std::string path;         // as written, for the reply
  std::string stored_path;  // what the asset row keeps: relative to the workspace
  std::string sha256;
  int64_t asset_id = 0;
  int64_t bytes = 0;
};

enum class ExportMode { Commercial, Watermarked };

// The first 12 hexadecimal digits of the SHA-256 of
// "{machine id}|{snapshot hash}|{export time YYYY-MM-DDTHH:MM:SSZ}".
std::string export_fingerprint(std::string_view machine_id, std::string_view snapshot_hash,
                               std::string_view export_time);

// One part of a file name: ASCII letters, digits, "-", "." and "_" kept, every
// other character one "-", leading and trailing "-" removed; "pack" when
// nothing is left.
std::string file_name_part(std::string_view text);

// "{style}-{second}-{mode word}-{first 8 of the fingerprint}.pdf", the parts
// cleaned; the mode word is "commercial" or "watermarked". "{style}-{second}"
// is cut so that the name before ".pdf" keeps within kMaxFileStemBytes.
std::string export_file_name(std::string_view style_part, std::string_view second_part,
                             ExportMode mode, std::string_view fingerprint);

// Writes the file beneath the open exports folder under a part name; then in
// one transaction removes what killed exports of this name left, renames the
// part to its name (with "-2", "-3" ... before ".pdf" when the name is taken)
// and writes the 'pack_pdf' asset row owned by the version, the version's
// pdf_asset_id and the "exported" revision whose summary records the export.
// Io errors for the folder and the file; the database error of a failed
// write, after which neither the file nor any row remains.
StoredPdf store_tech_pack_pdf(db::Connection& db, const RenderedTechPackPdf& rendered,
                              ExportMode mode, const OpenSubfolder& exports,
                              std::string_view fingerprint, std::optional<int64_t> actor_id);

// The packet's commercial copy, "{style}-{packet no}-commercial-{fp}.pdf":
// the file, then in one transaction the 'rfq_pdf' asset row owned by the
// packet, its pdf_asset_id (the previous one is named as superseded), the
// status roll-up and the event. Errors as store_tech_pack_pdf, and not found
// for "RFQ packet" from the roll-up.
StoredPdf store_rfq_packet_pdf(db::Connection& db, const rfq::RfqPacket& packet,
                               const std::string& pdf, const OpenSubfolder& exports,
                               std::string_view fingerprint, std::optional<int64_t> actor_id);

}  // namespace loomaris::exports
