// A small test pack served by the loopback model-file server
// (tests/standins/model_file_server.py), and the model library that fetches it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "ai/model_library.hpp"
#include "base/json_value.hpp"

namespace loomaris::ai::testing {

// The pack's files in manifest order: a file larger than the download's
// buffer, a file in a nested folder, a small picture.
inline constexpr const char* kBigFile = "lmr-t1/weights.bin";
inline constexpr uint64_t kBigBytes = 600'000;
inline constexpr const char* kVocabFile = "lmr-t1/tok/vocab.json";
inline constexpr const char* kPictureFile = "silhouettes/tee.png";
inline constexpr const char* kCredential = "s3cret-token";

// The test manifest: the three files with their real sizes and digests.
const ParsedManifest& test_manifest();
// The exact bytes the server serves for a manifest path.
const std::string& served_bytes(const std::string& path);

// The server's two addresses (two origins on 127.0.0.1); empty when it did not start.
const std::string& server_base();
const std::string& other_server_base();

// Forgets the scripts and the request log of the server.
void reset_server();
// Sets the modes of the next requests of each path: {"path": ["cut:1000", "ok"]}.
void script_server(const Json& modes);
// Every file request seen since the last reset: {port, path, authorization, range}.
Json server_log();

// A library of the test manifest on `workspace`, its files served under
// server_base() + "/svc".
std::shared_ptr<ModelLibrary> test_library(const std::filesystem::path& workspace);

// A file's bytes, "" when it cannot be read.
std::string slurp(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace loomaris::ai::testing
