// Putting a file under a new name on file systems that lack rename's
// RENAME_NOREPLACE, hard links, or both (shared folders of virtual machines,
// some network shares): the name is taken only when free, and a file that
// holds it (a backup of the same second) is never replaced.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "base/new_name.hpp"
#include "workspace_test_util.hpp"

namespace loomaris {
namespace {

namespace fs = std::filesystem;
using workspace::test::slurp;
using workspace::test::spit;

template <int Err>
int lacking(int, const char*, int, const char*) {
  errno = Err;
  return -1;
}

int real_link(int from_dir, const char* from, int to_dir, const char* to) {
  return ::linkat(from_dir, from, to_dir, to, 0);
}

TEST(NewName, FallsBackWhereTheFileSystemLacksAWayAndNeverReplaces) {
  struct Case {
    const char* what;
    NewNameSteps steps;
  };
  const Case cases[] = {
      {"the system's own ways", system_new_name_steps()},
      {"no rename flag (EINVAL), hard links", {lacking<EINVAL>, real_link}},
      {"no rename flag, no hard links (EPERM)", {lacking<EINVAL>, lacking<EPERM>}},
      {"no renameat2 (ENOSYS), no hard links (EOPNOTSUPP)", {lacking<ENOSYS>, lacking<EOPNOTSUPP>}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    spit(dir.path() / "first.part", "first");
    spit(dir.path() / "second.part", "second");

    EXPECT_EQ(rename_to_new_name(fd, "first.part", fd, "Backup.zip", c.steps), 0);
    EXPECT_EQ(slurp(dir.path() / "Backup.zip"), "first");
    EXPECT_FALSE(fs::exists(dir.path() / "first.part"));

    // A second file of the same name finds it taken and goes under the next.
    EXPECT_EQ(rename_to_new_name(fd, "second.part", fd, "Backup.zip", c.steps), EEXIST);
    EXPECT_EQ(slurp(dir.path() / "Backup.zip"), "first");
    EXPECT_EQ(slurp(dir.path() / "second.part"), "second");
    EXPECT_EQ(rename_to_new_name(fd, "second.part", fd, "Backup-2.zip", c.steps), 0);
    EXPECT_EQ(slurp(dir.path() / "Backup-2.zip"), "second");

    // A failure that is not the file system's lack is answered as it is,
    // and leaves no name behind.
    EXPECT_EQ(rename_to_new_name(fd, "gone.part", fd, "Backup-3.zip", c.steps), ENOENT);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "Backup-3.zip")));
    ::close(fd);
  }
}

}  // namespace
}  // namespace loomaris
