#include "workspace/zip_reader.hpp"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "base/core_error.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"
#include "workspace/file_bytes.hpp"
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

uint64_t get64(std::string_view b, size_t at) {
  return get32(b, at) | (uint64_t{get32(b, at + 4)} << 32);
}

constexpr const char* kDamaged =
    "central directory does not match the entries — archive is damaged";

// Where the central directory lies and how many entries it holds, as the
// end records say.
struct CentralDirectory {
  uint64_t entries = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
  uint64_t end = 0;  // where the records after it begin
};

// The ZIP64 end record and locator just before the end record at `eocd`,
// when the archive has them: their count, size and offset replace the end
// record's, which must hold either the same values or their 0xFF... marks.
void read_zip64_end(const ZipInput& input, uint64_t eocd, CentralDirectory& cd) {
  constexpr uint64_t kLocatorBytes = 20, kRecordBytes = 56;
  if (eocd < kLocatorBytes) return;
  char locator_bytes[kLocatorBytes];
  input.read(eocd - kLocatorBytes, kLocatorBytes, locator_bytes);
  const std::string_view locator(locator_bytes, kLocatorBytes);
  if (get32(locator, 0) != 0x07064b50) return;
  const uint64_t at = get64(locator, 8);
  if (at > eocd - kLocatorBytes || eocd - kLocatorBytes - at < kRecordBytes) refuse(kDamaged);
  char record_bytes[kRecordBytes];
  input.read(at, kRecordBytes, record_bytes);
  const std::string_view record(record_bytes, kRecordBytes);
  // Nothing may lie between the record (with any extensible data of its
  // own) and the locator.
  if (get32(record, 0) != 0x06064b50 || get64(record, 4) != eocd - kLocatorBytes - at - 12) {
    refuse(kDamaged);
  }
  const uint64_t entries = get64(record, 32), size = get64(record, 40), offset = get64(record, 48);
  if ((cd.entries != 0xFFFF && cd.entries != entries) ||
      (cd.size != 0xFFFFFFFF && cd.size != size) ||
      (cd.offset != 0xFFFFFFFF && cd.offset != offset)) {
    refuse(kDamaged);
  }
  cd = CentralDirectory{entries, size, offset, at};
}

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string printable_entry_name(std::string_view raw) {
  const std::string name = name_to_text(raw);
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

namespace {

// Control characters: C0 and DEL as bytes, and C1 where the name is UTF-8
// (in a name that is not, a byte from 0x80 to 0x9F is only a byte).
bool holds_control(std::string_view name) {
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return true;
  }
  if (!text::is_valid_utf8(name)) return false;
  size_t pos = 0;
  while (pos < name.size()) {
    if (is_control(text::next_code_point(name, pos))) return true;
  }
  return false;
}

// Checked on the name's bytes, whether or not they are UTF-8.
bool is_safe_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos)
    return false;
  if (name.size() > 1 && name[1] == ':') return false;
  if (holds_control(name)) return false;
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

constexpr size_t kPieceBytes = size_t{256} << 10;

}  // namespace

ZipInput::ZipInput(const ReadOnlyFile& file) : file_(&file), size_(file.size()) {}

void ZipInput::read(uint64_t offset, size_t length, char* out) const {
  if (file_) {
    file_->read_exactly(offset, length, out);
  } else {
    std::copy_n(bytes_.data() + offset, length, out);
  }
}

ZipWalker::ZipWalker(const ZipInput& input, const ZipLimits& limits)
    : input_(input), limits_(limits) {}

std::optional<ZipMemberHeader> ZipWalker::next() {
  const uint64_t n = input_.size();
  const uint64_t p = at_;
  char head[30];
  if (n - p < 4) refuse("truncated");
  input_.read(p, 4, head);
  const std::string_view h(head, sizeof head);
  const uint32_t sig = get32(h, 0);
  if (sig == 0x04034b50) {
    if (n - p < 8) refuse("truncated");
    input_.read(p, 8, head);
    const uint16_t flags = get16(h, 6);
    if (flags & 0x0001) refuse("encrypted entries are not supported");
    if (flags & 0x0008) refuse("entries with data descriptors are not supported");
    if (n - p < 30) refuse("truncated");
    input_.read(p, 30, head);
    ZipMemberHeader member;
    member.method = get16(h, 8);
    member.crc = get32(h, 14);
    member.packed_size = get32(h, 18);
    member.size = get32(h, 22);
    const size_t name_len = get16(h, 26);
    const size_t extra_len = get16(h, 28);
    if (n - (p + 30) < name_len) refuse("truncated entry name");
    // The name's bytes: UTF-8 with flag bit 11, otherwise the bytes of a
    // file name that is not text (as the writer stores one).
    member.name.assign(name_len, '\0');
    input_.read(p + 30, name_len, member.name.data());
    if (!is_safe_name(member.name)) {
      refuse("unsafe entry name: " + printable_entry_name(member.name));
    }
    // ZIP tools unpack the last of two entries of one name and a reader of
    // the first would take the other: such an archive is not what it shows.
    if (!names_.insert(member.name).second) {
      refuse("duplicate entry name: " + printable_entry_name(member.name));
    }
    member.data_offset = p + 30 + name_len + extra_len;
    if (member.data_offset > n || n - member.data_offset < member.packed_size) {
      refuse("truncated entry data");
    }

    // Bounds before any work: the declared size is what we will accept.
    if (member.size > limits_.max_entry_bytes) {
      refuse("entry too large to unpack: " + printable_entry_name(member.name));
    }
    if (member.size > limits_.max_total_bytes - unpacked_total_) {
      refuse("the archive unpacks to more than " + text::uint_to_text(limits_.max_total_bytes) +
             " bytes");
    }
    if (member.method != 0 && member.method != 8) {
      refuse("unsupported compression method " + text::uint_to_text(member.method));
    }
    if (member.method == 0 && member.packed_size != member.size) {
      refuse("size mismatch in entry " + printable_entry_name(member.name));
    }
    at_ = member.data_offset + member.packed_size;
    unpacked_total_ += member.size;
    ++count_;
    return member;
  }
  if (sig == 0x02014b50 || sig == 0x06054b50) {
    if (count_ == 0) refuse("archive holds no entries");
    // The end record, with a comment of up to 1,024 bytes after it.
    std::optional<uint64_t> eocd;
    if (n >= 22) {
      const uint64_t lowest = n >= 1046 ? n - 1046 : 0;
      std::string tail(static_cast<size_t>(n - lowest), '\0');
      input_.read(lowest, tail.size(), tail.data());
      for (size_t at = tail.size() - 22 + 1; at-- > 0;) {
        if (get32(tail, at) == 0x06054b50) {
          eocd = lowest + at;
          CentralDirectory cd{get16(tail, at + 10), get32(tail, at + 12), get32(tail, at + 16),
                              *eocd};
          read_zip64_end(input_, *eocd, cd);
          if (cd.offset > cd.end || cd.end - cd.offset != cd.size || cd.offset != p ||
              cd.entries != count_) {
            refuse(kDamaged);
          }
          break;
        }
      }
    }
    if (!eocd) refuse("no end-of-central-directory record — truncated archive");
    return std::nullopt;
  }
  refuse("bad signature — not a ZIP archive");
}

