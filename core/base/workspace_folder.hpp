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

namespace loomaris {

// The file a stored path names now: a relative path joined onto the workspace
// folder and an absolute one as it is, kept when its lexically normal form
// lies below the workspace folder; an absolute path elsewhere whose file lies
// directly inside a folder named exports, generations or board is taken as
// that folder and file of this workspace. None otherwise (empty, a NUL,
// outside the workspace by "..", any other absolute path).
std::optional<std::filesystem::path> workspace_file_of(const std::filesystem::path& workspace,
                                                       std::string_view stored_path);

// What the database stores for the file `name` the system wrote directly
// inside the workspace's folder `folder`: "folder/name".
std::string stored_workspace_path(std::string_view folder, std::string_view name);

// `workspace / name`, made owner-only (0700) when missing. Throws
// CoreError::io with a sentence that names the folder when it is a link or
// not a folder, or when it cannot be made.
std::filesystem::path workspace_subfolder(const std::filesystem::path& workspace,
                                          std::string_view name);

// The same check for a caller that words its own refusal: makes the folder
// when missing and answers why it cannot be written into, or none.
std::optional<std::string> prepare_workspace_subfolder(const std::filesystem::path& workspace,
                                                       std::string_view name);

}  // namespace loomaris
