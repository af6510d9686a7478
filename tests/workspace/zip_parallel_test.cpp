// The archive written on worker threads against the one-thread writer: the
// same bytes, members loaded only a bounded way ahead, errors in member order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/core_error.hpp"
#include "support/workspace_fixture.hpp"
#include "text/number_text.hpp"
#include "workspace/file_bytes.hpp"
#include "workspace/zip_parallel.hpp"
#include "workspace/zip_reader.hpp"
#include "workspace_test_util.hpp"

namespace loomaris::workspace {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::TempDir;

constexpr int64_t kInstant = 1797414481;  // 2026-12-16 09:48:01 UTC

std::string noise(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

std::string prose(size_t n, uint32_t seed) {
  static const char* const words[] = {"linen ", "seam ",  "cuff ", "navy ", "hem ",
                                      "pleat ", "twill ", "sand ", "dart\n"};
  std::mt19937 gen(seed);
  std::string s;
  while (s.size() < n) s += words[gen() % 9];
  return s;
}

// A workspace-like folder of members of many sizes and kinds: empty, tiny,
// large text, incompressible noise, text with noise inside, and enough small
// files that the workers must wait for the writer.
struct Fixture {
  TempDir dir;
  std::vector<ArchiveEntry> entries;  // as the one-thread writer takes them
  std::vector<fs::path> paths;

  Fixture() {
    add("manifest.json", "{\n  \"format\": \"loomaris-backup\"\n}");
    add("files/empty.txt", "");
    add("files/a.txt", "a");
    add("files/exports/notes — ünïcode.txt", prose(3'000'000, 1));
    add("files/generations/noise.png", noise(1'500'000, 2));
    add("files/mixed.bin", prose(200'000, 3) + noise(150'000, 4) + prose(100'000, 5));
    for (int i = 0; i < 40; ++i) {
      add("files/small/" + text::int_to_text(i) + ".txt",
          i % 3 == 0 ? noise(2000 + 97 * i, 10 + i) : prose(3000 + 131 * i, 10 + i));
    }
  }
  void add(const std::string& name, std::string data) {
    paths.push_back(dir.path() / text::int_to_text(static_cast<int64_t>(paths.size())));
    test::spit(paths.back(), data);
    entries.push_back({name, std::move(data)});
  }
  // Each member read from its file, after a short wait of its own so that
  // members finish out of order.
  std::vector<ZipSource> sources() const {
    std::vector<ZipSource> out;
    for (size_t i = 0; i < entries.size(); ++i) {
      out.push_back({entries[i].name, [path = paths[i], wait = (i * 7) % 5] {
                       std::this_thread::sleep_for(std::chrono::milliseconds(wait));
                       return read_file_bytes(path);
                     }});
    }
    return out;
  }
};

std::string parallel_archive(std::vector<ZipSource> sources, unsigned threads) {
  std::string out;
  write_zip_archive_parallel(
      std::move(sources), kInstant, [&out](std::string_view b) { out += b; }, threads);
  return out;
}

TEST(ZipParallel, BytesEqualTheOneThreadWriter) {
  Fixture f;
  const std::string serial = write_zip_archive(f.entries, kInstant);
  for (unsigned threads : {1u, 2u, 3u, 8u, 64u}) {
    EXPECT_EQ(parallel_archive(f.sources(), threads), serial) << threads << " threads";
  }
  // The fixture holds stored and deflated members both.
  std::vector<ArchiveEntry> back = open_zip_archive(serial);
  ASSERT_EQ(back.size(), f.entries.size());
  EXPECT_LT(serial.size(), 1'500'000 + 3'000'000 / 3);
  EXPECT_GT(serial.size(), 1'500'000);
  EXPECT_EQ(parallel_archive({}, 4), write_zip_archive({}, kInstant));
}

// While the writer is slow, the workers load at most 2 × threads members
// beyond the last one written.
TEST(ZipParallel, WorkersRunOnlyABoundedWayAhead) {
  constexpr unsigned kThreads = 3;
  constexpr size_t kMembers = 60;
  constexpr size_t kRecord = 30 + 4;  // a local header and a four-byte name, no data
  std::atomic<size_t> written{0};
  std::atomic<long> most_ahead{-1};
  std::vector<ZipSource> sources;
  for (size_t i = 0; i < kMembers; ++i) {
    std::string name = "m" + std::string(i < 10 ? "00" : "0") + text::int_to_text(int64_t(i));
    sources.push_back({name, [&, i] {
                         long ahead =
                             static_cast<long>(i) - static_cast<long>(written.load() / kRecord);
                         long seen = most_ahead.load();
                         while (ahead > seen && !most_ahead.compare_exchange_weak(seen, ahead)) {
                         }
                         return std::string();
                       }});
  }
  write_zip_archive_parallel(
      std::move(sources), kInstant,
      [&](std::string_view b) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        written += b.size();
      },
      kThreads);
  EXPECT_LE(most_ahead.load(), long{2 * kThreads});
  EXPECT_GE(most_ahead.load(), 2);  // the workers did run ahead
}

// Files larger than a block are read a block at a time and deflated in
// blocks on several threads: the same bytes as the one-thread writer makes of
// them in memory, a deflated form too large for memory waiting in the spill
// folder (and gone afterwards), an incompressible one stored, and each large
// member one deflate stream that third-party tools inflate.
TEST(ZipParallel, LargeFilesAreDeflatedInBlocksIntoOneStream) {
  TempDir dir;
  const fs::path spill = dir.path() / "spill";
  fs::create_directories(spill);
  std::vector<ArchiveEntry> entries = {
      {"files/hex.txt", test::hex_text(20'000'000, 1)},
      {"files/noise.png", noise(1'500'000, 2)},
      {"files/prose.txt", prose(300'000, 3) + noise(100'000, 4) + prose(200'000, 5)},
      {"files/exactly-two-blocks.txt", prose(256 * 1024, 6)},
      {"files/empty.txt", ""},
      {"files/short.txt", "short"},
  };
  std::vector<fs::path> paths;
  for (const ArchiveEntry& e : entries) {
    paths.push_back(dir.path() / "in" / e.name);
    test::spit(paths.back(), e.data);
  }
  const std::string serial = write_zip_archive(entries, kInstant);
  for (unsigned threads : {1u, 4u}) {
    std::vector<ZipSource> sources;
    for (size_t i = 0; i < entries.size(); ++i) sources.push_back({entries[i].name, {}, paths[i]});
    std::string out;
    write_zip_archive_parallel(
        std::move(sources), kInstant, [&out](std::string_view b) { out += b; }, threads, spill);
    EXPECT_TRUE(out == serial) << threads << " threads";
    EXPECT_TRUE(fs::is_empty(spill)) << threads << " threads";
  }

  const fs::path zip = dir.path() / "large.zip";
  test::spit(zip, serial);
  EXPECT_EQ(test::third_party_archive_faults(zip), "");
  EXPECT_EQ(test::one_deflate_stream(zip, "files/hex.txt", paths[0], 20'000'000 / (128 << 10)),
            "ok");
  EXPECT_EQ(test::one_deflate_stream(zip, "files/prose.txt", paths[2], 4), "ok");
  const std::vector<ArchiveEntry> back = open_zip_archive(serial);
  ASSERT_EQ(back.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_TRUE(back[i].data == entries[i].data) << i;
  EXPECT_NE(test::one_deflate_stream(zip, "files/noise.png", paths[1], 0), "ok");  // stored
}

std::string error_of(std::vector<ZipSource> sources, unsigned threads, const ZipSink& sink) {
  try {
    write_zip_archive_parallel(std::move(sources), kInstant, sink, threads);
    return "";
  } catch (const CoreError& e) {
    return e.display();
  }
}

TEST(ZipParallel, TheFirstFailureInMemberOrderIsThrown) {
  const ZipSink ignore = [](std::string_view) {};
  for (unsigned threads : {1u, 4u}) {
    std::vector<ZipSource> sources;
    for (int i = 0; i < 30; ++i) {
      sources.push_back({"m" + text::int_to_text(i), [i]() -> std::string {
                           if (i == 7) {
                             std::this_thread::sleep_for(std::chrono::milliseconds(20));
                             throw CoreError::io("member seven");
                           }
                           if (i == 9) throw CoreError::io("member nine");
                           return std::string(1000, 'x');
                         }});
    }
    EXPECT_EQ(error_of(std::move(sources), threads, ignore), "io error: member seven") << threads;

    // A sink that fails (a full disk) ends the writing with its error.
    std::vector<ZipSource> fine;
    for (int i = 0; i < 30; ++i) {
      fine.push_back({"m" + text::int_to_text(i), [] { return std::string(1000, 'x'); }});
    }
    int calls = 0;
    EXPECT_EQ(error_of(std::move(fine), threads,
                       [&calls](std::string_view) {
                         if (++calls == 5) throw CoreError::io("disk full");
                       }),
              "io error: disk full")
        << threads;
  }
}

}  // namespace
}  // namespace loomaris::workspace
