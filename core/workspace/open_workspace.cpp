#include "workspace/open_workspace.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "ai/model_library.hpp"
#include "db/foreign_schema.hpp"
#include "db/migrations.hpp"
#include "frame/program_hold.hpp"
#include "service/stored_credentials.hpp"
#include "workspace/restore_apply.hpp"
#include "workspace/restore_files.hpp"
#include "workspace/temporary_files.hpp"

namespace loomaris::workspace {

namespace {

// Gives the entry `name` of the open folder `mode` through a descriptor of
// its own, opened without following a link; an entry of another type than
// `folder` asks for is left as it is.
void close_entry(int top, const char* name, bool folder, mode_t mode) {
  const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (folder ? O_DIRECTORY : 0);
  const int fd = ::openat(top, name, flags);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))) {
    ::fchmod(fd, mode);
  }
  ::close(fd);
}

// A workspace copied in keeps the modes it had: its database files (the
// password hashes) become the owner's alone (0600) and its folders 0700,
// as a new workspace has them.
void close_to_owner(const std::filesystem::path& folder) {
  const int top = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return;
  const int listed = ::dup(top);
  DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
  if (!dir && listed >= 0) ::close(listed);
  const std::string database(kDatabaseFileName);
  while (dir) {
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const bool unknown = entry->d_type == DT_UNKNOWN;
    if (entry->d_type == DT_DIR || unknown) close_entry(top, entry->d_name, true, 0700);
    // The database with its -wal, -shm and -journal.
    if (entry->d_type != DT_DIR && name.rfind(database, 0) == 0) {
      close_entry(top, entry->d_name, false, 0600);
    }
  }
  if (dir) ::closedir(dir);
  ::close(top);
}

}  // namespace

CoreState open_workspace(const std::filesystem::path& folder,
                         std::span<const db::AreaSchema> schema) {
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
  close_to_owner(folder);
  // A restore staged for this start goes in before the database is opened,
  // and only while no other program has the workspace open: moving the
  // database under a running program would send its writes into the old one.
  // A start that cannot put back what an apply moved stops here: the
  // database is not where it belongs, and opening it would make a new one.
  std::optional<std::string> restore_line;
  bool alone = false;
  std::shared_ptr<frame::ProgramHold> program = frame::ProgramHold::take(
      folder, [&] { restore_line = apply_staged_restore(folder); }, &alone);
  // What programs killed part way left behind; another program's backup or
  // restore under way now keeps its own.
  remove_dead_temporaries(folder, program->name());
  if (alone) frame::remove_stale_program_files(folder);
  if (restore_line) std::fprintf(stderr, "%s\n", restore_line->c_str());
  if (!alone && read_pending_restore_marker(folder)) {
    std::fprintf(stderr,
                 "Loomaris: a staged restore waits until the other program on this workspace "
                 "closes\n");
  }
  const std::filesystem::path db_path = folder / kDatabaseFileName;
  // Two programs starting at once would both add the same columns: the
  // schema is brought up to date by one at a time.
  db::Connection db;
  std::vector<db::SchemaObject> removed;
  frame::run_at_start_gate(folder, [&] {
    db = db::Connection::open(db_path);
    db::take_pre_v2_copy(db, db_path);
    db::use_write_ahead_log(db);
    // A trigger or view restored before staging refused them would run on
    // the migrations' writes and every later one: it goes first.
    removed = db::drop_foreign_schema_objects(db);
    db::run_schema(db, schema);
  });
  if (!removed.empty()) {
    std::fprintf(stderr,
                 "Loomaris: removed code that Loomaris never makes from the workspace database "
                 "(%s)\n",
                 db::describe_schema_objects(removed).c_str());
  }
  // Said once at the start, naming the file and the reason, never a value.
  if (std::optional<std::string> problem = service::read_service_credentials().problem) {
    std::fprintf(stderr, "Loomaris: %s\n", problem->c_str());
  }
  CoreState core = new_core_state(std::move(db));
  core.workspace_dir = folder;
  core.program = std::move(program);
  core.schema = schema;
  core.models = std::make_shared<ai::ModelLibrary>();
  return core;
}

}  // namespace loomaris::workspace
