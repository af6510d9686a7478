// The model download against the loopback model-file server: fetching,
// checking and installing a small test pack, resuming after a cut and after a
// restart, refusing wrong bytes, over-long and short bodies, 416 answers,
// service errors, and accepting files already on disk. The verification
// record is checked with python3 -m json.tool and the files with sha256sum.
#include <gtest/gtest.h>

#include "ai/model_download.hpp"
#include "ai/model_pack_status.hpp"
#include "json/strict_reader.hpp"
#include "model_server_fixture.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::ai {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::run_command;
using loomaris::testing::shell_quote;
using loomaris::testing::TempDir;
using namespace loomaris::ai::testing;

struct Outcome {
  std::string state;  // as the status reports it
  std::string code, message;
};

// One download to its end on this thread, as the download thread runs it.
Outcome download(ModelLibrary& library) {
  run_model_download(library, kCredential);
  Json d = model_pack_status(library)["download"];
  Outcome out{d["state"], "", ""};
  if (d["error"].is_object()) {
    out.code = d["error"]["code"];
    out.message = d["error"]["message"];
  }
  EXPECT_TRUE(d["current_file"].is_null());
  return out;
}

fs::path models_of(const TempDir& ws) {
  return ws.path() / "models";
}

fs::path part_of(const TempDir& ws, const std::string& path) {
  return models_of(ws) / (path + ".part");
}

// The Range header of every file request since the last reset, "-" for none.
std::vector<std::string> ranges_seen() {
  std::vector<std::string> out;
  for (const Json& r : server_log()) out.push_back(r["range"].is_string() ? r["range"] : "-");
  return out;
}

// A fresh workspace with a library of the test pack; the server's log is
// forgotten and the next requests of `path` take `modes`.
struct ScriptedRun {
  TempDir ws;
  std::shared_ptr<ModelLibrary> library;
  ScriptedRun(const std::string& path, const std::vector<std::string>& modes) {
    reset_server();
    script_server({{path, modes}});
    library = test_library(ws.path());
  }
};

// The next run completes, the big file's request number `request` of the log
// asked for `range` ("-" for none), and the big file is installed whole.
void expect_next_run_fetches_big_file(ScriptedRun& run, size_t request, const std::string& range) {
  EXPECT_EQ(download(*run.library).state, "complete");
  std::vector<std::string> ranges = ranges_seen();
  ASSERT_GT(ranges.size(), request);
  EXPECT_EQ(ranges[request], range);
  EXPECT_EQ(slurp(models_of(run.ws) / kBigFile), served_bytes(kBigFile));
}

std::string state_of(const ModelLibrary& library, size_t index) {
  return model_pack_status(library)["files"][index]["state"];
}

