/*
 * Builds a small pack of generated files, writes it to a temporary folder and serves it with a
 * loopback server, which starts on first use and is then shared by the tests of the process. The
 * manifest, the files on disk and the bytes that tests compare against come from one in-memory
 * map, so they cannot drift apart. Scripts and the request log live in the server and outlast a
 * test, so a test calls reset_server before it sets scripts or counts requests.
 */
#include "model_server_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "base/digest.hpp"
#include "json/strict_reader.hpp"
#include "service/http_transport.hpp"
#include "support/loopback_server.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::ai::testing {

namespace fs = std::filesystem;

namespace {

// Bytes that no two files share and no pattern makes easy to fake.
std::string pseudo_random_bytes(size_t count, uint32_t seed) {
  std::string out(count, '\0');
  uint32_t x = seed;
  for (char& c : out) {
    // Unsigned overflow wraps, as this generator needs. The top byte is taken because the low bits
    // repeat after few steps. Seed 1 first gives x = 1015568748, whose top byte is 60, the
    // character '<'.
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

const std::map<std::string, std::string>& pack() {
  static const std::map<std::string, std::string> files = {
      {kBigFile, pseudo_random_bytes(kBigBytes, 1)},
      {kVocabFile, pseudo_random_bytes(1'500, 2)},
      {kPictureFile, pseudo_random_bytes(5'669, 3)},
  };
  return files;
}

struct Served {
  // Declared before the server so that it is destroyed after it: the folder outlives the server
  // that reads from it.
  loomaris::testing::TempDir root;
  std::unique_ptr<loomaris::testing::LoopbackServer> server;
  Served() {
    for (const auto& [path, bytes] : pack()) write_bytes(root.path() / path, bytes);
    server = std::make_unique<loomaris::testing::LoopbackServer>("model_file_server.py",
                                                                 std::vector{root.path().string()});
  }
};

Served& served() {
  static Served s;
  return s;
}

service::HttpServiceTransport& control() {
  static service::HttpServiceTransport t;
  return t;
}

}  // namespace

const ParsedManifest& test_manifest() {
  static const ParsedManifest manifest = [] {
    ParsedManifest m;
    m.pack_version = "v3";
    // Listed by hand because pack() sorts by path and would put the vocab file before the big one.
    for (const char* path : {kBigFile, kVocabFile, kPictureFile}) {
      const std::string& bytes = pack().at(path);
      m.files.push_back({path, bytes.size(), sha256_hex(bytes)});
    }
    return m;
  }();
  return manifest;
}

const std::string& served_bytes(const std::string& path) {
  return pack().at(path);
}

const std::string& server_base() {
  return served().server->base;
}

const std::string& other_server_base() {
  static const std::string none;
  const auto& bases = served().server->bases;
  return bases.size() > 1 ? bases[1] : none;
}

void reset_server() {
  // ASSERT returns from this function only; the calling test goes on.
  ASSERT_FALSE(server_base().empty()) << "the model file server did not start";
  control().post_json(server_base() + "/_reset", Json::object());
}

void script_server(const Json& modes) {
  control().post_json(server_base() + "/_script", modes);
}

Json server_log() {
  auto reply = control().get(server_base() + "/_log");
  if (auto* r = std::get_if<service::ServiceReply>(&reply)) return json::parse_strict(r->body);
  ADD_FAILURE() << "no request log";
  return Json::array();
}

std::shared_ptr<ModelLibrary> test_library(const fs::path& workspace) {
  auto library = std::make_shared<ModelLibrary>(test_manifest(), server_base() + "/svc");
  library->set_folder(workspace);
  return library;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace loomaris::ai::testing
