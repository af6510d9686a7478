/*
 * Reads the marker of a staged restore, lists a folder's files and moves single files into place,
 * keeping no state between calls. The marker read answers none on failure, while listing and
 * moving throw CoreError::io with the path and the system's reason. A move tries a plain rename
 * first and falls back to a synced copy beside the destination.
 */
#include "workspace/restore_files.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "base/core_error.hpp"
#include "base/dates.hpp"
#include "json/strict_reader.hpp"
#include "workspace/file_bytes.hpp"
#include "workspace/file_walk.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throw_io(const std::string& what, const fs::path& p, const std::error_code& ec) {
  throw CoreError::io(what + " " + p.string() + ": " + ec.message());
}

}  // namespace

// A caller cannot tell a missing marker from a damaged one, but a marker holding JSON null still
// counts as present.
std::optional<Json> read_pending_restore_marker(const fs::path& workspace) {
  fs::path marker = workspace / kPendingRestoreDir / kRestoreMarkerFileName;
  std::error_code ec;
  if (!fs::is_regular_file(marker, ec)) return std::nullopt;
  std::ifstream in(marker, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return json::try_parse_strict(bytes);
}

void list_files_recursive(const fs::path& folder, const std::string& prefix,
                          std::vector<std::string>& names) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) throw_io("cannot list", folder, ec);
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) throw_io("cannot list", folder, ec);
    // The link itself is looked at, not its target, so the recursion cannot leave the folder or
    // loop through a link.
    fs::file_status st = it->symlink_status(ec);
    if (ec) throw_io("cannot read", it->path(), ec);
    std::string name = it->path().filename().string();
    std::string rel = prefix.empty() ? name : prefix + "/" + name;
    if (fs::is_directory(st)) {
      // With prefix "files", folder "a" is walked with prefix "files/a", so its "b.txt" becomes
      // "files/a/b.txt"; an empty folder adds no name.
      list_files_recursive(it->path(), rel, names);
    } else {
      names.push_back(std::move(rel));
    }
  }
  // A failed increment makes the iterator equal to end, so without this check a list cut short
  // would pass for a whole one.
  if (ec) throw_io("cannot list", folder, ec);
}

void move_file_replacing(const fs::path& source, const fs::path& destination) {
  std::error_code ec;
  fs::path parent = destination.parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) throw_io("cannot create the folder", parent, ec);
  }
  fs::file_status dest_status = fs::symlink_status(destination, ec);
  // A missing destination is no directory either and goes on to the rename, which resets ec.
  if (fs::is_directory(dest_status)) {
    throw_io("cannot replace", destination, std::make_error_code(std::errc::is_a_directory));
  }
  fs::rename(source, destination, ec);
  if (!ec) return;

  // Another file system: copy beside the destination first so that it is only
  // ever replaced whole, and the source goes only once that copy is on the
  // disk under the destination's name: a kill or a power cut on the way
  // leaves the source whole, with or without its copy.
  fs::path temp = destination;
  temp += ".moving.part";
  auto fail = [&temp](const std::string& what, const fs::path& p, const std::error_code& error) {
    // A separate code, because `error` refers to the caller's ec, whose message is still to be
    // reported.
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw_io(what, p, error);
  };
  fs::remove(temp, ec);  // a leftover of a copy cut short, or a link planted there
  if (ec) throw_io("cannot remove", temp, ec);
  // copy_file would follow a link and store its target's bytes instead.
  const bool link = fs::is_symlink(fs::symlink_status(source, ec));
  if (link) {
    fs::copy_symlink(source, temp, ec);
  } else {
    fs::copy_file(source, temp, ec);
  }
  if (ec) fail("cannot copy " + source.string() + " to", temp, ec);
  if (!link) {
    try {
      sync_file_to_disk(temp);
    } catch (const CoreError&) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      throw;
    }
  }
  fs::rename(temp, destination, ec);
  if (ec) fail("cannot move a file onto", destination, ec);
  // The new name is an entry of the parent folder, so that folder is synced before the source
  // goes; a bare file name has an empty parent, hence ".".
  sync_file_to_disk(parent.empty() ? fs::path(".") : parent);
  fs::remove(source, ec);
  if (ec) throw_io("cannot remove", source, ec);
}

std::string now_iso8601() {
  return format_unix_time_iso(unix_now_secs());
}

}  // namespace loomaris::workspace
