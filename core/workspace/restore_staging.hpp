// Staging a restore: a backup archive is checked and unpacked into
// pending-restore/ of the workspace, marker last. The live workspace is never
// touched; the next start moves the staged content into place.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "db/area_schema.hpp"

namespace loomaris::workspace {

class ReadOnlyFile;

// Checks and stages the archive; answers the staging result object. Its
// database is staged as one the program makes with the areas' schema
// `schema` (the one the workspace was opened with), holding the backup's
// rows (workspace/staged_database.hpp). Refusals are CoreError::validation;
// failures io, sql or json. The archive is read
// and unpacked a piece at a time, so memory stays bounded whatever its size;
// it is unpacked into a temporary folder carrying the name of `program`, the
// program staging it (temporary_files.hpp).
Json stage_restore(const std::filesystem::path& workspace, const std::string& source_file,
                   std::string_view archive, std::string_view program,
                   std::span<const db::AreaSchema> schema);
Json stage_restore_file(const std::filesystem::path& workspace, const std::string& source_file,
                        const ReadOnlyFile& archive, std::string_view program,
                        std::span<const db::AreaSchema> schema);

}  // namespace loomaris::workspace
