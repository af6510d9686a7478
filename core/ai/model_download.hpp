// The model download: the body of the thread that fetches the model files
// into the models folder. It first accepts the files already on disk whose
// size and SHA-256 match the manifest, then fetches the others one after the
// other, resumes a partial file (".part") where it stopped, checks each
// finished file's size and digest before it takes its final name, and keeps
// the verification record so that a file once verified is not hashed again.
// It never touches the database nor takes the core lock; it meets the request
// handlers only in the model library's own locks.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "ai/model_library.hpp"
#include "ai/model_pack_status.hpp"

namespace loomaris::ai {

// One read buffer of this size per file, for the download and the digest alike.
inline constexpr size_t kModelIoBufferBytes = 262'144;
// After a 416 answer a file starts again from zero at most this often.
inline constexpr int kMaxRangeRestarts = 2;

// Runs one download to its end and leaves the outcome in the library's
// download state: complete, or failed with the first failure's code and
// message. `credential` follows "Bearer " on every request.
void run_model_download(ModelLibrary& library, const std::string& credential);

// SHA-256 of the whole file, 64 lower-case hex digits; empty with `error` set
// when the file cannot be opened or read.
std::string sha256_file(const std::filesystem::path& path, std::error_code& error);

// Puts the file with its manifest size and digest into `record` (replacing an
// entry of the same path), writes the whole record to the temporary record
// and renames that over ".pack-verified.json". Gives the error of the write or
// the rename; the entry stays in `record` either way.
std::error_code record_pack_verified(const ModelLibrary& library,
                                     const std::filesystem::path& models_folder,
                                     PackVerifiedRecord& record, const ModelFile& file);

// Code "internal", message "{what} {path}: {error}" ("could not open", ...).
ModelDownloadError model_file_io_error(std::string_view what, const std::filesystem::path& path,
                                       const std::error_code& error);
// Code "internal", message "could not record the pack state: {error}".
ModelDownloadError pack_state_error(const std::error_code& error);

}  // namespace loomaris::ai