void ZipWalker::unpack(const ZipMemberHeader& member, const ZipPieceSink& sink) {
  uint32_t crc = 0;
  auto put = [&](std::string_view piece) {
    crc = static_cast<uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()),
                                        static_cast<z_size_t>(piece.size())));
    sink(piece);
  };
  buffer_.resize(kPieceBytes);
  if (member.method == 0) {
    for (uint64_t done = 0; done < member.size;) {
      const size_t length =
          static_cast<size_t>(std::min<uint64_t>(kPieceBytes, member.size - done));
      input_.read(member.data_offset + done, length, buffer_.data());
      put(std::string_view(buffer_.data(), length));
      done += length;
    }
  } else {
    // The stream must come out exactly the declared size: one byte more
    // shows an overlong stream, and nothing past it is inflated.
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) refuse("deflate stream is corrupt");
    std::string out(kPieceBytes, '\0');
    uint64_t read = 0, produced = 0;
    int rc = Z_OK;
    while (true) {
      if (zs.avail_in == 0 && read < member.packed_size) {
        const size_t length =
            static_cast<size_t>(std::min<uint64_t>(kPieceBytes, member.packed_size - read));
        try {
          input_.read(member.data_offset + read, length, buffer_.data());
        } catch (...) {
          inflateEnd(&zs);
          throw;
        }
        read += length;
        zs.next_in = reinterpret_cast<Bytef*>(buffer_.data());
        zs.avail_in = static_cast<uInt>(length);
      }
      const uint64_t room = std::min<uint64_t>(out.size(), member.size + 1 - produced);
      zs.next_out = reinterpret_cast<Bytef*>(out.data());
      zs.avail_out = static_cast<uInt>(room);
      rc = inflate(&zs, Z_NO_FLUSH);
      const size_t got = static_cast<size_t>(room - zs.avail_out);
      produced += got;
      if (produced > member.size) break;
      if (got > 0) {
        try {
          put(std::string_view(out.data(), got));
        } catch (...) {
          inflateEnd(&zs);
          throw;
        }
      }
      if (rc == Z_STREAM_END) break;
      if (rc != Z_OK && rc != Z_BUF_ERROR) break;
      if (zs.avail_in == 0 && read >= member.packed_size && zs.avail_out > 0) {
        rc = Z_DATA_ERROR;  // input used up before the end of the stream
        break;
      }
    }
    inflateEnd(&zs);
    if (produced > member.size)
      refuse("size mismatch in entry " + printable_entry_name(member.name));
    if (rc != Z_STREAM_END) refuse("deflate stream is corrupt");
    if (produced != member.size)
      refuse("size mismatch in entry " + printable_entry_name(member.name));
  }
  if (crc != member.crc) {
    refuse("CRC mismatch in entry " + printable_entry_name(member.name));
  }
}

std::optional<std::string> ZipWalker::unpack_text(const ZipMemberHeader& member, size_t max_bytes) {
  std::string text;
  bool fits = true;
  unpack(member, [&](std::string_view piece) {
    fits = fits && text.size() + piece.size() <= max_bytes;
    if (fits) text += piece;
  });
  if (!fits) return std::nullopt;
  return text;
}

std::vector<ArchiveEntry> open_zip_archive(std::string_view bytes, const ZipLimits& limits) {
  const ZipInput input(bytes);
  ZipWalker walker(input, limits);
  std::vector<ArchiveEntry> entries;
  while (std::optional<ZipMemberHeader> member = walker.next()) {
    ArchiveEntry entry;
    entry.name = std::move(member->name);
    member->name = entry.name;
    walker.unpack(*member, [&entry](std::string_view piece) { entry.data += piece; });
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace loomaris::workspace
