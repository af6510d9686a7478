// The ZIP codec against itself, against zip/unzip/zipinfo and Python's zipfile,
// and against archives that must be refused.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/core_error.hpp"
#include "support/workspace_fixture.hpp"
#include "workspace/zip_reader.hpp"
#include "workspace/zip_writer.hpp"

namespace loomaris::workspace {
namespace {

using loomaris::testing::run_command;
using loomaris::testing::shell_quote;
using loomaris::testing::TempDir;

// A file that cannot be opened reads as an empty string, with no error, so a missing archive shows
// up in the reader's tests as a "truncated" refusal.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Does not create parent folders, so tests that write into a subfolder must create it first.
void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ZIP numbers are little-endian. The casts to unsigned char keep a byte of 0x80 or more from being
// sign-extended into the other half.
uint16_t get16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               (static_cast<unsigned char>(b[at + 1]) << 8));
}

// Overwrites four bytes in place, low byte first. The length stays the same, so every other offset
// in the archive still holds after a patch.
void put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The reason of the reader's refusal, or "" when it accepts.
std::string refusal_of(std::string_view bytes, const ZipLimits& limits = {}) {
  try {
    open_zip_archive(bytes, limits);
    return "";
  } catch (const CoreError& e) {
    // A CoreError of another kind fails the test here, but its text is still returned for the
    // caller to compare. Exceptions of other types pass through.
    EXPECT_EQ(e.kind(), CoreErrorKind::Validation);
    return e.text();
  }
}

std::string random_bytes(size_t n) {
  // The seed is fixed and std::mt19937's sequence is set by the standard, so a second call with
  // the same size gives the same bytes. The tests rely on this when they compare unpacked data
  // with a fresh call.
  std::mt19937 gen(42);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// Only whole 33-byte lines are added, so the result can exceed n: repetitive(3000) is 91 lines, or
// 3003 bytes.
std::string repetitive(size_t n) {
  std::string s;
  while (s.size() < n) s += "a highly repetitive line of text\n";
  return s;
}

// The order matters: the expected method list and the name list printed by Python follow it entry
// by entry. A new entry needs its place in both.
const std::vector<ArchiveEntry> kSample = {
    {"manifest.json", "{\n  \"format\": \"loomaris-backup\"\n}"},
    {"empty.txt", ""},
    {"files/exports/ünïcode — name.pdf", repetitive(20000)},
    {"files/generations/noise.bin", random_bytes(5000)},
    {"ab:c/x..y.txt", "colon past the second byte, dots inside a part"},
};
constexpr int64_t kInstant = 1797414481;  // 2026-12-16 09:48:01 UTC

TEST(ZipWriter, RoundTripsAndChoosesTheMethodPerEntry) {
  std::string zip = write_zip_archive(kSample, kInstant);
  std::vector<ArchiveEntry> back = open_zip_archive(zip);
  ASSERT_EQ(back.size(), kSample.size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].name, kSample[i].name);
    EXPECT_EQ(back[i].data, kSample[i].data);
  }
  // Walk the local headers: method, flags, version and sizes as written.
  size_t p = 0;
  std::vector<uint16_t> methods;
  for (const ArchiveEntry& e : kSample) {
    // Offsets count from the start of a local header: 4 is the version needed (20 means 2.0), 6
    // the flags, 8 the method, 14 the CRC-32, 18 the packed size and 28 the extra field's length.
    // The flags must be exactly 0x0800, which marks UTF-8 names and leaves the encryption and
    // data-descriptor bits clear.
    EXPECT_EQ(get16(zip, p + 4), 20);
    EXPECT_EQ(get16(zip, p + 6), 0x0800);
    EXPECT_EQ(get16(zip, p + 28), 0);
    methods.push_back(get16(zip, p + 8));
    uint32_t packed = static_cast<uint32_t>(get16(zip, p + 18)) | (get16(zip, p + 20) << 16);
    if (methods.back() == 0) {
      EXPECT_EQ(packed, e.data.size());
    }
    if (e.data.empty()) {
      EXPECT_EQ(get16(zip, p + 14), 0);  // CRC-32 0
      EXPECT_EQ(get16(zip, p + 16), 0);
    }
    // Steps to the next local header. This works only because the extra field is empty and no data
    // descriptor follows the data, as checked above. The first entry has a 13-byte name and 33
    // stored bytes, so the second header starts at 30 + 13 + 33 = 76. Name sizes are in bytes,
    // which matters for the non-ASCII name.
    p += 30 + e.name.size() + packed;
  }
  // Short texts and noise do not shrink and are stored; the long text is deflated.
  EXPECT_EQ(methods, (std::vector<uint16_t>{0, 0, 8, 0, 0}));
}

