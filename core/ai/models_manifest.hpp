// The built-in model manifest: which files make up the model library, with
// their sizes and digests. Compiled into the program, parsed once per process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace loomaris::ai {

struct ModelFile {
  std::string path;  // relative to the models folder, "/" between parts
  uint64_t bytes = 0;
  std::string sha256;  // 64 lower-case hex digits
};

struct ParsedManifest {
  std::vector<ModelFile> files;  // every pack's files, in manifest order
  std::string pack_version;      // "v" and the manifest's version
};

// Reads a manifest text leniently: missing or mistyped members read as empty
// text, 0, version 3 or no files. Throws CoreError::json when it is not JSON.
ParsedManifest parse_models_manifest_text(std::string_view text);

// The built-in text, parsed.
ParsedManifest parse_models_manifest();

// The process-wide parse of the built-in text, made on first use.
const ParsedManifest& built_in_models_manifest();

}  // namespace loomaris::ai
