#include "workspace/zip_reader.hpp"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "base/core_error.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"
#include "workspace/file_walk.hpp"

namespace loomaris::workspace {

namespace {

[[noreturn]] void refuse(const std::string& reason) {
  throw CoreError::validation("invalid archive: " + reason);
}

uint16_t get16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               (static_cast<unsigned char>(b[at + 1]) << 8));
}

uint32_t get32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The name for a message: control characters written as \u{hex}, so that a
// NUL or a line break cannot cut or forge the text.
std::string printable_name(std::string_view name) {
  std::string out;
  size_t pos = 0;
  while (pos < name.size()) {
    size_t start = pos;
    char32_t c = text::next_code_point(name, pos);
    if (is_control(c)) {
      static constexpr char kHex[] = "0123456789abcdef";
      std::string hex;
      for (uint32_t v = static_cast<uint32_t>(c); v > 0 || hex.empty(); v >>= 4) {
        hex.insert(hex.begin(), kHex[v & 0xF]);
      }
      out += "\\u{" + hex + "}";
    } else {
      out.append(name.substr(start, pos - start));
    }
  }
  return out;
}

bool is_safe_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos)
    return false;
  if (name.size() > 1 && name[1] == ':') return false;
  size_t pos = 0;
  while (pos < name.size()) {
    if (is_control(text::next_code_point(name, pos))) return false;
  }
  size_t start = 0;
  while (true) {
    size_t slash = name.find('/', start);
    std::string_view part = name.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// Inflates raw deflate data that must come out exactly `expected` bytes long.
// The buffer grows with what the stream really yields, never past one byte
// over the declared size, so a lying header costs no more than its own claim.
std::string inflate_exact(std::string_view packed, uint64_t expected, const std::string& name) {
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) refuse("deflate stream is corrupt");
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  zs.avail_in = static_cast<uInt>(packed.size());
  const uint64_t limit = expected + 1;  // one byte more shows an overlong stream
  std::string out;
  out.resize(static_cast<size_t>(
      std::min<uint64_t>(limit, std::max<uint64_t>(uint64_t{64} << 10, packed.size() * 4))));
  int rc = Z_OK;
  while (true) {
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + zs.total_out);
    zs.avail_out = static_cast<uInt>(out.size() - zs.total_out);
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    if (zs.total_out > expected) break;
    if (zs.avail_out == 0) {
      if (out.size() >= limit) break;
      out.resize(static_cast<size_t>(std::min<uint64_t>(limit, uint64_t{out.size()} * 2)));
      continue;
    }
    if (zs.avail_in == 0) {  // input used up before the end of the stream
      rc = Z_DATA_ERROR;
      break;
    }
  }
  const uint64_t produced = zs.total_out;
  inflateEnd(&zs);
  if (produced > expected) refuse("size mismatch in entry " + printable_name(name));
  if (rc != Z_STREAM_END) refuse("deflate stream is corrupt");
  if (produced != expected) refuse("size mismatch in entry " + printable_name(name));
  out.resize(static_cast<size_t>(produced));
  return out;
}

}  // namespace

std::vector<ArchiveEntry> open_zip_archive(std::string_view bytes, const ZipLimits& limits) {
  std::vector<ArchiveEntry> entries;
  uint64_t unpacked_total = 0;
  const size_t n = bytes.size();
  size_t p = 0;
  while (true) {
    if (n - p < 4) refuse("truncated");
    const uint32_t sig = get32(bytes, p);
    if (sig == 0x04034b50) {
      if (n - p < 8) refuse("truncated");
      const uint16_t flags = get16(bytes, p + 6);
      if (flags & 0x0001) refuse("encrypted entries are not supported");
      if (flags & 0x0008) refuse("entries with data descriptors are not supported");
      if (n - p < 30) refuse("truncated");
      const uint16_t method = get16(bytes, p + 8);
      const uint32_t crc = get32(bytes, p + 14);
      const uint64_t packed_size = get32(bytes, p + 18);
      const uint64_t size = get32(bytes, p + 22);
      const size_t name_len = get16(bytes, p + 26);
      const size_t extra_len = get16(bytes, p + 28);
      if (n - (p + 30) < name_len) refuse("truncated entry name");
      std::string name = name_to_text(bytes.substr(p + 30, name_len));
      if (!is_safe_name(name)) refuse("unsafe entry name: " + printable_name(name));
      const size_t data_at = p + 30 + name_len + extra_len;
      if (data_at > n || n - data_at < packed_size) refuse("truncated entry data");
      std::string_view packed = bytes.substr(data_at, static_cast<size_t>(packed_size));

      // Bounds before any work: the declared size is what we will accept.
      if (size > limits.max_entry_bytes)
        refuse("entry too large to unpack: " + printable_name(name));
      if (size > limits.max_total_bytes - unpacked_total) {
        refuse("the archive unpacks to more than " + text::uint_to_text(limits.max_total_bytes) +
               " bytes");
      }

      ArchiveEntry entry;
      entry.name = std::move(name);
      if (method == 0) {
        if (packed_size != size) refuse("size mismatch in entry " + printable_name(entry.name));
        entry.data.assign(packed);
      } else if (method == 8) {
        entry.data = inflate_exact(packed, size, entry.name);
      } else {
        refuse("unsupported compression method " + text::uint_to_text(method));
      }
      const uint32_t actual =
          entry.data.empty()
              ? 0
              : static_cast<uint32_t>(crc32_z(0L, reinterpret_cast<const Bytef*>(entry.data.data()),
                                              static_cast<z_size_t>(entry.data.size())));
      if (actual != crc) refuse("CRC mismatch in entry " + printable_name(entry.name));
      unpacked_total += entry.data.size();
      entries.push_back(std::move(entry));
      p = data_at + static_cast<size_t>(packed_size);
    } else if (sig == 0x02014b50 || sig == 0x06054b50) {
      if (entries.empty()) refuse("archive holds no entries");
      std::optional<size_t> eocd;
      if (n >= 22) {
        const size_t highest = n - 22;
        const size_t lowest = n >= 1046 ? n - 1046 : 0;
        for (size_t at = highest + 1; at-- > lowest;) {
          if (get32(bytes, at) == 0x06054b50) {
            eocd = at;
            break;
          }
        }
      }
      if (!eocd) refuse("no end-of-central-directory record — truncated archive");
      const uint64_t total = get16(bytes, *eocd + 10);
      const uint64_t cd_size = get32(bytes, *eocd + 12);
      const uint64_t cd_offset = get32(bytes, *eocd + 16);
      if (*eocd != cd_offset + cd_size || cd_offset != p || total != entries.size()) {
        refuse("central directory does not match the entries — archive is damaged");
      }
      return entries;
    } else {
      refuse("bad signature — not a ZIP archive");
    }
  }
}

}  // namespace loomaris::workspace
