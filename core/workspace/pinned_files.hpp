// The files a backup's rows name, held by hard links in a scratch folder of
// the backups folder. They are pinned while the backup holds the workspace's
// write lock, the moment its database copy is taken: another program's board
// removal, invoice or export may unlink or replace a file right after, and
// the archive still reads, at leisure, the very file each row of the copy
// names. Where the file system makes no hard links, the file is copied.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/row_files.hpp"

namespace loomaris::workspace {

class PinnedFiles {
 public:
  // Makes the scratch folder in `backups_dir` (a temporary of `program`,
  // temporary_files.hpp). Throws CoreError::io.
  PinnedFiles(const std::filesystem::path& backups_dir, std::string_view program);
  // Removes the scratch folder and every link in it.
  ~PinnedFiles();
  PinnedFiles(const PinnedFiles&) = delete;
  PinnedFiles& operator=(const PinnedFiles&) = delete;

  // Pins the regular file of the workspace that `file` names, found beneath
  // the workspace folder without following a link. A file still waiting
  // under a part name to take that name (its row committed, the rename not
  // yet done, or a program killed between the two) counts as that file; of
  // several there, the one whose bytes the row records. A row whose file is
  // nowhere pins nothing. Throws CoreError::io when a file there cannot be
  // pinned.
  void pin(const std::filesystem::path& workspace, const RowFile& file);

  struct Pinned {
    std::string relative;          // the name the archive gives it
    std::filesystem::path source;  // the link (or copy) to read
  };
  // In the order pinned.
  const std::vector<Pinned>& pinned() const { return pinned_; }

 private:
  struct Folder;
  Folder* folder_of(const std::filesystem::path& workspace, const std::string& relative);

  // The folder of links now filled, made once the one before holds its share.
  int shard_for(size_t index);

  std::filesystem::path path_;
  int fd_ = -1;
  int shard_fd_ = -1;
  std::map<std::string, std::unique_ptr<Folder>> folders_;
  std::vector<Pinned> pinned_;
};

}  // namespace loomaris::workspace
