// The built-in model manifest and the status of the model library on disk.
#include <gtest/gtest.h>

#include <fstream>

#include "ai/model_pack_status.hpp"
#include "ai/models_manifest.hpp"
#include "json/canonical_writer.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::ai {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::TempDir;

// Replaces a file already there, which lets a later step change a file's size. The content is only
// filler.
void spit(const fs::path& path, size_t bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'm');
}

TEST(ModelsManifest, ShippedManifest) {
  const ParsedManifest& m = built_in_models_manifest();
  // Both calls must give the very same object, not just an equal one, so a reference such as m
  // stays good.
  EXPECT_EQ(&m, &built_in_models_manifest());
  ASSERT_EQ(m.files.size(), 28u);
  EXPECT_EQ(m.pack_version, "v3");
  EXPECT_EQ(m.files[0].path, "lmr-d1/unet.xml");
  EXPECT_EQ(m.files[13].path, "lmr-l1/langcore.gguf");
  EXPECT_EQ(m.files[13].bytes, 2740937792u);
  EXPECT_EQ(m.files[27].path, "silhouettes/shorts.png");
  // Needs 64 bits: the total is above 4,294,967,295, the most that 32 bits hold.
  uint64_t total = 0;
  for (const ModelFile& f : m.files) {
    total += f.bytes;
    EXPECT_EQ(f.sha256.size(), 64u);
  }
  EXPECT_EQ(total, 4323403128u);
}

TEST(ModelsManifest, LenientReading) {
  // Of these values only the integer 4 is taken, giving "v4". A missing key, -1, 3.5 and the
  // string "4" all fall back to "v3".
  const std::pair<const char*, const char*> versions[] = {{"{}", "v3"},
                                                          {"{\"version\": -1}", "v3"},
                                                          {"{\"version\": 3.5}", "v3"},
                                                          {"{\"version\": \"4\"}", "v3"},
                                                          {"{\"version\": 4}", "v4"}};
  for (const auto& [text, want] : versions)
    EXPECT_EQ(parse_models_manifest_text(text).pack_version, want) << text;

  // The first pack is skipped because its files value is an object, the second because it is the
  // number 7. In the third, each array element becomes an entry, even the bare 1, and missing
  // fields read as an empty string or 0. That gives three entries.
  ParsedManifest m = parse_models_manifest_text(
      R"({"packs": [{"files": {"path": "x"}}, 7, {"files": [{"path": "a/b", "bytes": 5}, {"sha256": "d"}, 1]}]})");
  ASSERT_EQ(m.files.size(), 3u);
  EXPECT_EQ(m.files[0].path, "a/b");
  EXPECT_EQ(m.files[0].bytes, 5u);
  EXPECT_EQ(m.files[0].sha256, "");
  EXPECT_EQ(m.files[1].path, "");
  EXPECT_EQ(m.files[1].bytes, 0u);
  EXPECT_EQ(m.files[1].sha256, "d");
  EXPECT_EQ(m.files[2].path, "");
}

TEST(ModelPackStatus, FreshLibraryWithoutFolder) {
  ModelLibrary library;
  // Without a folder the status still lists all 28 files of the built-in manifest, with nothing
  // counted as downloaded.
  Json s = model_pack_status(library);
  EXPECT_EQ(s["configured"], false);
  EXPECT_EQ(s["complete"], false);
  EXPECT_EQ(s["total_bytes"], 4323403128u);
  EXPECT_EQ(s["downloaded_bytes"], 0);
  EXPECT_EQ(s["verified_bytes"], 0);
  EXPECT_EQ(s["pack_version"], "v3");
  EXPECT_EQ(s["files"].size(), 28u);
  // Compares the whole object, so a key added to the status fails here as well.
  EXPECT_EQ(s["files"][0], (Json{{"bytes", 2722360},
                                 {"downloaded", 0},
                                 {"path", "lmr-d1/unet.xml"},
                                 {"state", "missing"}}));
  EXPECT_EQ(s["download"], (Json{{"current_bytes", 0},
                                 {"current_file", nullptr},
                                 {"error", nullptr},
                                 {"started_unix", nullptr},
                                 {"state", "idle"}}));
}

// The first file is larger so that a part of 1,000 bytes stays below its size. The digests are
// repeated letters, not hashes of what spit writes, so a verified state can only come from the
// record.
ParsedManifest small_manifest() {
  return ParsedManifest{{{"p/a.bin", 2000, std::string(64, 'a')},
                         {"p/b.bin", 100, std::string(64, 'b')},
                         {"p/c.bin", 100, std::string(64, 'c')},
                         {"p/d.bin", 100, std::string(64, 'd')}},
                        "v3"};
}

