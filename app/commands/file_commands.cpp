/*
 * Copies a file out of the workspace, and hands documents and web links to the desktop through the
 * context's Launcher. Each command checks its text arguments before it touches the disk or the
 * launcher, and reports a refusal or a system error as a failure text meant for the user. Only the
 * copy is tied to the workspace folder; opening a file depends on its extension and on its being
 * there.
 */
#include "commands/file_commands.hpp"

#include <sys/stat.h>

#include <system_error>

#include "base/workspace_folder.hpp"
#include "text/unicode.hpp"

namespace loomaris::app {

namespace fs = std::filesystem;

namespace {

// Compares whole path components, so /data/ws2/a is not inside /data/ws although its text begins
// that way. Both paths must already be canonical, because links and ".." are not resolved here.
bool lies_inside(const fs::path& file, const fs::path& folder) {
  auto f = file.begin();
  for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
    if (f == file.end() || *f != *d) return false;
  }
  return true;
}

bool has_document_extension(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  size_t dot = name.rfind('.');
  // A leading dot marks a hidden file, not an extension, so ".pdf" is refused while "Report.PDF"
  // passes in lower case.
  if (dot == std::string::npos || dot == 0) return false;
  std::string ext = text::ascii_lower(name.substr(dot + 1));
  for (const char* ok : {"pdf", "zip", "png", "jpg", "jpeg", "txt", "csv"}) {
    if (ext == ok) return true;
  }
  return false;
}

bool has_white_space(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    // next_code_point moves pos forward, which is what ends the loop. Whole code points are
    // tested, so white space beyond ASCII is found too.
    if (text::is_unicode_white_space(text::next_code_point(text, pos))) return true;
  }
  return false;
}

}  // namespace

CommandResult copy_export_file(CommandContext& context, const std::string& source_path,
                               const std::string& dest_path) {
  if (!is_whole_path_text(source_path) || !is_whole_path_text(dest_path)) {
    return CommandResult::failure(std::string("could not save the file there: ") + kPathHoldsNul);
  }
  fs::path workspace;
  try {
    workspace = context.resolve_workspace();
  } catch (const std::exception& e) {
    return CommandResult::failure(std::string("workspace folder unavailable: ") + e.what());
  }
  std::error_code ec;
  // canonical fails for a file that does not exist, so this is also the existence check. It
  // follows links, so a link in the workspace that points outside fails the test below.
  fs::path source = fs::canonical(source_path, ec);
  if (ec) return CommandResult::failure("the created file could not be found in the workspace");
  fs::path folder = fs::canonical(workspace, ec);
  if (ec) return CommandResult::failure("workspace folder unavailable: " + ec.message());
  if (!lies_inside(source, folder)) {
    return CommandResult::failure(
        "only files created by Orvanta in its workspace can be saved this way");
  }
  fs::path dest(dest_path);
  fs::path parent = dest.parent_path();
  // A bare name such as "out.pdf" has an empty parent and needs no folder made; the copy then
  // lands in the current folder.
  if (!parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec)
      return CommandResult::failure("could not create the destination folder: " + ec.message());
  }
  fs::copy_file(source, dest, fs::copy_options::overwrite_existing, ec);
  if (ec) return CommandResult::failure("could not save the file there: " + ec.message());
  return CommandResult::success(dest_path);
}

CommandResult open_export_file(CommandContext& context, const std::string& path) {
  if (!has_document_extension(path)) {
    return CommandResult::failure(
        "only documents (PDF, ZIP, image, text) can be opened from Orvanta");
  }
  // The viewer would be handed the text before a NUL: "/etc/passwd\0.pdf".
  if (path.find('"') != std::string::npos || !is_whole_path_text(path)) {
    return CommandResult::failure("that file path cannot be opened safely");
  }
  struct stat st;
  // stat follows links, so a link whose target is gone counts as a missing file.
  if (::stat(path.c_str(), &st) != 0) {
    return CommandResult::failure("that file no longer exists at the saved location");
  }
  if (auto error = context.launcher->open_file(path)) {
    return CommandResult::failure("could not open the file in its viewer: " + *error);
  }
  return CommandResult::success(Json());
}

CommandResult open_external_url(CommandContext& context, const std::string& url) {
  if (url.rfind("https://", 0) != 0 || url.find('"') != std::string::npos || has_white_space(url)) {
    return CommandResult::failure("only https links can be opened from Orvanta");
  }
  if (auto error = context.launcher->open_url(url)) {
    return CommandResult::failure("could not open the link in your browser: " + *error);
  }
  return CommandResult::success(Json());
}

}  // namespace loomaris::app