TEST(ZipWriter, DosDateAndTime) {
  struct Case {
    int64_t secs;
    uint16_t date, time;
  };
  // The date packs years since 1980, month and day as year * 512 + month * 32 + day, so 0x0021 is
  // 1980-01-01. The time packs hour * 2048 + minute * 32 + seconds / 2. Instants before 1980 are
  // clamped to the first moment of that year, and those past 2107, the last year seven bits can
  // hold, to 2107-12-31 23:59:58.
  const Case cases[] = {
      {0, 0x0021, 0},
      {-5, 0x0021, 0},
      {315532799, 0x0021, 0},  // 1979-12-31 23:59:59
      {kInstant, (2026 - 1980) * 512 + 12 * 32 + 16, 9 * 2048 + 48 * 32 + 0},
      {4354819200, 127 * 512 + 12 * 32 + 31, 23 * 2048 + 59 * 32 + 29},  // 2108-01-01
  };
  for (const Case& c : cases) {
    DosDateTime d = dos_date_time(c.secs);
    EXPECT_EQ(d.date, c.date) << c.secs;
    EXPECT_EQ(d.time, c.time) << c.secs;
  }
}

TEST(ZipWriter, ArchivesPassUnzipZipinfoAndPython) {
  TempDir dir;
  auto path = dir.path() / "ours.zip";
  write_file(path, write_zip_archive(kSample, kInstant));
  int status = -1;
  std::string out = run_command("unzip -t " + shell_quote(path.string()) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;

  out = run_command("zipinfo -v " + shell_quote(path.string()) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  // Matches zipinfo's own wording, spacing included; 2.0 is the version 20 from the headers.
  EXPECT_NE(out.find("minimum software version required to extract:   2.0"), std::string::npos);
  // DOS times count in steps of two seconds, so the instant's 09:48:01 comes back as 09:48:00.
  EXPECT_NE(out.find("2026 Dec 16 09:48:00"), std::string::npos) << out;

  // Python's infolist comes from the central directory, so this checks the second copy of the
  // fields that the round-trip test reads from the local headers. A failed assert gives a nonzero
  // exit status, and 2>&1 puts its traceback into the test's message.
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist():\n"
      "    assert i.flag_bits == 0x0800, i.flag_bits\n"
      "    assert i.create_version == 20 and i.extract_version == 20\n"
      "    assert i.create_system == 0 and i.external_attr == 0 and i.extra == b''\n"
      "print('|'.join(i.filename for i in z.infolist()))\n";
  auto py = dir.path() / "check.py";
  write_file(py, script);
  out = run_command(
      "python3 " + shell_quote(py.string()) + " " + shell_quote(path.string()) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out,
            "manifest.json|empty.txt|files/exports/ünïcode — name.pdf|files/generations/noise.bin|"
            "ab:c/x..y.txt\n");
}

TEST(ZipReader, ReadsArchivesOfOtherTools) {
  TempDir dir;
  write_file(dir.path() / "a.txt", repetitive(3000));
  std::filesystem::create_directories(dir.path() / "sub");
  write_file(dir.path() / "sub" / "b.bin", random_bytes(700));
  write_file(dir.path() / "sub" / "empty", "");
  // The tools run inside the folder so that the archives hold relative names such as sub/b.bin.
  const std::string cd = "cd " + shell_quote(dir.path().string()) + " && ";
  int status = -1;
  // -D leaves out entries for folders; a name such as "sub/" would be refused for its trailing
  // slash.
  run_command(cd + "zip -q -D tool.zip a.txt sub/b.bin sub/empty", &status);
  ASSERT_EQ(status, 0);
  // The 1024-byte comment is the longest the reader accepts. The entry made from a bare ZipInfo is
  // stored while the others ask for deflate, so one archive mixes both methods.
  run_command(cd + "python3 -c \"import zipfile\n"
                   "with zipfile.ZipFile('py.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                   "    z.write('a.txt'); z.write('sub/b.bin'); z.write('sub/empty')\n"
                   "    z.writestr(zipfile.ZipInfo('stored.txt'), 'plain')\n"
                   "    z.comment = b'c' * 1024\"",
              &status);
  ASSERT_EQ(status, 0);
  for (const char* name : {"tool.zip", "py.zip"}) {
    std::vector<ArchiveEntry> got = open_zip_archive(read_file(dir.path() / name));
    // tool.zip holds three entries and py.zip four. The assertion also guards the indexing below.
    ASSERT_GE(got.size(), 3u) << name;
    EXPECT_EQ(got[0].name, "a.txt");
    EXPECT_EQ(got[0].data, repetitive(3000));
    EXPECT_EQ(got[1].name, "sub/b.bin");
    EXPECT_EQ(got[1].data, random_bytes(700));
    EXPECT_EQ(got[2].name, "sub/empty");
    EXPECT_EQ(got[2].data, "");
  }
}

TEST(ZipReader, RefusesWhatOtherToolsMakeOutsideTheForm) {
  TempDir dir;
  write_file(dir.path() / "a.txt", "hello\n");
  std::filesystem::create_directories(dir.path() / "folder");
  write_file(dir.path() / "folder" / "b.txt", "b\n");
  const std::string cd = "cd " + shell_quote(dir.path().string()) + " && ";
  struct Case {
    const char* command;
    const char* reason;
  };
  // Writing to a pipe keeps zip from going back to fill in the sizes, so it uses a data
  // descriptor. With force_zip64, Python puts 0xFFFFFFFF in the 32-bit size fields and the real
  // sizes in an extra field; the reader takes the 32-bit value as it stands and finds too little
  // data. zip -r adds an entry for the folder itself, and its trailing slash is what gets refused.
  const Case cases[] = {
      {"zip -q -e -P secret out.zip a.txt", "invalid archive: encrypted entries are not supported"},
      {"zip -q - a.txt | cat > out.zip",
       "invalid archive: entries with data descriptors are not supported"},
      {"python3 -c \"import zipfile\nwith zipfile.ZipFile('out.zip', 'w') as z:\n"
       "    with z.open('a.txt', 'w', force_zip64=True) as f: f.write(b'hello')\"",
       "invalid archive: truncated entry data"},
      {"zip -q -r out.zip folder", "invalid archive: unsafe entry name: folder/"},
      {"python3 -c \"import zipfile\nwith zipfile.ZipFile('out.zip', 'w') as z:\n"
       "    z.writestr('x.bz', b'abc' * 100, zipfile.ZIP_BZIP2)\"",
       "invalid archive: unsupported compression method 12"},
  };
  for (const Case& c : cases) {
    // zip adds to an archive that already exists, so a leftover out.zip would carry the previous
    // case's entries into this one.
    std::filesystem::remove(dir.path() / "out.zip");
    int status = -1;
    run_command(cd + c.command, &status);
    ASSERT_EQ(status, 0) << c.command;
    EXPECT_EQ(refusal_of(read_file(dir.path() / "out.zip")), c.reason) << c.command;
  }
}

TEST(ZipReader, NameSafety) {
  struct Case {
    std::string name;
    bool safe;
    std::string shown;  // the name as the refusal shows it
  };
  const std::vector<Case> cases = {
      {"a/b.txt", true, ""},
      {"ab:c", true, ""},
      {"a:b", false, "a:b"},
      {"x..y/..z", true, ""},
      {"../evil", false, "../evil"},
      {"a/../../evil", false, "a/../../evil"},
      {"./a", false, "./a"},
      {"a//b", false, "a//b"},
      {"dir/", false, "dir/"},
      {"/etc/passwd", false, "/etc/passwd"},
      {"\\evil", false, "\\evil"},
      {"a\\b", false, "a\\b"},
      {"C:evil", false, "C:evil"},
      {"", false, ""},
      {std::string("files/loomaris.db\0.txt", 22), false, "files/loomaris.db\\u{0}.txt"},
      {"line\nbreak", false, "line\\u{a}break"},
      {"del\x7f", false, "del\\u{7f}"},
      {"c1\xc2\x85", false, "c1\\u{85}"},
      // A name that is not UTF-8 is checked on its bytes: no control byte,
      // no part "..", whatever the bytes around them.
      {"bad\xff", true, ""},
      {"c1 byte \x85 alone", true, ""},
      {"files/\xff/../loomaris.db", false, "files/\xEF\xBF\xBD/../loomaris.db"},
      {"files/\xff\n", false, "files/\xEF\xBF\xBD\\u{a}"},
  };
  for (const Case& c : cases) {
    // The writer takes these names as they are; the check under test is the reader's.
    std::string zip = write_zip_archive({{c.name, "data"}}, kInstant);
    std::string reason = refusal_of(zip);
    if (c.safe) {
      EXPECT_EQ(reason, "") << c.name;
    } else {
      EXPECT_EQ(reason, "invalid archive: unsafe entry name: " + c.shown) << c.name;
    }
  }
  // An accepted name that is not UTF-8 comes back byte for byte; the replacement character appears
  // only in refusal messages.
  EXPECT_EQ(open_zip_archive(write_zip_archive({{"bad\xff", "x"}}, 0))[0].name, "bad\xff");
}

TEST(ZipReader, StructuralRefusals) {
  const std::string good = write_zip_archive({{"a.txt", repetitive(5000)}, {"b", "bee"}}, kInstant);
  // A bare end record: 22 bytes with the signature and zero for every count, size and offset.
  std::string end_only(22, '\0');
  put32(end_only, 0, 0x06054b50);
  std::string extra_count = good;
  // The end record is the last 22 bytes when there is no comment, so 12 from the end is its offset
  // 10, the low byte of the total count. It now claims three entries where there are two.
  extra_count[extra_count.size() - 12] = 3;  // total entries in the end record
  std::string bad_crc = good;
  // "bee" is stored, not deflated, so its bytes can be found in the archive; changing one leaves
  // the recorded CRC stale.
  bad_crc[good.find("bee")] = 'B';
  std::string corrupt = good;
  // The data follows the 30-byte header and the five-byte name. The low three bits of 0xFF
  // announce a final block of the reserved type 3, which no inflater accepts.
  corrupt[30 + 5] = static_cast<char>(0xFF);  // first byte of the deflate stream
  std::string long_comment = good;
  // The comment length is the end record's last two bytes, low byte first: 01 04 is 0x0401, or
  // 1025. That many bytes do follow, so only the limit of 1024 can cause the refusal.
  long_comment[long_comment.size() - 2] = 0x01;  // comment length 1025
  long_comment[long_comment.size() - 1] = 0x04;
  long_comment += std::string(1025, 'c');
  std::string ok_comment = good;
  ok_comment[ok_comment.size() - 2] = 0x00;
  ok_comment[ok_comment.size() - 1] = 0x04;
  ok_comment += std::string(1024, 'c');

  struct Case {
    std::string bytes;
    std::string reason;
  };
  // The cuts of 20, 33 and 60 bytes fall inside the first header, three bytes into its name, and
  // 25 bytes into its data, which starts at 35.
  const std::vector<Case> cases = {
      {"", "invalid archive: truncated"},
      {"PK\x03", "invalid archive: truncated"},
      {"%PDF-1.7 not a zip", "invalid archive: bad signature — not a ZIP archive"},
      {end_only, "invalid archive: archive holds no entries"},
      {good.substr(0, 20), "invalid archive: truncated"},
      {good.substr(0, 33), "invalid archive: truncated entry name"},
      {good.substr(0, 60), "invalid archive: truncated entry data"},
      {good.substr(0, good.size() - 22),
       "invalid archive: no end-of-central-directory record — truncated archive"},
      {good.substr(0, good.size() - 1),
       "invalid archive: no end-of-central-directory record — truncated archive"},
      {extra_count,
       "invalid archive: central directory does not match the entries — archive is damaged"},
      {bad_crc, "invalid archive: CRC mismatch in entry b"},
      {corrupt, "invalid archive: deflate stream is corrupt"},
      {long_comment, "invalid archive: no end-of-central-directory record — truncated archive"},
      {ok_comment, ""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(refusal_of(cases[i].bytes), cases[i].reason) << "case " << i;
  }
  // Every cut of a good archive is refused, never read in part.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    EXPECT_NE(refusal_of(good.substr(0, cut)), "") << cut;
  }
}

// From 65,535 entries on, the count goes into the ZIP64 end record and
// locator, which unzip, zipinfo and Python read; and so does our reader,
// which checks them against the entries as it does the end record.
TEST(ZipWriter, ManyEntriesGetTheZip64EndRecords) {
  // A count of 65,535 fills the end record's 16-bit field, and that value is the marker for ZIP64,
  // so 65,534 is the largest count that fits without the extra records.
  for (const size_t count : {size_t{65534}, size_t{70000}}) {
    SCOPED_TRACE(count);
    std::vector<ArchiveEntry> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) entries.push_back({"f/" + std::to_string(i), ""});
    const std::string zip = write_zip_archive(entries, kInstant);
    const bool zip64 = count > 65534;
    EXPECT_EQ(zip.find("PK\x06\x06") != std::string::npos, zip64);
    const std::vector<ArchiveEntry> back = open_zip_archive(zip);
    ASSERT_EQ(back.size(), count);
    EXPECT_EQ(back.back().name, "f/" + std::to_string(count - 1));
    if (!zip64) continue;

    TempDir dir;
    const std::string path = (dir.path() / "many.zip").string();
    write_file(path, zip);
    int status = -1;
    const std::string listed = run_command("unzip -l " + shell_quote(path) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << listed.substr(0, 400);
    EXPECT_NE(listed.find(std::to_string(count) + " files"), std::string::npos)
        << listed.substr(listed.size() > 400 ? listed.size() - 400 : 0);
    EXPECT_EQ(run_command("python3 -c 'import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None\n"
                          "print(len(z.namelist()))' " +
                          shell_quote(path) + " 2>&1"),
              std::to_string(count) + "\n");
  }
}

TEST(ZipReader, RefusesZip64EndRecordsThatDisagree) {
  std::vector<ArchiveEntry> entries;
  // 65,535 is the smallest count for which the ZIP64 records are written.
  for (size_t i = 0; i < 65535; ++i) entries.push_back({"f/" + std::to_string(i), ""});
  const std::string good = write_zip_archive(entries, kInstant);
  const size_t record = good.rfind("PK\x06\x06");
  const size_t locator = good.rfind("PK\x06\x07");
  ASSERT_NE(record, std::string::npos);
  // The record is 56 bytes with the locator right behind it. The offsets patched below depend on
  // this layout.
  ASSERT_EQ(locator, record + 56);
  // Patches one copy at a time, so each refusal has a single cause. The ZIP64 fields patched here
  // are 64 bits wide, but only their low halves are overwritten; the high halves are zero in an
  // archive this small.
  auto with = [&](size_t at, uint32_t v) {
    std::string b = good;
    put32(b, at, v);
    return b;
  };
  const std::string damaged =
      "invalid archive: central directory does not match the entries — archive is damaged";
  EXPECT_EQ(refusal_of(good), "");
  EXPECT_EQ(refusal_of(with(record + 32, 65536)), damaged);       // the count
  EXPECT_EQ(refusal_of(with(record + 48, 0)), damaged);           // the offset
  EXPECT_EQ(refusal_of(with(record, 0x06064b51)), damaged);       // its signature
  EXPECT_EQ(refusal_of(with(locator + 8, record - 1)), damaged);  // where it lies
  std::string short_count = good;
  // The count was FF FF, the marker that sends a reader to the ZIP64 record. FE FF is an ordinary
  // count, one short of the real number.
  short_count[good.size() - 12] = '\xFE';  // the end record's count: 65,534
  EXPECT_EQ(refusal_of(short_count), damaged);
}

// A header may lie about the size: the reader stops one byte past what it
// declares, and refuses what the caps do not allow before inflating anything.
TEST(ZipReader, BoundsInflatedSize) {
  const std::string big = std::string(10 << 20, '\0');  // 10 MiB of zeros, ~10 KiB deflated
  const std::string bomb = write_zip_archive({{"zeros", big}, {"b", "bee"}}, kInstant);
  ASSERT_LT(bomb.size(), 64u << 10);
  auto with_declared = [&](uint32_t size) {
    std::string b = bomb;
    // Offset 22 is the unpacked size in the first local header. The central directory keeps the
    // true size.
    put32(b, 22, size);
    return b;
  };
  EXPECT_EQ(refusal_of(with_declared(100)), "invalid archive: size mismatch in entry zeros");
  // One byte more than the stream yields: a declared size that is too large is refused just like
  // one that is too small.
  EXPECT_EQ(refusal_of(with_declared((10 << 20) + 1)),
            "invalid archive: size mismatch in entry zeros");
  EXPECT_EQ(refusal_of(with_declared(0xFFFFFFFF)),
            "invalid archive: entry too large to unpack: zeros");

  std::string stored = write_zip_archive({{"s", "stored"}}, kInstant);
  // "stored" has six bytes; a stored entry's declared size must match them too.
  put32(stored, 22, 7);
  EXPECT_EQ(refusal_of(stored), "invalid archive: size mismatch in entry s");

  // The first limit is for a single entry, the second for the whole archive. Here 10 MiB of zeros
  // meets an entry limit of 1 MiB.
  EXPECT_EQ(refusal_of(bomb, ZipLimits{1 << 20, 64 << 20}),
            "invalid archive: entry too large to unpack: zeros");
  // The two entries unpack to 10,485,760 + 3 = 10,485,763 bytes. A total limit one byte lower
  // refuses the archive, and the exact sum below is accepted, so the limit is inclusive.
  EXPECT_EQ(refusal_of(bomb, ZipLimits{64 << 20, (10 << 20) + 2}),
            "invalid archive: the archive unpacks to more than 10485762 bytes");
  EXPECT_EQ(refusal_of(bomb, ZipLimits{64 << 20, (10 << 20) + 3}), "");
}

}  // namespace
}  // namespace loomaris::workspace
