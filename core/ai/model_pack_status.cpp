/*
 * Works out how much of the model pack is on disk and reports it as JSON. `model_pack_status`
 * copies the download state, reads the verification record from the models folder and gives each
 * manifest file a state from that record and the sizes on disk. No file is hashed here; the
 * digests compared are the recorded one and the manifest's. Nothing is kept between calls, so each
 * call reads the disk anew.
 */
#include "ai/model_pack_status.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "json/strict_reader.hpp"

namespace loomaris::ai {

namespace fs = std::filesystem;

namespace {

fs::path models_path(const fs::path& models_folder, const std::string& rel) {
  return models_folder / rel;
}

const char* phase_text(DownloadPhase phase) {
  switch (phase) {
    case DownloadPhase::Running:
      return "running";
    case DownloadPhase::Failed:
      return "failed";
    // A completed run shows as "idle" here; "complete" is reported only by `model_pack_status`,
    // when the files themselves prove verified.
    case DownloadPhase::Idle:
    case DownloadPhase::Complete:
      break;
  }
  return "idle";
}

}  // namespace

std::optional<uint64_t> file_size_on_disk(const fs::path& path) {
  std::error_code ec;
  // The error code forms do not throw, so a missing or unreadable file, or a folder, simply has no
  // size. An empty file has the size 0.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  uintmax_t size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return static_cast<uint64_t>(size);
}

// An unreadable, malformed or differently versioned record comes back empty, so its files count as
// not verified and the request still gets an answer.
PackVerifiedRecord read_pack_verified(const fs::path& models_folder, const ModelLibrary& library) {
  PackVerifiedRecord record;
  std::ifstream in(models_folder / kPackVerifiedFileName, std::ios::binary);
  if (!in) return record;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return record;
  std::optional<Json> doc = json::try_parse_strict(text);
  if (!doc || !doc->is_object()) return record;
  auto version = doc->find("pack_version");
  if (version == doc->end() || !version->is_string() || *version != library.pack_version())
    return record;
  auto files = doc->find("files");
  if (files == doc->end() || !files->is_object()) return record;
  for (auto it = files->begin(); it != files->end(); ++it) {
    const Json& v = it.value();
    // A malformed entry is left out by itself; the others still count.
    if (!v.is_object() || !v.contains("bytes") || !v.contains("blob_sha256")) continue;
    if (!v["bytes"].is_number_unsigned() || !v["blob_sha256"].is_string()) continue;
    record[it.key()] =
        VerifiedEntry{v["bytes"].get<uint64_t>(), v["blob_sha256"].get<std::string>()};
  }
  return record;
}

// Record, manifest and disk must agree. A file recorded with 1,000 bytes and the right digest
// fails once it measures 990 on disk, or once the manifest names another digest.
bool pack_file_recorded(const fs::path& models_folder, const PackVerifiedRecord& record,
                        const ModelFile& file) {
  auto it = record.find(file.path);
  if (it == record.end() || it->second.bytes != file.bytes || it->second.sha256 != file.sha256)
    return false;
  std::optional<uint64_t> size = file_size_on_disk(models_path(models_folder, file.path));
  return size && *size == it->second.bytes;
}

Json model_pack_status(const ModelLibrary& library) {
  const ModelDownloadState download = library.download_state();
  const std::vector<ModelFile>& files = library.files();
  uint64_t total = 0;
  for (const ModelFile& f : files) total += f.bytes;

  uint64_t verified_bytes = 0, partial_bytes = 0;
  // A manifest without files never counts as complete.
  bool all_verified = !files.empty();
  Json items = Json::array();
  const std::optional<fs::path> data_dir = library.workspace_data_dir();
  if (!data_dir) {
    all_verified = false;
    for (const ModelFile& f : files) {
      items.push_back(
          {{"bytes", f.bytes}, {"downloaded", 0}, {"path", f.path}, {"state", "missing"}});
    }
  } else {
    const fs::path models = *data_dir / "models";
    const PackVerifiedRecord record = read_pack_verified(models, library);
    for (const ModelFile& f : files) {
      const fs::path installed = models_path(models, f.path);
      fs::path part = installed;
      part += ".part";
      const uint64_t installed_size = file_size_on_disk(installed).value_or(0);
      const std::optional<uint64_t> part_size = file_size_on_disk(part);
      const char* state = "missing";
      uint64_t downloaded = 0;
      // The order decides when several files exist: a verified file wins over a leftover ".part",
      // and a ".part" with data wins over an installed file that is not verified.
      if (pack_file_recorded(models, record, f)) {
        state = "verified";
        downloaded = f.bytes;
        verified_bytes += f.bytes;
      } else if (part_size && *part_size > 0) {
        state = "partial";
        // Capped so that progress never passes the file's size: a part of 1,200 bytes for a
        // 1,000-byte file counts as 1,000.
        downloaded = std::min(*part_size, f.bytes);
        partial_bytes += downloaded;
      } else if (installed_size > 0) {
        state = "unverified";
        // Shown for this file only; unverified bytes enter neither sum.
        downloaded = std::min(installed_size, f.bytes);
      }
      if (std::string_view(state) != "verified") all_verified = false;
      items.push_back(
          {{"bytes", f.bytes}, {"downloaded", downloaded}, {"path", f.path}, {"state", state}});
    }
  }

  // A full pack shows "complete" even after a failed run, and the error of that run is still given
  // below. While a run is going, the phase stays "running" although every file may be verified
  // already.
  const char* phase = all_verified && download.state != DownloadPhase::Running
                          ? "complete"
                          : phase_text(download.state);
  Json error = nullptr;
  if (download.error)
    error = {{"code", download.error->code}, {"message", download.error->message}};
  Json download_json = {
      {"current_bytes", download.current_bytes},
      {"current_file", download.current_file ? Json(*download.current_file) : Json(nullptr)},
      {"error", error},
      {"started_unix", download.started_unix ? Json(*download.started_unix) : Json(nullptr)},
      {"state", phase},
  };
  // With one verified file of 1,000 bytes and 400 bytes of a second one as large, "verified_bytes"
  // is 1,000, "downloaded_bytes" 1,400 and "total_bytes" 2,000.
  return Json{
      {"complete", all_verified},
      {"configured", library.workspace_data_dir().has_value()},
      {"download", download_json},
      {"downloaded_bytes", verified_bytes + partial_bytes},
      {"files", items},
      {"pack_version", library.pack_version()},
      {"total_bytes", total},
      {"verified_bytes", verified_bytes},
  };
}

}  // namespace loomaris::ai
