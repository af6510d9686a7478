#include "workspace/open_workspace.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <system_error>

#include "ai/model_library.hpp"
#include "db/migrations.hpp"
#include "service/stored_credentials.hpp"
#include "workspace/restore_apply.hpp"
#include "workspace/temporary_files.hpp"

namespace loomaris::workspace {

CoreState open_workspace(const std::filesystem::path& folder) {
  // Everything this process writes is its user's alone: the database holds
  // the password hashes, a backup a copy of it, a PDF the label's designs.
  ::umask(077);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    throw CoreError::io("cannot create the workspace folder " + folder.string() + ": " +
                        ec.message());
  }
  // A folder made before by a wider mask is closed as well (a file system
  // without modes keeps its own rule).
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
  remove_dead_temporaries(folder);
  // A restore staged for this start goes in before the database is opened.
  if (std::optional<std::string> line = apply_staged_restore(folder)) {
    std::fprintf(stderr, "%s\n", line->c_str());
  }
  const std::filesystem::path db_path = folder / kDatabaseFileName;
  db::Connection db = db::Connection::open(db_path);
  db::take_pre_v2_copy(db, db_path);
  db::use_write_ahead_log(db);
  db::run_schema(db);
  // Said once at the start, naming the file and the reason, never a value.
  if (std::optional<std::string> problem = service::read_service_credentials().problem) {
    std::fprintf(stderr, "Loomaris: %s\n", problem->c_str());
  }
  CoreState core = new_core_state(std::move(db));
  core.workspace_dir = folder;
  core.models = std::make_shared<ai::ModelLibrary>();
  return core;
}

}  // namespace loomaris::workspace
