// Writing ZIP archives in the narrow form our backups and support bundles use:
// stored or deflated members, sizes in the local headers, no comment, the
// central directory right after the last member, and from 65,535 members on the
// ZIP64 end of central directory record and locator before the end record
// (sizes and offsets stay below 4 GiB, so no member needs ZIP64 fields). A name is stored as its
// bytes: flagged as UTF-8 when it is, and in a member marked as made on Unix
// when it is not (a file name that cannot be read as text).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/archive_entry.hpp"

namespace loomaris::workspace {

struct DosDateTime {
  uint16_t date = 0;
  uint16_t time = 0;
};

// The DOS date and time of a UTC instant. Before 1980 (or negative) gives
// 1980-01-01 00:00:00; after 2107, which the date field cannot hold, gives the
// last instant it can (2107-12-31 23:59:58).
DosDateTime dos_date_time(int64_t unix_secs);

// The bytes of a complete archive holding the entries in order, every entry
// stamped with the same instant. Throws CoreError::io when the entries do not
// fit the format (4 GiB) or a member is larger than the reader would unpack,
// rather than writing an archive that cannot be read back.
std::string write_zip_archive(const std::vector<ArchiveEntry>& entries, int64_t unix_secs);

inline constexpr uint16_t kZipStored = 0;
inline constexpr uint16_t kZipDeflated = 8;

// How one member is stored.
struct ZipMemberForm {
  uint16_t method = kZipStored;  // or kZipDeflated
  uint32_t crc = 0;              // of the uncompressed bytes
  uint64_t size = 0;             // uncompressed
};

// Throws CoreError::io when a member of this name and size cannot go into an
// archive (see write_zip_archive).
void check_zip_member(std::string_view name, uint64_t size);

// Prepares one member as the writer stores it: raw deflate at level 6 (in
// blocks, zip_deflate.hpp) into `deflated` when that is strictly shorter than
// `data`, else the data itself
// (method 0; `deflated` is then of no use). Empty data is stored with CRC 0.
ZipMemberForm pack_zip_member(std::string_view data, std::string& deflated);

// Receives the bytes of an archive, front to back.
using ZipSink = std::function<void(std::string_view)>;

// Writes an archive member by member into a sink, strictly front to back; the
// central directory is gathered on the way and written by finish(). Given the
// same members and instant, the bytes are those of write_zip_archive.
class ZipStreamWriter {
 public:
  ZipStreamWriter(int64_t unix_secs, ZipSink sink);

  // Appends one member: `stored` is its data, or its deflated form, as `form`
  // says. Throws CoreError::io past the format's limits, or what the sink throws.
  void add(std::string_view name, const ZipMemberForm& form, std::string_view stored);

  // The same in pieces: the header of a member whose `stored_size` bytes
  // then follow through write_data(), all of them before the next member.
  void begin(std::string_view name, const ZipMemberForm& form, uint64_t stored_size);
  void write_data(std::string_view bytes);

  // The central directory and the end record; nothing may be added after it.
  void finish();

 private:
  DosDateTime stamp_;
  ZipSink sink_;
  std::string header_;
  std::string central_;
  uint64_t written_ = 0;
  uint64_t count_ = 0;
  uint64_t pending_ = 0;  // bytes of the current member still to come
};

}  // namespace loomaris::workspace