// The folder must exist already, since ofstream makes no folders and a failed write would go
// unnoticed here; the tests call spit first, which creates it. An earlier record is replaced.
void write_record(const fs::path& models, const std::string& version, const Json& files) {
  std::ofstream(models / kPackVerifiedFileName)
      << json::to_pretty(Json{{"files", files}, {"pack_version", version}});
}

TEST(ModelPackStatus, FileStatesOnDisk) {
  TempDir ws;
  ModelLibrary library(small_manifest());
  library.set_folder(ws.path());
  const fs::path models = ws.path() / "models";
  spit(models / "p/a.bin.part", 1000);  // partial
  spit(models / "p/b.bin.part", 500);   // longer than the manifest size
  spit(models / "p/c.bin", 100);        // present, not in the record
  spit(models / "p/c.bin.part", 0);     // an empty part does not count
  spit(models / "p/d.bin", 100);        // in the record
  write_record(models, "v3",
               {{"p/d.bin", {{"blob_sha256", std::string(64, 'd')}, {"bytes", 100}}}});
  Json s = model_pack_status(library);
  std::vector<std::string> states;
  std::vector<uint64_t> downloaded;
  for (const Json& f : s["files"]) {
    states.push_back(f["state"]);
    downloaded.push_back(f["downloaded"]);
  }
  EXPECT_EQ(states, (std::vector<std::string>{"partial", "partial", "unverified", "verified"}));
  // The part of p/b.bin holds 500 bytes but counts as 100, its manifest size, and its state stays
  // partial: length alone does not turn a part into a finished file.
  EXPECT_EQ(downloaded, (std::vector<uint64_t>{1000, 100, 100, 100}));
  EXPECT_EQ(s["downloaded_bytes"], 1200);
  EXPECT_EQ(s["verified_bytes"], 100);
  EXPECT_EQ(s["complete"], false);
  EXPECT_EQ(s["configured"], true);

  // A record of another pack version, or a size on disk that differs, verifies nothing.
  write_record(models, "v2",
               {{"p/d.bin", {{"blob_sha256", std::string(64, 'd')}, {"bytes", 100}}}});
  EXPECT_EQ(model_pack_status(library)["files"][3]["state"], "unverified");
  // The v3 record goes back first, so the size, 99 on disk against 100 in the record and the
  // manifest, is the only thing left that can differ.
  write_record(models, "v3",
               {{"p/d.bin", {{"blob_sha256", std::string(64, 'd')}, {"bytes", 100}}}});
  spit(models / "p/d.bin", 99);
  EXPECT_EQ(model_pack_status(library)["files"][3]["state"], "unverified");
}

TEST(ModelPackStatus, DownloadPhase) {
  TempDir ws;
  ParsedManifest one{{{"p/x.bin", 10, std::string(64, 'x')}}, "v3"};
  ModelLibrary library(one);
  library.set_folder(ws.path());
  spit(ws.path() / "models/p/x.bin", 10);
  write_record(ws.path() / "models", "v3",
               {{"p/x.bin", {{"blob_sha256", std::string(64, 'x')}, {"bytes", 10}}}});

  ModelDownloadState running;
  running.state = DownloadPhase::Running;
  running.started_unix = 1797414480;
  running.current_file = "p/x.bin";
  running.current_bytes = 4;
  library.set_download_state(running);
  Json s = model_pack_status(library);
  EXPECT_EQ(s["complete"], true);
  // The running phase is shown as it is, although the one file is already verified.
  EXPECT_EQ(s["download"]["state"], "running");
  EXPECT_EQ(s["download"]["started_unix"], 1797414480);
  EXPECT_EQ(s["download"]["current_file"], "p/x.bin");

  ModelDownloadState failed;
  failed.state = DownloadPhase::Failed;
  failed.error = ModelDownloadError{"internal", "disk full"};
  library.set_download_state(failed);
  s = model_pack_status(library);
  EXPECT_EQ(s["download"]["state"], "complete");  // every file verified and nothing running
  // The error of the failed run stays in the status even though the state now reads complete.
  EXPECT_EQ(s["download"]["error"], (Json{{"code", "internal"}, {"message", "disk full"}}));

  ModelDownloadState complete;
  complete.state = DownloadPhase::Complete;
  library.set_download_state(complete);
  // The stored phase says Complete, but the files on disk decide: with the only file gone, the
  // state falls back to idle.
  fs::remove(ws.path() / "models/p/x.bin");
  s = model_pack_status(library);
  EXPECT_EQ(s["complete"], false);
  EXPECT_EQ(s["download"]["state"], "idle");
}

}  // namespace
}  // namespace loomaris::ai
