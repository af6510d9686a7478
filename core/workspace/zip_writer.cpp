#include "workspace/zip_writer.hpp"

#include <limits>

#include "base/core_error.hpp"
#include "base/dates.hpp"
#include "text/lossy_utf8.hpp"
#include "text/unicode.hpp"
#include "workspace/zip_deflate.hpp"
#include "workspace/zip_reader.hpp"

namespace loomaris::workspace {

namespace {

constexpr uint16_t kVersion = 20;
constexpr uint16_t kUtf8Flag = 0x0800;
constexpr uint16_t kMadeOnUnix = 3 << 8;
constexpr uint32_t kOwnersFileMode = 0100600;  // a regular file, read and written by its owner

// How a member's name is stored. A UTF-8 name says so (flag bit 11). Any
// other is stored as its bytes, without the flag, in a member marked as made
// on Unix: ZIP tools then take the name as the bytes of a file name rather
// than as DOS code page text, and the Unix mode beside it keeps the file
// they unpack readable by its owner.
struct NameForm {
  uint16_t flags = kUtf8Flag;
  uint16_t made_by = kVersion;
  uint32_t external_attributes = 0;
};

NameForm name_form(std::string_view name) {
  if (text::is_valid_utf8(name)) return NameForm{};
  return NameForm{0, static_cast<uint16_t>(kMadeOnUnix | kVersion), kOwnersFileMode << 16};
}

void put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

constexpr uint16_t kZip64Version = 45;  // 4.5: ZIP64 format extensions
constexpr uint64_t kZip64EndRecordBytes = 56;

// The ZIP64 end of central directory record and its locator, which carry an
// entry count the end record's 16-bit fields cannot hold.
void put_zip64_end(std::string& out, uint64_t count, uint64_t cd_size, uint64_t cd_offset,
                   uint64_t record_offset) {
  put32(out, 0x06064b50);
  put64(out, kZip64EndRecordBytes - 12);  // the record's size after this field
  put16(out, kZip64Version);              // made by
  put16(out, kZip64Version);              // needed to extract
  put32(out, 0);                          // this disk
  put32(out, 0);                          // the disk the central directory starts on
  put64(out, count);                      // entries on this disk
  put64(out, count);                      // entries in all
  put64(out, cd_size);
  put64(out, cd_offset);
  put32(out, 0x07064b50);
  put32(out, 0);  // the disk of the ZIP64 end record
  put64(out, record_offset);
  put32(out, 1);  // disks in all
}

}  // namespace

DosDateTime dos_date_time(int64_t unix_secs) {
  if (unix_secs < 0) unix_secs = 0;
  int64_t days = unix_secs / 86400;
  int64_t rest = unix_secs % 86400;
  CivilDate d = civil_from_days(days);
  if (d.year < 1980) return DosDateTime{0x0021, 0x0000};
  if (d.year > 2107)
    return DosDateTime{static_cast<uint16_t>((127 << 9) | (12 << 5) | 31),
                       static_cast<uint16_t>((23 << 11) | (59 << 5) | 29)};
  int64_t hour = rest / 3600, minute = rest % 3600 / 60, second = rest % 60;
  DosDateTime out;
  out.date = static_cast<uint16_t>((d.year - 1980) * 512 + d.month * 32 + d.day);
  out.time = static_cast<uint16_t>(hour * 2048 + minute * 32 + second / 2);
  return out;
}

void check_zip_member(std::string_view name, uint64_t size) {
  if (size > ZipLimits{}.max_entry_bytes || name.size() > 0xFFFF) {
    throw CoreError::io("the file " + text::to_utf8_lossy(name) +
                        " is too large to be put in an archive");
  }
}

ZipMemberForm pack_zip_member(std::string_view data, std::string& deflated) {
  ZipMemberForm form;
  form.method = kZipStored;
  form.size = data.size();
  if (data.empty()) return form;
  if (deflate_member(data, deflated) && deflated.size() < data.size()) form.method = kZipDeflated;
  form.crc = crc32_of(data);
  return form;
}

ZipStreamWriter::ZipStreamWriter(int64_t unix_secs, ZipSink sink)
    : stamp_(dos_date_time(unix_secs)), sink_(std::move(sink)) {}

void ZipStreamWriter::add(std::string_view name, const ZipMemberForm& form,
                          std::string_view stored) {
  begin(name, form, stored.size());
  write_data(stored);
}

void ZipStreamWriter::begin(std::string_view name, const ZipMemberForm& form,
                            uint64_t stored_size) {
  constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
  if (pending_ != 0) throw CoreError::io("an archive member was cut short");
  check_zip_member(name, form.size);
  const uint64_t offset = written_;
  if (offset + 30 + name.size() + stored_size > kMax32) {
    throw CoreError::io("the archive would be larger than 4 GiB");
  }

  const NameForm name_as = name_form(name);
  // The fields from "version needed" to "extra length" are the same in both headers.
  auto put_shared = [&](std::string& buf) {
    put16(buf, kVersion);
    put16(buf, name_as.flags);
    put16(buf, form.method);
    put16(buf, stamp_.time);
    put16(buf, stamp_.date);
    put32(buf, form.crc);
    put32(buf, static_cast<uint32_t>(stored_size));
    put32(buf, static_cast<uint32_t>(form.size));
    put16(buf, static_cast<uint16_t>(name.size()));
    put16(buf, 0);  // extra
  };
  header_.clear();
  put32(header_, 0x04034b50);
  put_shared(header_);
  header_ += name;
  sink_(header_);
  written_ += header_.size();
  pending_ = stored_size;
  ++count_;

  put32(central_, 0x02014b50);
  put16(central_, name_as.made_by);  // version 2.0, on DOS (upper byte 0) or Unix
  put_shared(central_);
  put16(central_, 0);  // comment
  put16(central_, 0);  // disk
  put16(central_, 0);  // internal attributes
  put32(central_, name_as.external_attributes);
  put32(central_, static_cast<uint32_t>(offset));
  central_ += name;
}

void ZipStreamWriter::write_data(std::string_view bytes) {
  if (bytes.size() > pending_) throw CoreError::io("an archive member ran past its size");
  if (bytes.empty()) return;
  sink_(bytes);
  pending_ -= bytes.size();
  written_ += bytes.size();
}

void ZipStreamWriter::finish() {
  constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
  if (pending_ != 0) throw CoreError::io("an archive member was cut short");
  const uint64_t cd_offset = written_;
  const uint64_t cd_size = central_.size();
  if (cd_offset + cd_size + 22 > kMax32) {
    throw CoreError::io("the archive would be larger than 4 GiB");
  }
  // More entries than the end record's count holds (0xFFFF itself is the
  // mark that says to look further): the count goes into the ZIP64 end
  // records before it, and the end record says 0xFFFF.
  const bool zip64 = count_ >= 0xFFFF;
  if (zip64) put_zip64_end(central_, count_, cd_size, cd_offset, cd_offset + cd_size);
  const auto short_count = static_cast<uint16_t>(zip64 ? 0xFFFF : count_);
  put32(central_, 0x06054b50);
  put16(central_, 0);
  put16(central_, 0);
  put16(central_, short_count);
  put16(central_, short_count);
  put32(central_, static_cast<uint32_t>(cd_size));
  put32(central_, static_cast<uint32_t>(cd_offset));
  put16(central_, 0);
  sink_(central_);
  written_ += central_.size();
  central_.clear();
}

std::string write_zip_archive(const std::vector<ArchiveEntry>& entries, int64_t unix_secs) {
  // Everything is checked before any member is compressed.
  for (const ArchiveEntry& e : entries) check_zip_member(e.name, e.data.size());

  std::string out;
  ZipStreamWriter zip(unix_secs, [&out](std::string_view bytes) { out += bytes; });
  std::string deflated;
  for (const ArchiveEntry& e : entries) {
    const ZipMemberForm form = pack_zip_member(e.data, deflated);
    zip.add(e.name, form, form.method == kZipDeflated ? std::string_view(deflated) : e.data);
  }
  zip.finish();
  return out;
}

}  // namespace loomaris::workspace
