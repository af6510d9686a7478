#include "exports/pdf_store.hpp"

#include <unistd.h>

#include "base/digest.hpp"
#include "base/part_file.hpp"
#include "base/workspace_folder.hpp"
#include "lab/revisions.hpp"
#include "rfq/events.hpp"
#include "seasons/styles.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::exports {

namespace {

std::string_view mode_word(ExportMode mode) {
  return mode == ExportMode::Commercial ? "commercial" : "watermarked";
}

// The name with "-{n}" before its ".pdf".
std::string numbered_name(const std::string& name, int n) {
  if (n < 2) return name;
  return name.substr(0, name.size() - 4) + "-" + text::int_to_text(n) + ".pdf";
}

// Removes the placed file when the rows could not be written.
class FileGuard {
 public:
  FileGuard(const OpenSubfolder& folder, std::string name)
      : folder_(folder), name_(std::move(name)) {}
  FileGuard(const FileGuard&) = delete;
  FileGuard& operator=(const FileGuard&) = delete;
  ~FileGuard() {
    if (armed_) ::unlinkat(folder_.fd(), name_.c_str(), 0);
  }
  void keep() { armed_ = false; }

 private:
  const OpenSubfolder& folder_;
  std::string name_;
  bool armed_ = true;
};

// The file part a style is named by: its code, or "style-{id}" without the row.
std::string style_file_part(db::Connection& db, int64_t style_id) {
  std::optional<seasons::Style> style = seasons::get_style(db, style_id);
  return style ? style->code : "style-" + text::int_to_text(style_id);
}

// Whether an asset row names the file `name` of the folder: by its name, its
// stored path, or an absolute path an older row holds.
bool is_registered(db::Connection& db, const OpenSubfolder& folder, const std::string& name) {
  return db.query_int64(
             "SELECT EXISTS (SELECT 1 FROM assets WHERE original_name = ?1 OR path = ?2 OR "
             "substr(path, -length(?3)) = ?3)",
             name, stored_workspace_path(folder.name(), name), "/" + name) != 0;
}

// Whether `file` is a file an export named `name` writes: the same name up to
// its fingerprint, then eight hexadecimal digits, "-{n}" or not, and ".pdf".
bool is_same_export_file(std::string_view file, std::string_view name) {
  constexpr size_t kTail = 8 + 4;  // the fingerprint's digits and ".pdf"
  if (name.size() < kTail || file.size() < name.size()) return false;
  const std::string_view head = name.substr(0, name.size() - kTail);
  if (file.substr(0, head.size()) != head || !file.ends_with(".pdf")) return false;
  std::string_view rest = file.substr(head.size(), file.size() - head.size() - 4);
  for (size_t i = 0; i < 8; ++i) {
    const char c = rest[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  rest.remove_prefix(8);
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest.front() != '-') return false;
  return rest.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
}

// What earlier exports of this name left when their program was killed part
// way: their part files, which no writer holds any more, and files of this
// name that no asset row names (placed, and the transaction that was to
// record them never committed). Runs inside the export's write transaction,
// so no other program stands between placing its file and committing its row.
void remove_export_leftovers(db::Connection& db, const OpenSubfolder& folder,
                             const std::string& name) {
  // An export's part has no tag (an invoice's carries its order).
  settle_part_files(
      folder, [](std::string_view tag) { return tag.empty(); },
      [](const LeftPart&) { return PartFate::Remove; });
  for (const std::string& file : folder.entry_names()) {
    if (is_same_export_file(file, name) && !is_registered(db, folder, file)) {
      ::unlinkat(folder.fd(), file.c_str(), 0);
    }
  }
}

// Puts the written part into the folder under the first free form of the
// name, never over another file. The stored facts but the asset id.
StoredPdf place_export_file(PartFile& part, const OpenSubfolder& folder, const std::string& name,
                            const std::string& bytes) {
  StoredPdf stored;
  for (int n = 1;; ++n) {
    stored.file_name = numbered_name(name, n);
    if (part.place_new(stored.file_name)) break;
  }
  stored.path = (folder.path() / stored.file_name).string();
  stored.stored_path = stored_workspace_path(folder.name(), stored.file_name);
  stored.sha256 = sha256_hex(bytes);
  stored.bytes = static_cast<int64_t>(bytes.size());
  return stored;
}

// The asset row of a stored export; answers its id.
int64_t insert_export_asset(db::Connection& db, std::string_view kind, std::string_view owner_type,
                            int64_t owner_id, const StoredPdf& stored) {
  db.execute(
      "INSERT INTO assets (kind, owner_type, owner_id, path, original_name, mime, bytes, sha256) "
      "VALUES (?1, ?2, ?3, ?4, ?5, 'application/pdf', ?6, ?7)",
      kind, owner_type, owner_id, stored.stored_path, stored.file_name, stored.bytes,
      stored.sha256);
  return db.last_insert_rowid();
}

Json export_record(const StoredPdf& stored, ExportMode mode, std::string_view fingerprint,
                   std::optional<int64_t> actor_id) {
  const bool commercial = mode == ExportMode::Commercial;
  return {
      {"actor_id", actor_id ? Json(*actor_id) : Json(nullptr)},
      {"asset_id", stored.asset_id},
      {"commercial", commercial},
      {"file_name", stored.file_name},
      {"fingerprint", std::string(fingerprint)},
      {"sha256", stored.sha256},
      {"supersedes_asset_id",
       stored.supersedes_asset_id ? Json(*stored.supersedes_asset_id) : Json(nullptr)},
      {"watermarked", !commercial},
  };
}

}  // namespace

std::string export_fingerprint(std::string_view machine_id, std::string_view snapshot_hash,
                               std::string_view export_time) {
  std::string joined =
      std::string(machine_id) + "|" + std::string(snapshot_hash) + "|" + std::string(export_time);
  return sha256_hex(joined).substr(0, 12);
}

std::string file_name_part(std::string_view text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = text::next_code_point(text, pos);
    bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_';
    out.push_back(kept ? static_cast<char>(c) : '-');
  }
  size_t first = out.find_first_not_of('-');
  if (first == std::string::npos) return "pack";
  size_t last = out.find_last_not_of('-');
  return out.substr(first, last - first + 1);
}

