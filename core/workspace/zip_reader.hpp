// Reading ZIP archives of the narrow form the writer makes (and other tools
// make when kept to it): the local headers are walked from the first byte, and
// the central directory is only checked to start where the walk ended. The
// archive is read from memory or from a file, a piece at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "workspace/archive_entry.hpp"

namespace loomaris::workspace {

class ReadOnlyFile;

// Bounds on what an archive may unpack to, so that a small file cannot ask for
// unbounded memory. The defaults admit any workspace the writer accepts.
struct ZipLimits {
  uint64_t max_entry_bytes = uint64_t{2} << 30;  // 2 GiB per member
  uint64_t max_total_bytes = uint64_t{4} << 30;  // 4 GiB for the whole archive
};

// The bytes of an archive, read at any offset.
class ZipInput {
 public:
  // The whole archive in memory (it must outlive the input).
  explicit ZipInput(std::string_view bytes) : bytes_(bytes) {}
  // An open file (it must outlive the input); its size when it was opened.
  explicit ZipInput(const ReadOnlyFile& file);

  uint64_t size() const { return size_; }
  // The `length` bytes at `offset`, which lie within size(); a file that
  // can no longer be read throws CoreError::io.
  void read(uint64_t offset, size_t length, char* out) const;

 private:
  std::string_view bytes_;
  const ReadOnlyFile* file_ = nullptr;
  uint64_t size_ = bytes_.size();
};

// An entry's name, its bytes as stored, for a message: what is not UTF-8 as
// U+FFFD and control characters as \u{hex}, so that a NUL or a line break
// cannot cut or forge the text.
std::string printable_entry_name(std::string_view raw);

// One member as its local header gives it.
struct ZipMemberHeader {
  std::string name;  // its bytes as stored, checked to be safe
  uint16_t method = 0;
  uint32_t crc = 0;
  uint64_t data_offset = 0;
  uint64_t packed_size = 0;
  uint64_t size = 0;  // as declared; unpacking checks it
};

// Receives a member's bytes, front to back, in pieces.
using ZipPieceSink = std::function<void(std::string_view)>;

// Walks an archive member by member. Every refusal is CoreError::validation
// "invalid archive: {}" with the reason, in the order the members come; a
// name that comes twice is refused. The end record may come with the ZIP64
// end record and locator (an archive of 65,535 entries or more).
class ZipWalker {
 public:
  explicit ZipWalker(const ZipInput& input, const ZipLimits& limits = {});

  // The next member's header, checked (name, bounds, method), or none at the
  // central directory, which is then checked against the members walked.
  std::optional<ZipMemberHeader> next();

  // Unpacks the member `next` just gave, in bounded pieces, into `sink`;
  // the size and CRC-32 are checked once the member is whole, so a refusal
  // may come after some of its bytes were handed on.
  void unpack(const ZipMemberHeader& member, const ZipPieceSink& sink);

  // The same into memory: the member's bytes, or none when they are more
  // than `max_bytes` (the member is checked to its end either way).
  std::optional<std::string> unpack_text(const ZipMemberHeader& member, size_t max_bytes);

 private:
  const ZipInput& input_;
  ZipLimits limits_;
  uint64_t at_ = 0;
  uint64_t unpacked_total_ = 0;
  size_t count_ = 0;
  std::unordered_set<std::string> names_;
  std::string buffer_;
};

// The members in file order. Throws CoreError::validation "invalid archive: {}"
// with the reason for anything outside the form; nothing partial is returned.
std::vector<ArchiveEntry> open_zip_archive(std::string_view bytes, const ZipLimits& limits = {});

}  // namespace loomaris::workspace
