/*
 * Names the temporaries of long writes and clears away those left by programs that have ended.
 * Both halves rest on the table kNames: temporary_path builds a name from a kind's prefix, the
 * program's name and the clock, and remove_dead_temporaries reads the program back out of such a
 * name to decide whether its owner still runs. A change to the name's form must therefore be made
 * in both.
 */
#include "workspace/temporary_files.hpp"

#include <chrono>
#include <string>
#include <system_error>
#include <vector>

#include "frame/program_hold.hpp"
#include "text/number_text.hpp"
#include "workspace/backup.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

struct TemporaryName {
  TemporaryKind kind;
  std::string_view prefix;
  std::string_view suffix;
};

// "{prefix}{program}-{nanoseconds}{suffix}". The database copy may leave its
// own journal beside it: it shares the prefix.
constexpr TemporaryName kNames[] = {
    {TemporaryKind::DatabaseCopy, ".snapshot-", ".db"},
    {TemporaryKind::PartialArchive, ".archive-", ".zip.part"},
    {TemporaryKind::SpilledMember, ".member-", ".part"},
    {TemporaryKind::PinnedFiles, ".pinned-", ""},
    {TemporaryKind::IncomingRestore, ".restore-incoming-", ""},
    {TemporaryKind::ReplacedRestore, ".restore-replaced-", ""},
};

// A clock set before 1970 counts as 0, so the number never brings a "-" of its own into the name.
int64_t unix_now_nanos() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  return ns < 0 ? 0 : ns;
}

// The program part of a temporary's name after its prefix: up to its second
// "-" (a program's name holds the first); empty for a name without two, as
// older versions wrote them.
std::string_view program_of(std::string_view rest) {
  // For example, "prog-12-1700.db" gives "prog-12".
  const size_t first = rest.find('-');
  if (first == std::string_view::npos) return {};
  const size_t second = rest.find('-', first + 1);
  return second == std::string_view::npos ? std::string_view() : rest.substr(0, second);
}

}  // namespace

fs::path temporary_path(const fs::path& folder, TemporaryKind kind, std::string_view program) {
  const TemporaryName* name = &kNames[0];
  for (const TemporaryName& n : kNames) {
    if (n.kind == kind) name = &n;
  }
  // Nothing is created here, so the caller has to create the path exclusively. symlink_status
  // makes a dangling link count as taken; the next round reads the clock again.
  for (;;) {
    fs::path path = folder / (std::string(name->prefix) + std::string(program) + "-" +
                              text::int_to_text(unix_now_nanos()) + std::string(name->suffix));
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return path;
  }
}

void remove_dead_temporaries(const fs::path& workspace, std::string_view program) {
  const fs::path dir = workspace / kBackupsDir;
  std::error_code ec;
  // The folder's own status is read, not a link's target: if the backups folder is a link, nothing
  // behind it is removed.
  if (!fs::is_directory(fs::symlink_status(dir, ec))) return;
  fs::directory_iterator it(dir, ec);
  // Collected first and removed afterwards, so the folder does not change under its iterator.
  std::vector<fs::path> dead;
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    for (const TemporaryName& n : kNames) {
      if (name.rfind(n.prefix, 0) != 0) continue;
      const std::string_view owner = program_of(std::string_view(name).substr(n.prefix.size()));
      // Without the empty test, a caller without a name would match names that hold no program.
      const bool own = !program.empty() && owner == program;
      if (own || !frame::program_is_running(workspace, owner)) dead.push_back(it->path());
      break;
    }
  }
  // Each removal stands alone: an error in one does not stop the next.
  for (const fs::path& p : dead) fs::remove_all(p, ec);
}

}  // namespace loomaris::workspace
