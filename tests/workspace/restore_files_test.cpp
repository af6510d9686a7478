// The workspace walk, the time stamps and the start-up restore file helpers.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>

#include "base/core_error.hpp"
#include "support/workspace_fixture.hpp"
#include "text/number_text.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/restore_files.hpp"

namespace fs = std::filesystem;
using namespace loomaris;
using loomaris::testing::TempDir;

namespace {

// Creates the parent folders first, so a test can name a nested path such as "sub/b.txt" straight
// away. Writing to an existing path replaces its content, which the marker test uses to swap one
// marker text for another.
void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A path that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A listening Unix socket at `path` (its descriptor, or -1 when the path is too
// long for a socket address).
int bind_unix_socket(const fs::path& path) {
  // The zero fill matters: the copy below adds no terminator, so the byte after the path must
  // already be zero.
  sockaddr_un addr{};
  // Refusing equality keeps one byte for that terminator: with a 108-byte sun_path the longest
  // path taken is 107 bytes.
  if (path.native().size() >= sizeof(addr.sun_path)) return -1;
  addr.sun_family = AF_UNIX;
  path.native().copy(addr.sun_path, sizeof(addr.sun_path) - 1);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  // bind is what creates the socket's entry in the folder, and that entry is what the walk has to
  // pass over.
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// 1797414480 is 20803 whole days and 35280 seconds after the epoch, and 35280 seconds are 9 h 48
// min, hence "094800". The clock has no fixed value to compare with, so it only gets a lower
// bound, and the ISO form is checked by its length, that of "2026-12-16T09:48:00Z".
TEST(CompactStamp, FormsOfKnownInstants) {
  EXPECT_EQ(workspace::compact_utc_stamp(0), "19700101-000000");
  EXPECT_EQ(workspace::compact_utc_stamp(1797414480), "20261216-094800");
  EXPECT_GE(workspace::unix_now_secs(), 1700000000);
  EXPECT_EQ(workspace::now_iso8601().size(), 20u);
}

TEST(WorkspaceWalk, LeavesOutTheRightNamesAndSortsByBytes) {
  TempDir dir;
  const fs::path& w = dir.path();
  for (const char* f :
       {"loomaris.db", "loomaris.db-wal", "loomaris.db-shm", "loomaris.db.pre-v2-backup",
        "backups/x.zip", "models/m.bin", "support/s.zip", "pending-restore/marker.json",
        "files/a.pdf", "exports/b.pdf", "notes.txt", "exports/backups/k.txt", "backups2",
        "sub/report.part", "sub/cache-wal", "sub/x-journal", "sub/report.PART"}) {
    write(w / f, "x");
  }
  fs::create_directory_symlink("/tmp", w / "linked");
  fs::create_directories(w / "empty");
  // The folder names count only at the top and only as whole names, so "exports/backups/k.txt" and
  // "backups2" stay, while the .part, -wal and -journal endings are left out in subfolders too.
  // Endings are case-sensitive, which keeps "report.PART". In byte order '.' comes before 'a', so
  // "exports/b.pdf" precedes "exports/backups/k.txt".
  std::vector<std::string> expected = {"backups2",    "exports/b.pdf", "exports/backups/k.txt",
                                       "files/a.pdf", "notes.txt",     "sub/report.PART"};
  EXPECT_EQ(workspace::list_workspace_files(w), expected);
  // A missing workspace is an empty list here, whereas list_files_recursive throws for a missing
  // folder.
  EXPECT_TRUE(workspace::list_workspace_files(w / "missing").empty());
  for (const char* rel : {"loomaris.db", "models/a", "pending-restore/x", "a/b-wal", "x.part"}) {
    EXPECT_TRUE(workspace::is_left_out_of_workspace_walk(rel)) << rel;
  }
  // The database's own name is special only at the top of the workspace, so "a/loomaris.db" is an
  // ordinary file.
  for (const char* rel : {"exports/models/a", "loomaris.dbx", "a/loomaris.db", "x.PART"}) {
    EXPECT_FALSE(workspace::is_left_out_of_workspace_walk(rel)) << rel;
  }
}

// Only regular files reached through real folders: a FIFO, a socket or a link
// (to a file or a folder, inside or outside) is neither listed nor followed.
TEST(WorkspaceWalk, ListsOnlyRegularFilesAndFollowsNoLinks) {
  TempDir dir, outside;
  const fs::path& w = dir.path();
  write(w / "a.txt", "a");
  write(w / "sub" / "b.txt", "b");
  write(outside.path() / "secret.txt", "s");
  ASSERT_EQ(mkfifo((w / "pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((w / "sub" / "pipe").c_str(), 0600), 0);
  fs::create_symlink(w / "a.txt", w / "link-inside");
  fs::create_symlink(outside.path() / "secret.txt", w / "sub" / "link-outside");
  fs::create_directory_symlink(outside.path(), w / "linked-folder");
  const int socket_fd = bind_unix_socket(w / "sock");
  EXPECT_EQ(workspace::list_workspace_files(w), (std::vector<std::string>{"a.txt", "sub/b.txt"}));
  // With a path too long for a socket address there is no socket in the folder, and the other
  // checks still hold.
  if (socket_fd >= 0) close(socket_fd);
}

// A name that is not UTF-8 is listed as its bytes, so it still opens its file.
TEST(WorkspaceWalk, NamesThatAreNotUtf8KeepTheirBytes) {
  TempDir dir;
  // The byte 0xff never occurs in valid UTF-8. A hex escape runs on over every hex digit after it,
  // so the character that follows must not be one; here it is a dot.
  write(dir.path() / std::string("bad\xff.txt"), "x");
  write(dir.path() / "sub\xfe" / "in.txt", "y");
  auto list = workspace::list_workspace_files(dir.path());
  EXPECT_EQ(list, (std::vector<std::string>{"bad\xff.txt", "sub\xfe/in.txt"}));
  std::vector<std::string> names;
  workspace::list_files_recursive(dir.path() / "sub\xfe", "p\xff", names);
  EXPECT_EQ(names, std::vector<std::string>{"p\xff/in.txt"});
}

TEST(WorkspaceWalk, UnreadableFolderIsAnIoError) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  TempDir dir;
  write(dir.path() / "locked/a.txt", "x");
  chmod((dir.path() / "locked").c_str(), 0);
  EXPECT_THROW(workspace::list_workspace_files(dir.path()), CoreError);
  // Gives the mode back so the folder can be emptied when the test ends. The check above is an
  // EXPECT, so this line runs even if it fails.
  chmod((dir.path() / "locked").c_str(), 0755);
}

TEST(RestoreMarker, AnyJsonIsAMarkerAndAnythingElseIsNone) {
  TempDir dir;
  EXPECT_FALSE(workspace::read_pending_restore_marker(dir.path()));
  fs::path marker = dir.path() / "pending-restore/marker.json";
  write(marker, "[]");
  EXPECT_EQ(*workspace::read_pending_restore_marker(dir.path()), Json::array());
  write(marker, "{\"source_file\":\"b.zip\"}");
  EXPECT_EQ((*workspace::read_pending_restore_marker(dir.path()))["source_file"], "b.zip");
  write(marker, "not json");
  EXPECT_FALSE(workspace::read_pending_restore_marker(dir.path()));
  // The file has to go first, since a folder cannot be created at its path. A folder in the
  // marker's place then counts as no marker.
  fs::remove(marker);
  fs::create_directories(marker);
  EXPECT_FALSE(workspace::read_pending_restore_marker(dir.path()));
}

TEST(ListFilesRecursive, ListsFilesDepthFirstWithPrefix) {
  TempDir dir;
  write(dir.path() / "a.txt", "1");
  write(dir.path() / "sub/b.txt", "2");
  fs::create_directory_symlink(dir.path() / "sub", dir.path() / "link");
  std::vector<std::string> names;
  workspace::list_files_recursive(dir.path(), "", names);
  // Sorted here so the check does not depend on the order in which a folder yields its entries.
  // Unlike the workspace walk, this listing does name a link, but as one entry and without
  // entering it.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "link", "sub/b.txt"}));
  names.clear();
  workspace::list_files_recursive(dir.path() / "sub", "p", names);
  EXPECT_EQ(names, (std::vector<std::string>{"p/b.txt"}));
  EXPECT_THROW(workspace::list_files_recursive(dir.path() / "none", "", names), CoreError);
}

TEST(MoveFileReplacing, ReplacesCreatesFoldersAndRefusesAFolder) {
  TempDir dir;
  const fs::path& w = dir.path();
  write(w / "src1", "new");
  write(w / "dest", "old");
  workspace::move_file_replacing(w / "src1", w / "dest");
  EXPECT_EQ(read(w / "dest"), "new");
  EXPECT_FALSE(fs::exists(w / "src1"));

  write(w / "src2", "deep");
  workspace::move_file_replacing(w / "src2", w / "a/b/c.txt");
  EXPECT_EQ(read(w / "a/b/c.txt"), "deep");

  write(w / "src3", "x");
  fs::create_directories(w / "folder/inner");
  // The refusal must leave both sides as they were: the source still in place and the folder with
  // its content.
  EXPECT_THROW(workspace::move_file_replacing(w / "src3", w / "folder"), CoreError);
  EXPECT_TRUE(fs::exists(w / "src3"));
  EXPECT_TRUE(fs::is_directory(w / "folder/inner"));
}

TEST(MoveFileReplacing, FailedMoveKeepsTheDestination) {
  TempDir dir;
  write(dir.path() / "dest", "old");
  EXPECT_THROW(workspace::move_file_replacing(dir.path() / "missing", dir.path() / "dest"),
               CoreError);
  EXPECT_EQ(read(dir.path() / "dest"), "old");
  // The temporary name ends in .part, an ending the workspace walk leaves out.
  EXPECT_FALSE(fs::exists(dir.path() / "dest.moving.part"));
}

TEST(MoveFileReplacing, AcrossFileSystemsCopiesBesideTheDestination) {
  // /dev/shm is a tmpfs on Linux; the temporary folder usually is not.
  std::error_code ec;
  if (!fs::is_directory("/dev/shm", ec)) GTEST_SKIP() << "no second file system";
  TempDir dir;
  // The process id keeps test runs at the same moment from sharing one source file.
  fs::path src = fs::path("/dev/shm") / ("loomaris-move-" + text::int_to_text(getpid()));
  write(src, "across");
  write(dir.path() / "dest", "old");
  workspace::move_file_replacing(src, dir.path() / "dest");
  EXPECT_EQ(read(dir.path() / "dest"), "across");
  EXPECT_FALSE(fs::exists(src));
  EXPECT_FALSE(fs::exists(dir.path() / "dest.moving.part"));

  // A link goes as a link, never as what it points to.
  fs::create_symlink(dir.path() / "dest", src);
  // The first move took the source away, which freed its path for the link created above.
  workspace::move_file_replacing(src, dir.path() / "link");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
  EXPECT_EQ(fs::read_symlink(dir.path() / "link"), dir.path() / "dest");
  // symlink_status looks at the link itself. A plain exists(src) would follow a link left behind
  // to "dest" and so would not test the link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(src)));
}
