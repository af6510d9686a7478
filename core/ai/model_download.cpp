/*
 * Downloads the files of a model pack one after another, continuing a partial file from its length
 * on disk, and gives a file its final name only once its size and SHA-256 match the library's
 * list. run_model_download wraps download_all, which first records matching files already on disk
 * and then hands the unrecorded ones to fetch_file. Failures travel up as an optional error, none
 * meaning success, and the first one from a fetch ends the run. Progress is reported through the
 * library, and the verified record on disk lets a later run pass over finished files.
 */
#include "ai/model_download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "base/sha256_stream.hpp"
#include "base/workspace_folder.hpp"
#include "json/canonical_writer.hpp"
#include "text/number_text.hpp"

namespace loomaris::ai {

namespace fs = std::filesystem;

namespace {

using Failure = std::optional<ModelDownloadError>;

// Must be called straight after the failing system call, as a later call may overwrite errno.
std::error_code last_error() {
  return {errno, std::generic_category()};
}

std::string num(uint64_t value) {
  return text::uint_to_text(value);
}

// An open file descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  // An error of this close is lost, so code that writes calls close() itself and checks the
  // answer.
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same number twice, and by the second time it may belong to another open
  // file.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now; the error of the close.
  std::error_code close() {
    int fd = fd_;
    // Cleared before the close, so the destructor does not close the number again, even when the
    // close fails.
    fd_ = -1;
    return ::close(fd) == 0 ? std::error_code() : last_error();
  }

 private:
  int fd_;
};

// Writes every byte; an interrupted write is repeated, one that takes no byte fails.
std::error_code write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    // A write may take fewer bytes than asked: 600 of 1000 leaves 400 for the next round, starting
    // where this one ended.
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    // Without this a write that takes nothing would repeat for ever.
    if (n == 0) return std::make_error_code(std::errc::io_error);
    data += n;
    size -= static_cast<size_t>(n);
  }
  return {};
}

