// The list of ordinary workspace files (what a backup and the safety copy
// carry) and the clock readings written into file names and manifests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace loomaris::workspace {

// The system clock in whole Unix seconds; never negative.
int64_t unix_now_secs();

// "YYYYMMDD-HHMMSS" in UTC, e.g. 20261216-094800.
std::string compact_utc_stamp(int64_t seconds);

// A file or folder name as UTF-8 text, each byte that is not part of a valid
// sequence replaced by U+FFFD.
std::string name_to_text(std::string_view raw);

// True when the workspace walk leaves out the file at this relative path
// ("/" between parts): the top-level folders backups, pending-restore, support
// and models, the live database and its pre-migration copy, and at any depth
// names ending in ".part", "-wal", "-shm" or "-journal".
bool is_left_out_of_workspace_walk(std::string_view relative_path);

// True when the relative path names a folder the workspace keeps directly
// inside it (backups, pending-restore, support, models, programs, exports,
// generations, board): a file there would stop what writes into it.
bool is_workspace_folder_name(std::string_view relative_path);

// Sorted (byte order) relative paths of the workspace files that belong in a
// backup: regular files only, found through real folders (symbolic links are
// neither followed nor listed; FIFOs, sockets and device nodes are skipped). A folder that does not
// exist gives an empty list; a folder or entry that cannot be read throws CoreError::io.
// Each name is kept as its bytes, so that a name that is not UTF-8 still
// opens its file; name_to_text makes it readable where it is shown.
std::vector<std::string> list_workspace_files(const std::filesystem::path& workspace);

// The same list without anything below the folders whose files the
// database's rows name (exports, generations, board): a backup takes those
// from its own rows, and another program may be changing them meanwhile.
std::vector<std::string> list_workspace_files_outside_row_folders(
    const std::filesystem::path& workspace);

// True when the relative path's first part is one of the folders whose files
// the database's rows name (exports, generations, board).
bool is_in_row_folder(std::string_view relative_path);

// The recursive step: appends the files below `folder`, whose relative path is
// `relative` (empty for the workspace folder itself), in name order; with
// `row_folders` false, the folders whose files rows name are left out.
void walk_workspace_files(const std::filesystem::path& folder, const std::string& relative,
                          std::vector<std::string>& out, bool row_folders = true);

}  // namespace loomaris::workspace
