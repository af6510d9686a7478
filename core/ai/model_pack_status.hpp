// What the model library holds on disk: each manifest file missing, partly
// fetched, present but unverified, or verified, and the download's phase.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "ai/model_library.hpp"
#include "base/json_value.hpp"

namespace loomaris::ai {

inline constexpr const char* kPackVerifiedFileName = ".pack-verified.json";

struct VerifiedEntry {
  uint64_t bytes = 0;
  std::string sha256;
};
using PackVerifiedRecord = std::map<std::string, VerifiedEntry>;

// The size of a regular file, or none when it cannot be read.
std::optional<uint64_t> file_size_on_disk(const std::filesystem::path& path);

// The verification record of the models folder; empty when it is missing,
// unreadable, not JSON or written for another pack version.
PackVerifiedRecord read_pack_verified(const std::filesystem::path& models_folder,
                                      const ModelLibrary& library);

// The record lists the file with the manifest's size and digest, and the
// installed file has that size on disk.
bool pack_file_recorded(const std::filesystem::path& models_folder,
                        const PackVerifiedRecord& record, const ModelFile& file);

// The status document. Never fails: what cannot be examined counts as absent.
Json model_pack_status(const ModelLibrary& library);

}  // namespace loomaris::ai
