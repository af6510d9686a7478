// The folders directly inside the workspace folder that the system writes
// files into (exports, generations, backups, support, board,
// pending-restore), and the paths by which the database names the files in
// them.
//
// Each folder is opened beneath the workspace folder without following a
// link: a link planted in its place would send the files, and the password
// hashes inside a backup, to a folder outside the workspace.
//
// A stored path of a file inside the workspace is relative to it
// ("exports/x.pdf"), so a workspace restored or copied into another folder
// still finds its files. Older rows and sealed snapshots, which never change,
// hold absolute paths under the folder the workspace had then; they are read
// by their part below that folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"

namespace loomaris {

// Whether a path can be handed to the file system as the text it is: the
// system stops at a NUL, so a path holding one would name another file than
// every check of the whole text read (a ".pdf" after it, a folder before it).
bool is_whole_path_text(std::string_view path);

// The file a stored path names now: a relative path joined onto the workspace
// folder and an absolute one as it is, kept when its lexically normal form
// lies below the workspace folder; an absolute path elsewhere whose file lies
// directly inside a folder named exports, generations or board is taken as
// that folder and file of this workspace. None otherwise (empty, a NUL,
// outside the workspace by "..", any other absolute path).
std::optional<std::filesystem::path> workspace_file_of(const std::filesystem::path& workspace,
                                                       std::string_view stored_path);

// The file a stored path names directly inside the workspace's folder
// `folder` (exports, generations or board), found as workspace_file_of finds
// it, so that a path of an older folder of this workspace names its file here.
// None for anything else: a file deeper down or in another folder, the folder
// itself, or a folder that is a link (it would lead out of the workspace).
std::optional<std::filesystem::path> workspace_folder_file_of(
    const std::filesystem::path& workspace, std::string_view folder, std::string_view stored_path);

// The most bytes of a file's name before its suffix (".pdf", "-2.pdf") that
// the system makes from user text: far below the 255 bytes a file system
// takes, with room for the suffix and a part file's longer name.
inline constexpr size_t kMaxFileStemBytes = 120;

// A file's name before its suffix, made from a cleaned `user_part` and a
// fixed `tail` the name must keep (a mode word, a fingerprint): the user part
// cut on a UTF-8 boundary so that the two together fit kMaxFileStemBytes.
std::string file_stem_within_limit(std::string_view user_part, std::string_view tail = {});

// What the database stores for the file `name` the system wrote directly
// inside the workspace's folder `folder`: "folder/name".
std::string stored_workspace_path(std::string_view folder, std::string_view name);

// Why a folder of the workspace cannot be written into. A link or a file
// standing in its place is the user's to mend, so it is a refusal (400
// "validation") that says what to do; anything else (no permission) is an
// Io failure.
struct SubfolderProblem {
  CoreErrorKind kind;
  std::string why;
};

// `workspace / name`, made owner-only (0700) when missing. Throws, with a
// sentence that names the folder ("cannot write into {folder}: {why}"), the
// refusal of a planted link or a file in its place, or CoreError::io when it
// cannot be made.
std::filesystem::path workspace_subfolder(const std::filesystem::path& workspace,
                                          std::string_view name);

// The same check for a caller that words its own refusal: makes the folder
// when missing and answers why it cannot be written into, or none.
std::optional<SubfolderProblem> prepare_workspace_subfolder(const std::filesystem::path& workspace,
                                                            std::string_view name);

// A folder of the workspace held open for writing into: made when missing
// and opened beneath the workspace folder without following a link, so a
// link planted later cannot redirect what is written through it. Throws as
// workspace_subfolder.
class OpenSubfolder {
 public:
  OpenSubfolder(const std::filesystem::path& workspace, std::string_view name);
  ~OpenSubfolder();
  OpenSubfolder(const OpenSubfolder&) = delete;
  OpenSubfolder& operator=(const OpenSubfolder&) = delete;

  int fd() const { return fd_; }
  // The names of the entries in it now ("." and ".." left out); empty when
  // it cannot be listed.
  std::vector<std::string> entry_names() const;
  // `workspace / name`, for the texts and replies that name files in it.
  const std::filesystem::path& path() const { return path_; }
  // Its name inside the workspace ("exports").
  const std::string& name() const { return name_; }

 private:
  std::filesystem::path path_;
  std::string name_;
  int fd_ = -1;
};

}  // namespace loomaris