std::string export_file_name(std::string_view style_part, std::string_view second_part,
                             ExportMode mode, std::string_view fingerprint) {
  // A long style code (or a packet number made from one) is cut, never the
  // mode word or the fingerprint that tell exports apart.
  return file_stem_within_limit(
             file_name_part(style_part) + "-" + file_name_part(second_part),
             "-" + std::string(mode_word(mode)) + "-" + file_name_part(fingerprint.substr(0, 8))) +
         ".pdf";
}

StoredPdf store_tech_pack_pdf(db::Connection& db, const RenderedTechPackPdf& rendered,
                              ExportMode mode, const OpenSubfolder& exports,
                              std::string_view fingerprint, std::optional<int64_t> actor_id) {
  const lab::TechPackVersion& version = rendered.version;
  const std::string name = export_file_name(style_file_part(db, rendered.pack.style_id),
                                            version.version_label, mode, fingerprint);
  PartFile part(exports, name);
  part.write(rendered.pdf);
  // The file is placed and its rows written under the write lock, so that a
  // file without its row is only ever left by a program that died meanwhile.
  db::Transaction tx(db);
  remove_export_leftovers(db, exports, name);
  StoredPdf stored = place_export_file(part, exports, name, rendered.pdf);
  FileGuard guard(exports, stored.file_name);
  stored.supersedes_asset_id = version.pdf_asset_id;
  stored.asset_id = insert_export_asset(db, "pack_pdf", "tech_pack_version", version.id, stored);
  db.execute("UPDATE tech_pack_versions SET pdf_asset_id = ?1 WHERE id = ?2", stored.asset_id,
             version.id);
  const bool commercial = mode == ExportMode::Commercial;
  const Json record = export_record(stored, mode, fingerprint, actor_id);
  lab::insert_tech_pack_revision(
      db, rendered.pack.id, version.version_label, lab::RevisionEvent::Exported,
      commercial ? "PDF exported \u2014 commercial (clean)" : "PDF exported \u2014 watermarked",
      version.id, record);
  tx.commit();
  guard.keep();
  return stored;
}

}  // namespace loomaris::exports

namespace loomaris::exports {

StoredPdf store_rfq_packet_pdf(db::Connection& db, const rfq::RfqPacket& packet,
                               const std::string& pdf, const OpenSubfolder& exports,
                               std::string_view fingerprint, std::optional<int64_t> actor_id) {
  const std::string name = export_file_name(style_file_part(db, packet.style_id), packet.packet_no,
                                            ExportMode::Commercial, fingerprint);
  PartFile part(exports, name);
  part.write(pdf);
  db::Transaction tx(db);
  remove_export_leftovers(db, exports, name);
  StoredPdf stored = place_export_file(part, exports, name, pdf);
  FileGuard guard(exports, stored.file_name);
  stored.supersedes_asset_id = packet.pdf_asset_id;
  stored.asset_id = insert_export_asset(db, "rfq_pdf", "rfq_packet", packet.id, stored);
  rfq::record_packet_pdf_export(
      db, packet.id, stored.asset_id,
      export_record(stored, ExportMode::Commercial, fingerprint, actor_id), actor_id);
  tx.commit();
  guard.keep();
  return stored;
}

}  // namespace loomaris::exports