// Appends to the whole name and does not replace the extension: `a.bin` becomes `a.bin.part`.
fs::path with_suffix(fs::path path, const char* suffix) {
  path += suffix;
  return path;
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// An Api error keeps the service's own code and message; the other kinds get a code of this
// program. Unreachable leaves the switch for the last return, so a kind outside the three cases
// would be answered there too.
ModelDownloadError from_service_error(const service::ServiceError& error) {
  switch (error.kind) {
    case service::ServiceError::Kind::Api:
      return {error.code, error.message};
    case service::ServiceError::Kind::Unreachable:
      break;
    case service::ServiceError::Kind::Protocol:
      return {"licence_service_protocol", error.message};
  }
  return {"licence_service_unreachable", "couldn't reach the licence service: " + error.message};
}

// Records the installed files whose size and digest already match. Any
// failure here passes over the file; the fetch handles it.
void accept_files_on_disk(const ModelLibrary& library, const fs::path& models,
                          PackVerifiedRecord& record) {
  for (const ModelFile& file : library.files()) {
    if (pack_file_recorded(models, record, file)) continue;
    const fs::path installed = models / file.path;
    // Compared before hashing, which reads the whole file. When no size could be read, the empty
    // optional equals no number and the file is passed over.
    if (file_size_on_disk(installed) != file.bytes) continue;
    std::error_code ec;
    std::string digest = sha256_file(installed, ec);
    if (!ec && digest == file.sha256) record_pack_verified(library, models, record, file);
  }
}

// Requests the file until its partial file holds the manifest's size, or a
// failure. The partial file stays for the next start unless its bytes are
// known to be wrong.
Failure fetch_into_part(ModelLibrary& library, const ModelFile& file, const fs::path& part,
                        const std::string& credential, std::vector<char>& buffer) {
  const std::string url = library.service_base_url() + "/api/licence/model-file/" + file.path;
  std::shared_ptr<ModelDownloadTransport> transport = library.download_transport();
  int restarts = 0;
  // Only a 416 answer brings the loop round again. After the body of a 200 or 206 the function
  // returns none even if the file is still short; fetch_file's size check reports that.
  for (;;) {
    uint64_t have = file_size_on_disk(part).value_or(0);
    // A partial file longer than the listed size cannot be the start of the file, so it is fetched
    // from zero.
    if (have > file.bytes) {
      remove_quietly(part);
      have = 0;
    }
    // A run that ended after the last byte but before the install leaves a full partial file; it
    // goes to the digest check without another request.
    if (have == file.bytes) return std::nullopt;
    library.set_download_current_file(file.path, have);
    // With 400 of 1000 bytes on disk the request continues from 400; with nothing on disk no
    // offset is given and the whole file is asked for.
    auto fetched = transport->fetch_model_file(
        url, credential, have > 0 ? std::optional<uint64_t>(have) : std::nullopt);
    if (auto* error = std::get_if<service::ServiceError>(&fetched)) {
      return from_service_error(*error);
    }
    ModelFileResponse response = std::move(std::get<ModelFileResponse>(fetched));
    bool append = false;
    // 416 means the requested range does not exist at the service, although `have` is below the
    // listed size here. The partial file is dropped and the file asked for whole, at most
    // kMaxRangeRestarts times, so repeated 416 answers cannot keep the loop going.
    if (response.status == 416) {
      if (restarts >= kMaxRangeRestarts) {
        return ModelDownloadError{
            "model_download_incomplete",
            "the licence service reports " + file.path + " is " + num(response.total.value_or(0)) +
                " bytes, the local partial is " + num(have) + " and cannot be reconciled"};
      }
      remove_quietly(part);
      ++restarts;
      continue;
    } else if (response.status == 200) {
      // 200 carries the whole file even if a range was asked for, so counting restarts at zero and
      // the old partial bytes are truncated below.
      have = 0;
    } else if (response.status == 206) {
      append = have > 0;
    } else {
      return ModelDownloadError{
          "licence_service_protocol",
          "the licence service answered " + num(response.status) + " for " + file.path};
    }

    // Appending a whole body would leave the old start in front of it, and truncating for a
    // partial body would lose that start; `append` is therefore set only for a 206 that continues
    // existing bytes.
    Fd out(
        ::open(part.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644));
    if (!out.ok()) return model_file_io_error("could not open", part, last_error());
    for (;;) {
      BodyRead piece = response.body->read(buffer);
      if (piece.error) {
        // What was written so far stays in the partial file. After a drop at 700 of 1000 bytes,
        // the next run finds 700 on disk and continues there.
        return ModelDownloadError{"model_download_interrupted",
                                  "the connection dropped while downloading " + file.path + " at " +
                                      num(have) + " of " + num(file.bytes) + " bytes (" +
                                      *piece.error + ") — Resume continues from there"};
      }
      if (piece.bytes == 0) break;
      if (std::error_code ec = write_all(out.get(), buffer.data(), piece.bytes)) {
        return model_file_io_error("could not write", part, ec);
      }
      have += piece.bytes;
      library.set_download_current_file(file.path, have);
      // More than the file's size: a faulty service could fill the disk, so
      // the rest is not read; the size check below fails the file.
      if (have > file.bytes) break;
    }
    // Some file systems report a failed write only at close, so the body does not count as stored
    // before this succeeds.
    if (std::error_code ec = out.close()) return model_file_io_error("could not write", part, ec);
    return std::nullopt;
  }
}

// Fetches one file, checks it and installs it under its name.
Failure fetch_file(ModelLibrary& library, const fs::path& models, PackVerifiedRecord& record,
                   const ModelFile& file, const std::string& credential,
                   std::vector<char>& buffer) {
  const fs::path target = models / file.path;
  // The partial file lies beside its target, so the rename below stays within one folder and needs
  // no copying.
  const fs::path part = with_suffix(target, ".part");
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return model_file_io_error("could not create", target.parent_path(), ec);

  if (Failure failure = fetch_into_part(library, file, part, credential, buffer)) return failure;

  const uint64_t size = file_size_on_disk(part).value_or(0);
  // Tested before the digest because the two failures are treated differently: a short file is
  // kept to be continued, one of full length with wrong bytes is deleted.
  if (size != file.bytes) {
    return ModelDownloadError{"model_download_incomplete",
                              "the download of " + file.path + " ended at " + num(size) + " of " +
                                  num(file.bytes) + " bytes — Resume continues it"};
  }
  std::string digest = sha256_file(part, ec);
  if (ec) return model_file_io_error("could not read", part, ec);
  if (digest != file.sha256) {
    // If it stayed, the next run would find the full size on disk, send no request and fail on the
    // same bytes again.
    remove_quietly(part);
    return ModelDownloadError{"model_hash_mismatch",
                              file.path +
                                  " failed its integrity check (SHA-256 mismatch) and was "
                                  "discarded — Resume will fetch it again"};
  }
  fs::rename(part, target, ec);
  if (ec) return model_file_io_error("could not install", target, ec);
  // Recorded only after the install. If the program stops between the two, the next run's
  // accept_files_on_disk finds the file under its final name, hashes it and records it then.
  if (std::error_code recorded = record_pack_verified(library, models, record, file)) {
    return pack_state_error(recorded);
  }
  return std::nullopt;
}

Failure download_all(ModelLibrary& library, const std::string& credential) {
  const std::optional<fs::path> data_dir = library.workspace_data_dir();
  if (!data_dir) {
    return ModelDownloadError{"internal", "the model library is not configured in this build"};
  }
  const fs::path models = *data_dir / "models";
  std::error_code ec;
  fs::create_directories(models, ec);
  if (ec) {
    // A file or a link in the folder's place is the user's to move: said as such.
    if (std::optional<SubfolderProblem> problem = prepare_workspace_subfolder(*data_dir, "models");
        problem && problem->kind == CoreErrorKind::Validation) {
      return ModelDownloadError{"validation",
                                "could not create the models directory: " + problem->why};
    }
    return ModelDownloadError{"internal", "could not create the models directory: " + ec.message()};
  }

  PackVerifiedRecord record = read_pack_verified(models, library);
  // Runs before the loop so that files already in place are recorded and not fetched again.
  accept_files_on_disk(library, models, record);
  std::vector<char> buffer(kModelIoBufferBytes);
  for (const ModelFile& file : library.files()) {
    if (pack_file_recorded(models, record, file)) continue;
    // Files finished before the failure stay installed and recorded, so the next run takes up at
    // the first one missing.
    if (Failure failure = fetch_file(library, models, record, file, credential, buffer)) {
      return failure;
    }
  }
  return std::nullopt;
}

}  // namespace

