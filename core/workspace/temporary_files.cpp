#include "workspace/temporary_files.hpp"

#include <chrono>
#include <string_view>
#include <system_error>
#include <vector>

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

// The database copy may leave its own journal beside it: it shares the prefix.
constexpr TemporaryName kNames[] = {
    {TemporaryKind::DatabaseCopy, ".snapshot-", ".db"},
    {TemporaryKind::PartialArchive, ".archive-", ".zip.part"},
    {TemporaryKind::SpilledMember, ".member-", ".part"},
    {TemporaryKind::IncomingRestore, ".restore-incoming-", ""},
    {TemporaryKind::ReplacedRestore, ".restore-replaced-", ""},
};

int64_t unix_now_nanos() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  return ns < 0 ? 0 : ns;
}

}  // namespace

fs::path temporary_path(const fs::path& folder, TemporaryKind kind) {
  const TemporaryName* name = &kNames[0];
  for (const TemporaryName& n : kNames) {
    if (n.kind == kind) name = &n;
  }
  for (;;) {
    fs::path path = folder / (std::string(name->prefix) + text::int_to_text(unix_now_nanos()) +
                              std::string(name->suffix));
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return path;
  }
}

void remove_dead_temporaries(const fs::path& workspace) {
  const fs::path dir = workspace / kBackupsDir;
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(dir, ec))) return;
  fs::directory_iterator it(dir, ec);
  std::vector<fs::path> dead;
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    for (const TemporaryName& n : kNames) {
      if (name.rfind(n.prefix, 0) == 0) dead.push_back(it->path());
    }
  }
  for (const fs::path& p : dead) fs::remove_all(p, ec);
}

}  // namespace loomaris::workspace
