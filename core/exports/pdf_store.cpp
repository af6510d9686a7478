#include "exports/pdf_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/digest.hpp"
#include "lab/revisions.hpp"
#include "seasons/styles.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::exports {

namespace fs = std::filesystem;

namespace {

std::string_view mode_word(ExportMode mode) {
  return mode == ExportMode::Commercial ? "commercial" : "watermarked";
}

// The name with "-{n}" before its ".pdf".
std::string numbered_name(const std::string& name, int n) {
  if (n < 2) return name;
  return name.substr(0, name.size() - 4) + "-" + text::int_to_text(n) + ".pdf";
}

// Creates the file under the first free name and writes the bytes; a name
// that exists already is never opened for writing.
fs::path write_new_file(const fs::path& folder, const std::string& name, const std::string& bytes,
                        std::string& chosen) {
  for (int n = 1;; ++n) {
    chosen = numbered_name(name, n);
    fs::path path = folder / chosen;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) throw CoreError::io(path.string() + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        int err = errno;
        ::close(fd);
        std::error_code ignored;
        fs::remove(path, ignored);
        throw CoreError::io(path.string() + ": " + std::strerror(err));
      }
      done += static_cast<size_t>(w);
    }
    if (::close(fd) != 0) {
      int err = errno;
      std::error_code ignored;
      fs::remove(path, ignored);
      throw CoreError::io(path.string() + ": " + std::strerror(err));
    }
    return path;
  }
}

// Removes the written file when the rows could not be written.
class FileGuard {
 public:
  explicit FileGuard(fs::path path) : path_(std::move(path)) {}
  FileGuard(const FileGuard&) = delete;
  FileGuard& operator=(const FileGuard&) = delete;
  ~FileGuard() {
    if (armed_) {
      std::error_code ignored;
      fs::remove(path_, ignored);
    }
  }
  void keep() { armed_ = false; }

 private:
  fs::path path_;
  bool armed_ = true;
};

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
  return file_name_part(style_part) + "-" + file_name_part(second_part) + "-" +
         std::string(mode_word(mode)) + "-" + file_name_part(fingerprint.substr(0, 8)) + ".pdf";
}

StoredPdf store_tech_pack_pdf(db::Connection& db, const RenderedTechPackPdf& rendered,
                              ExportMode mode, const fs::path& exports_folder,
                              std::string_view fingerprint, std::optional<int64_t> actor_id) {
  const lab::TechPackVersion& version = rendered.version;
  std::optional<seasons::Style> style = seasons::get_style(db, rendered.pack.style_id);
  const std::string style_part =
      style ? style->code : "style-" + text::int_to_text(rendered.pack.style_id);
  const std::string name = export_file_name(style_part, version.version_label, mode, fingerprint);

  std::error_code ec;
  fs::create_directories(exports_folder, ec);
  if (ec) throw CoreError::io(exports_folder.string() + ": " + ec.message());
  StoredPdf stored;
  fs::path path = write_new_file(exports_folder, name, rendered.pdf, stored.file_name);
  FileGuard guard(path);
  stored.path = path.string();
  stored.sha256 = sha256_hex(rendered.pdf);
  stored.bytes = static_cast<int64_t>(rendered.pdf.size());
  stored.supersedes_asset_id = version.pdf_asset_id;

  db::Transaction tx(db);
  db.execute(
      "INSERT INTO assets (kind, owner_type, owner_id, path, original_name, mime, bytes, sha256) "
      "VALUES ('pack_pdf', 'tech_pack_version', ?1, ?2, ?3, 'application/pdf', ?4, ?5)",
      version.id, stored.path, stored.file_name, stored.bytes, stored.sha256);
  stored.asset_id = db.last_insert_rowid();
  db.execute("UPDATE tech_pack_versions SET pdf_asset_id = ?1 WHERE id = ?2", stored.asset_id,
             version.id);
  const bool commercial = mode == ExportMode::Commercial;
  Json record = {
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
  lab::insert_tech_pack_revision(
      db, rendered.pack.id, version.version_label, lab::RevisionEvent::Exported,
      commercial ? "PDF exported \u2014 commercial (clean)" : "PDF exported \u2014 watermarked",
      version.id, record);
  tx.commit();
  guard.keep();
  return stored;
}

}  // namespace loomaris::exports