void run_model_download(ModelLibrary& library, const std::string& credential) {
  Failure failure;
  // The thread has no one to hand an exception to: any that comes ends the
  // run as a failure instead of the program.
  try {
    failure = download_all(library, credential);
  } catch (const std::exception& e) {
    failure = ModelDownloadError{"internal", e.what()};
  } catch (...) {
    failure = ModelDownloadError{"internal", "the download stopped on an unexpected failure"};
  }
  // Reached after a normal return and after a caught exception alike, with none standing for
  // success.
  library.end_download(std::move(failure));
}

// The answer is empty on failure, so callers must test `error` before they compare the digest. The
// file is read in pieces, which keeps memory use the same however large it is.
std::string sha256_file(const fs::path& path, std::error_code& error) {
  // Callers pass in an error code they have used before; an old value must not look like a failure
  // of this read.
  error.clear();
  Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.ok()) {
    error = last_error();
    return {};
  }
  Sha256Stream digest;
  std::vector<char> buffer(kModelIoBufferBytes);
  for (;;) {
    ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = last_error();
      return {};
    }
    if (n == 0) break;
    digest.update(std::string_view(buffer.data(), static_cast<size_t>(n)));
  }
  return digest.hex();
}

std::error_code record_pack_verified(const ModelLibrary& library, const fs::path& models_folder,
                                     PackVerifiedRecord& record, const ModelFile& file) {
  // The record is rewritten in full on each call, so the entries of earlier files must already be
  // in `record` or they would vanish from the file.
  record[file.path] = VerifiedEntry{file.bytes, file.sha256};
  Json files = Json::object();
  for (const auto& [path, entry] : record) {
    files[path] = Json{{"blob_sha256", entry.sha256}, {"bytes", entry.bytes}};
  }
  const std::string text =
      json::to_pretty(Json{{"files", std::move(files)}, {"pack_version", library.pack_version()}}) +
      "\n";
  const fs::path final_path = models_folder / kPackVerifiedFileName;
  // Written under a temporary name and then renamed, so a reader finds either the old record or
  // the new one, not half of one. A temporary file left by a failed write is truncated by the next
  // call.
  const fs::path temp = with_suffix(final_path, ".tmp");
  Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!out.ok()) return last_error();
  if (std::error_code ec = write_all(out.get(), text.data(), text.size())) return ec;
  // Closed and checked before the rename, so a late write error leaves the earlier record in
  // place.
  if (std::error_code ec = out.close()) return ec;
  std::error_code ec;
  fs::rename(temp, final_path, ec);
  return ec;
}

ModelDownloadError model_file_io_error(std::string_view what, const fs::path& path,
                                       const std::error_code& error) {
  return {"internal", std::string(what) + " " + path.string() + ": " + error.message()};
}

ModelDownloadError pack_state_error(const std::error_code& error) {
  return {"internal", "could not record the pack state: " + error.message()};
}

}  // namespace loomaris::ai