// The record parses, python3 -m json.tool writes it back byte for byte (two
// spaces, members in ascending order), and sha256sum agrees with every
// digest in it for the installed files.
void check_record_with_tools(const fs::path& models, size_t files) {
  const fs::path record = models / kPackVerifiedFileName;
  int status = -1;
  std::string pretty =
      run_command("python3 -m json.tool --indent 2 " + shell_quote(record.string()), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(pretty, slurp(record));
  Json doc = json::parse_strict(slurp(record));
  EXPECT_EQ(doc["pack_version"], "v3");
  ASSERT_EQ(doc["files"].size(), files);
  std::string sums;
  for (auto it = doc["files"].begin(); it != doc["files"].end(); ++it) {
    EXPECT_EQ(it.value()["bytes"], fs::file_size(models / it.key()));
    sums += it.value()["blob_sha256"].get<std::string>() + "  " + it.key() + "\n";
  }
  write_bytes(models / "../sums.txt", sums);
  std::string out = run_command(
      "cd " + shell_quote(models.string()) + " && sha256sum --strict -c ../sums.txt 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
}

TEST(ModelDownload, FetchesChecksInstallsAndRecordsThePack) {
  reset_server();
  TempDir ws;
  auto library = test_library(ws.path());
  Outcome o = download(*library);
  EXPECT_EQ(o.state, "complete") << o.message;
  for (const ModelFile& f : library->files()) {
    EXPECT_EQ(slurp(models_of(ws) / f.path), served_bytes(f.path)) << f.path;
    EXPECT_FALSE(fs::exists(models_of(ws) / (f.path + ".part")));
  }
  EXPECT_FALSE(fs::exists(models_of(ws) / ".pack-verified.json.tmp"));
  check_record_with_tools(models_of(ws), 3);
  // The pieces of the record's text in the order people read them.
  const std::string record = slurp(models_of(ws) / kPackVerifiedFileName);
  EXPECT_EQ(
      record.find("{\n  \"files\": {\n    \"lmr-t1/tok/vocab.json\": {\n      \"blob_sha256\": \""),
      0u);
  EXPECT_LT(record.find("\"blob_sha256\""), record.find("\"bytes\": 1500"));

  Json log = server_log();
  ASSERT_EQ(log.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(log[i]["path"], "/svc/api/licence/model-file/" + library->files()[i].path);
    EXPECT_EQ(log[i]["authorization"], "Bearer s3cret-token");
    EXPECT_TRUE(log[i]["range"].is_null());
  }

  Json status = model_pack_status(*library);
  EXPECT_EQ(status["complete"], true);
  EXPECT_EQ(status["verified_bytes"], status["total_bytes"]);
  EXPECT_EQ(status["download"]["current_bytes"], 5669);  // the last file's size stays

  // Every file recorded with its size: no request and no hashing.
  reset_server();
  EXPECT_EQ(download(*library).state, "complete");
  EXPECT_EQ(server_log().size(), 0u);
}

TEST(ModelDownload, ResumesACutDownloadAfterARestart) {
  ScriptedRun run(kBigFile, {"cut:300000", "ok"});
  const TempDir& ws = run.ws;
  {
    auto library = run.library;
    Outcome o = download(*library);
    EXPECT_EQ(o.state, "failed");
    EXPECT_EQ(o.code, "model_download_interrupted");
    EXPECT_EQ(o.message.find("the connection dropped while downloading lmr-t1/weights.bin at "
                             "300000 of 600000 bytes ("),
              0u)
        << o.message;
    EXPECT_TRUE(o.message.ends_with(") — Resume continues from there")) << o.message;
    Json file = model_pack_status(*library)["files"][0];
    EXPECT_EQ(file["state"], "partial");
    EXPECT_EQ(file["downloaded"], 300000);
    EXPECT_EQ(model_pack_status(*library)["download"]["current_bytes"], 300000);
  }
  // A new library is a new start of the program: only the disk remembers.
  auto library = test_library(ws.path());
  EXPECT_EQ(download(*library).state, "complete");
  EXPECT_EQ(ranges_seen(), (std::vector<std::string>{"-", "bytes=300000-", "-", "-"}));
  EXPECT_EQ(slurp(models_of(ws) / kBigFile), served_bytes(kBigFile));
  check_record_with_tools(models_of(ws), 3);
}

TEST(ModelDownload, AWholeAnswerToAResumeReplacesThePartialFile) {
  ScriptedRun run(kBigFile, {"full"});
  write_bytes(part_of(run.ws, kBigFile), std::string(1000, 'j'));
  expect_next_run_fetches_big_file(run, 0, "bytes=1000-");
}

TEST(ModelDownload, WrongBytesAreDiscarded) {
  ScriptedRun run(kVocabFile, {"wrong", "ok"});
  Outcome o = download(*run.library);
  EXPECT_EQ(o.code, "model_hash_mismatch");
  EXPECT_EQ(o.message,
            "lmr-t1/tok/vocab.json failed its integrity check (SHA-256 mismatch) and was "
            "discarded — Resume will fetch it again");
  EXPECT_FALSE(fs::exists(part_of(run.ws, kVocabFile)));
  EXPECT_FALSE(fs::exists(models_of(run.ws) / kVocabFile));
  // What was verified before stays; the later file was not attempted.
  EXPECT_EQ(state_of(*run.library, 0), "verified");
  EXPECT_EQ(state_of(*run.library, 2), "missing");

  reset_server();
  EXPECT_EQ(download(*run.library).state, "complete");
  EXPECT_EQ(ranges_seen(), (std::vector<std::string>{"-", "-"}));  // from its first byte
  check_record_with_tools(models_of(run.ws), 3);
}

TEST(ModelDownload, AnOverlongBodyStopsNearTheManifestSize) {
  // Without the stop this body runs to 256 MiB.
  ScriptedRun run(kBigFile, {"endless", "ok"});
  Outcome o = download(*run.library);
  EXPECT_EQ(o.code, "model_download_incomplete");
  const uint64_t size = fs::file_size(part_of(run.ws, kBigFile));
  EXPECT_GT(size, kBigBytes);
  EXPECT_LE(size, kBigBytes + kModelIoBufferBytes);
  EXPECT_EQ(o.message, "the download of lmr-t1/weights.bin ended at " + std::to_string(size) +
                           " of 600000 bytes — Resume continues it");
  EXPECT_EQ(model_pack_status(*run.library)["files"][0]["downloaded"], kBigBytes);

  // The next start throws the long partial file away and asks for the whole file.
  expect_next_run_fetches_big_file(run, 1, "-");
}

TEST(ModelDownload, AShortBodyIsContinuedFromWhereItEnded) {
  ScriptedRun run(kBigFile, {"short:1000", "ok"});
  Outcome o = download(*run.library);
  EXPECT_EQ(o.code, "model_download_incomplete");
  EXPECT_EQ(
      o.message,
      "the download of lmr-t1/weights.bin ended at 1000 of 600000 bytes — Resume continues it");
  expect_next_run_fetches_big_file(run, 1, "bytes=1000-");
}

TEST(ModelDownload, RangeNotSatisfiable) {
  struct Case {
    std::vector<std::string> modes;
    std::string code;
    std::string message;
    std::vector<std::string> ranges;  // of the big file's requests
  };
  const Case cases[] = {
      {{"r416", "ok"}, "", "", {"bytes=1000-", "-"}},
      {{"r416", "r416", "r416"},
       "model_download_incomplete",
       "the licence service reports lmr-t1/weights.bin is 600000 bytes, the local partial is 0 "
       "and cannot be reconciled",
       {"bytes=1000-", "-", "-"}},
      {{"r416bare"},
       "model_download_incomplete",
       "the licence service reports lmr-t1/weights.bin is 0 bytes, the local partial is 0 and "
       "cannot be reconciled",
       {"bytes=1000-", "-", "-"}},
  };
  for (const Case& c : cases) {
    ScriptedRun run(kBigFile, c.modes);
    write_bytes(part_of(run.ws, kBigFile), served_bytes(kBigFile).substr(0, 1000));
    Outcome o = download(*run.library);
    EXPECT_EQ(o.code, c.code) << c.modes[0];
    EXPECT_EQ(o.message, c.message);
    std::vector<std::string> ranges = ranges_seen();
    ranges.resize(std::min(ranges.size(), c.ranges.size()));
    EXPECT_EQ(ranges, c.ranges) << c.modes.size();
  }
}

TEST(ModelDownload, ServiceFailures) {
  struct Case {
    std::string mode;
    std::string code;
    std::string message;
  };
  const Case cases[] = {
      {"err:403", "not_licensed", "this installation holds no licence for the file"},
      {"errtext:500", "unknown_error", "licence service error"},
      {"status:204", "licence_service_protocol",
       "the licence service answered 204 for lmr-t1/weights.bin"},
      {"status:304", "licence_service_protocol",
       "the licence service answered 304 for lmr-t1/weights.bin"},
  };
  for (const Case& c : cases) {
    ScriptedRun run(kBigFile, {c.mode});
    Outcome o = download(*run.library);
    EXPECT_EQ(o.state, "failed");
    EXPECT_EQ(o.code, c.code) << c.mode;
    EXPECT_EQ(o.message, c.message) << c.mode;
  }

  TempDir ws;
  ModelLibrary down(test_manifest(), "http://127.0.0.1:1");
  down.set_folder(ws.path());
  Outcome o = download(down);
  EXPECT_EQ(o.code, "licence_service_unreachable");
  EXPECT_EQ(o.message.find("couldn't reach the licence service: "), 0u) << o.message;
  EXPECT_EQ(o.message.find(kCredential), std::string::npos);
}

TEST(ModelDownload, AcceptsWhatIsAlreadyOnDisk) {
  reset_server();
  TempDir ws;
  const fs::path models = models_of(ws);
  // Intact but not recorded: hashed and recorded, not fetched.
  write_bytes(models / kBigFile, served_bytes(kBigFile));
  // The right size with other bytes: fetched, and the rename replaces it.
  std::string other = served_bytes(kVocabFile);
  other[0] = static_cast<char>(other[0] ^ 1);
  write_bytes(models / kVocabFile, other);
  // A partial file that is already whole: hashed and installed without a request.
  write_bytes(models / (std::string(kPictureFile) + ".part"), served_bytes(kPictureFile));
  // A record of another pack version counts for nothing and is not carried over.
  write_bytes(
      models / kPackVerifiedFileName,
      R"({"files": {"old/file.bin": {"blob_sha256": "ab", "bytes": 1}}, "pack_version": "v2"})");

  auto library = test_library(ws.path());
  EXPECT_EQ(download(*library).state, "complete");
  Json log = server_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["path"], "/svc/api/licence/model-file/lmr-t1/tok/vocab.json");
  EXPECT_EQ(slurp(models / kVocabFile), served_bytes(kVocabFile));
  EXPECT_EQ(slurp(models / kPictureFile), served_bytes(kPictureFile));
  check_record_with_tools(models, 3);

  // A recorded file whose size on disk changed is fetched again.
  reset_server();
  write_bytes(models / kPictureFile, "short");
  EXPECT_EQ(download(*library).state, "complete");
  EXPECT_EQ(server_log().size(), 1u);
  EXPECT_EQ(slurp(models / kPictureFile), served_bytes(kPictureFile));
}

TEST(ModelDownload, FailuresBeforeAnyRequest) {
  reset_server();
  {
    ModelLibrary library(test_manifest(), server_base());
    Outcome o = download(library);
    EXPECT_EQ(o.code, "internal");
    EXPECT_EQ(o.message, "the model library is not configured in this build");
  }
  {
    // A file where the pack's folder should be.
    TempDir ws;
    write_bytes(models_of(ws) / "lmr-t1", "not a folder");
    auto library = test_library(ws.path());
    Outcome o = download(*library);
    EXPECT_EQ(o.code, "internal");
    EXPECT_EQ(o.message.find("could not create " + (models_of(ws) / "lmr-t1").string() + ": "), 0u)
        << o.message;
  }
  {
    // A file where the models folder should be: the user's to move.
    TempDir ws;
    write_bytes(models_of(ws), "not a folder");
    auto library = test_library(ws.path());
    Outcome o = download(*library);
    EXPECT_EQ(o.code, "validation");
    EXPECT_EQ(o.message,
              "could not create the models directory: it is a file, not a folder — move that "
              "file out of the workspace folder, and the folder is made again at the next try");
  }
  {
    // An empty manifest: the folder is made, nothing is asked, and it is complete.
    TempDir ws;
    ModelLibrary library(ParsedManifest{{}, "v3"}, server_base());
    library.set_folder(ws.path());
    run_model_download(library, kCredential);
    EXPECT_EQ(library.download_state().state, DownloadPhase::Complete);
    EXPECT_TRUE(fs::is_directory(models_of(ws)));
  }
  EXPECT_EQ(server_log().size(), 0u);
}

}  // namespace
}  // namespace loomaris::ai
