#include "workspace/zip_writer.hpp"

#include <zlib.h>

#include <limits>

#include "base/core_error.hpp"
#include "base/dates.hpp"
#include "workspace/zip_reader.hpp"

namespace loomaris::workspace {

namespace {

constexpr uint16_t kVersion = 20;
constexpr uint16_t kUtf8Flag = 0x0800;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

void put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t crc32_of(std::string_view data) {
  return static_cast<uint32_t>(
      crc32_z(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<z_size_t>(data.size())));
}

// Raw deflate (no zlib or gzip framing) at level 6; none when the compressor fails.
bool deflate_raw(std::string_view data, std::string& out) {
  z_stream zs{};
  if (deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  out.resize(deflateBound(&zs, static_cast<uLong>(data.size())));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  size_t produced = zs.total_out;
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) return false;
  out.resize(produced);
  return true;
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

std::string write_zip_archive(const std::vector<ArchiveEntry>& entries, int64_t unix_secs) {
  constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
  if (entries.size() > 0xFFFF) {
    throw CoreError::io("an archive cannot hold more than 65,535 files");
  }
  const uint64_t max_member = ZipLimits{}.max_entry_bytes;
  for (const ArchiveEntry& e : entries) {
    if (e.data.size() > max_member || e.name.size() > 0xFFFF) {
      throw CoreError::io("the file " + e.name + " is too large to be put in an archive");
    }
  }

  const DosDateTime stamp = dos_date_time(unix_secs);
  std::string out;
  std::string central;
  std::string packed;
  for (const ArchiveEntry& e : entries) {
    uint16_t method = kStored;
    uint32_t crc = 0;
    std::string_view stored = e.data;
    if (!e.data.empty()) {
      if (deflate_raw(e.data, packed) && packed.size() < e.data.size()) {
        method = kDeflated;
        stored = packed;
      }
      crc = crc32_of(e.data);
    }
    const uint64_t offset = out.size();
    if (offset + 30 + e.name.size() + stored.size() > kMax32) {
      throw CoreError::io("the archive would be larger than 4 GiB");
    }

    // The fields from "version needed" to "extra length" are the same in both headers.
    auto put_shared = [&](std::string& buf) {
      put16(buf, kVersion);
      put16(buf, kUtf8Flag);
      put16(buf, method);
      put16(buf, stamp.time);
      put16(buf, stamp.date);
      put32(buf, crc);
      put32(buf, static_cast<uint32_t>(stored.size()));
      put32(buf, static_cast<uint32_t>(e.data.size()));
      put16(buf, static_cast<uint16_t>(e.name.size()));
      put16(buf, 0);  // extra
    };
    put32(out, 0x04034b50);
    put_shared(out);
    out += e.name;
    out += stored;

    put32(central, 0x02014b50);
    put16(central, kVersion);  // made by: version 2.0, upper byte 0
    put_shared(central);
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    put32(central, static_cast<uint32_t>(offset));
    central += e.name;
  }

  const uint64_t cd_offset = out.size();
  if (cd_offset + central.size() + 22 > kMax32) {
    throw CoreError::io("the archive would be larger than 4 GiB");
  }
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint16_t>(entries.size()));
  put16(out, static_cast<uint16_t>(entries.size()));
  put32(out, static_cast<uint32_t>(central.size()));
  put32(out, static_cast<uint32_t>(cd_offset));
  put16(out, 0);
  return out;
}

}  // namespace loomaris::workspace
