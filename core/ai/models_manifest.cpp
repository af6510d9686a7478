/*
 * Turns the manifest text compiled into the program into one flat list of files and a pack
 * version. Bad JSON syntax throws, while a missing or mistyped member falls back to a default. The
 * process-wide copy goes through the same parser, and an exception there ends the process.
 */
#include "ai/models_manifest.hpp"

#include <cstdio>
#include <cstdlib>

#include "json/stored_json.hpp"
#include "json/strict_reader.hpp"
#include "text/number_text.hpp"

namespace loomaris::ai {

namespace {

constexpr std::string_view kBuiltInManifest =
#include "ai/models_manifest_text.inc"
    ;

// Negative numbers, fractions and numbers written as text give none, so each caller picks its own
// default.
std::optional<uint64_t> as_u64(const Json& v) {
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  if (v.is_number_integer() && v.get<int64_t>() >= 0)
    return static_cast<uint64_t>(v.get<int64_t>());
  return std::nullopt;
}

}  // namespace

ParsedManifest parse_models_manifest_text(std::string_view text) {
  const Json doc = json::parse_strict(text);
  ParsedManifest out;
  uint64_t version = 3;
  if (doc.is_object() && doc.contains("version")) {
    if (std::optional<uint64_t> v = as_u64(doc["version"])) version = *v;
  }
  out.pack_version = "v" + text::uint_to_text(version);
  if (!doc.is_object() || !doc.contains("packs") || !doc["packs"].is_array()) return out;
  for (const Json& pack : doc["packs"]) {
    if (!pack.is_object() || !pack.contains("files") || !pack["files"].is_array()) continue;
    for (const Json& f : pack["files"]) {
      // An entry that is not an object still adds a file, with empty texts and 0 bytes, so no
      // entry of a readable pack drops out.
      ModelFile file;
      if (f.is_object()) {
        file.path = json::get_string(f, "path").value_or("");
        file.sha256 = json::get_string(f, "sha256").value_or("");
        if (f.contains("bytes")) file.bytes = as_u64(f["bytes"]).value_or(0);
      }
      out.files.push_back(std::move(file));
    }
  }
  return out;
}

ParsedManifest parse_models_manifest() {
  return parse_models_manifest_text(kBuiltInManifest);
}

const ParsedManifest& built_in_models_manifest() {
  // A static local is initialised once even when several threads call first; later calls share the
  // same object.
  static const ParsedManifest manifest = [] {
    try {
      return parse_models_manifest();
    } catch (const std::exception&) {
      std::fputs("bundled models manifest parses\n", stderr);
      std::abort();
    }
  }();
  return manifest;
}

}  // namespace loomaris::ai
