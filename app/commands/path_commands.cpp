/*
 * Answers the page's path commands, nearly all of them by working on the path text without looking
 * at the disk. Path arguments holding a NUL are refused first, then the operation is picked by the
 * part of the name after the plugin prefix. Results that are whole paths go through one clean-up
 * step, so they share the same form: no "." or needless ".." parts, no trailing slash, and "." in
 * place of an empty path.
 */
#include "commands/path_commands.hpp"

#include <glib.h>

#include <system_error>

#include "base/workspace_folder.hpp"

namespace loomaris::app {

namespace fs = std::filesystem;

namespace {

std::string normalized(const fs::path& p) {
  if (p.empty()) return ".";
  // "a/./b/../c/" becomes "a/c/" here, and the loop then drops the slash. The size test keeps the
  // root "/" from being stripped to nothing.
  std::string out = p.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out.empty() ? "." : out;
}

std::optional<std::string> text_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::vector<std::string>> text_list_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const Json& v : *it) {
    // One element that is not text rejects the whole list. An empty list is valid: "join" then
    // gives "." and "resolve" the current folder.
    if (!v.is_string()) return std::nullopt;
    out.push_back(v.get<std::string>());
  }
  return out;
}

// An empty result means the name is unknown. resolve_workspace may throw, so the caller needs to
// catch.
std::optional<fs::path> special_dir(CommandContext& context, const std::string& which) {
  if (which == "appData" || which == "appLocalData" || which == "appConfig") {
    return context.resolve_workspace();
  }
  if (which == "home") return fs::path(g_get_home_dir());
  if (which == "temp") return fs::path(g_get_tmp_dir());
  GUserDirectory dir;
  if (which == "download") {
    dir = G_USER_DIRECTORY_DOWNLOAD;
  } else if (which == "document") {
    dir = G_USER_DIRECTORY_DOCUMENTS;
  } else if (which == "desktop") {
    dir = G_USER_DIRECTORY_DESKTOP;
  } else if (which == "picture") {
    dir = G_USER_DIRECTORY_PICTURES;
  } else {
    return std::nullopt;
  }
  const char* found = g_get_user_special_dir(dir);
  // GLib returns null when the desktop has no such folder set; the home folder stands in for it.
  return found ? fs::path(found) : fs::path(g_get_home_dir());
}

// Whether a path argument ("path", or one of "paths") holds a NUL: what the
// page gets back goes on to the file system, which would stop at it.
bool names_a_cut_path(const Json& args) {
  auto path = args.find("path");
  if (path != args.end() && path->is_string() &&
      !is_whole_path_text(path->get_ref<const std::string&>()))
    return true;
  auto paths = args.find("paths");
  if (paths == args.end() || !paths->is_array()) return false;
  // Elements that are not text are passed over here, since text_list_arg refuses them later.
  for (const Json& part : *paths) {
    if (part.is_string() && !is_whole_path_text(part.get_ref<const std::string&>())) return true;
  }
  return false;
}

CommandResult missing(const std::string& name, const char* key) {
  return CommandResult::failure("command " + name + " missing required argument " + key);
}

}  // namespace

CommandResult run_path_command(CommandContext& context, const std::string& name, const Json& args) {
  // The name must carry the prefix, as dispatch_command has already checked against its list;
  // substr would throw on a shorter name.
  const std::string op = name.substr(std::string("plugin:path|").size());
  if (names_a_cut_path(args)) return CommandResult::failure(kPathHoldsNul);
  if (op == "resolve_directory") {
    auto which = text_arg(args, "directory");
    if (!which) return missing(name, "directory");
    std::optional<fs::path> dir;
    try {
      dir = special_dir(context, *which);
    } catch (const std::exception& e) {
      return CommandResult::failure(std::string("folder unavailable: ") + e.what());
    }
    if (!dir) return CommandResult::failure("unknown directory: " + *which);
    auto sub = text_arg(args, "path");
    return CommandResult::success(normalized(sub && !sub->empty() ? *dir / *sub : *dir));
  }
  if (op == "resolve" || op == "join") {
    auto parts = text_list_arg(args, "paths");
    if (!parts) return missing(name, "paths");
    fs::path out;
    if (op == "resolve") {
      std::error_code ec;
      // On an error this leaves out empty, and the result is then built from the parts alone.
      out = fs::current_path(ec);
    }
    // Joining "a", "" and "../b" builds "a/../b", which is cleaned up to "b".
    for (const std::string& part : *parts) {
      if (part.empty()) continue;
      out = out.empty() ? fs::path(part) : out / part;  // an absolute part starts over
    }
    return CommandResult::success(normalized(out));
  }
  auto path = text_arg(args, "path");
  if (!path) return missing(name, "path");
  fs::path p(*path);
  if (op == "normalize") return CommandResult::success(normalized(p));
  if (op == "is_absolute") return CommandResult::success(p.is_absolute());
  // Cleaning up first removes a trailing slash, so "/a/b/" has the base name "b" and the parent
  // "/a"; otherwise its last component would be empty.
  fs::path tidy(normalized(p));
  if (op == "dirname") return CommandResult::success(normalized(tidy.parent_path()));
  std::string base = tidy.filename().string();
  if (op == "basename") {
    auto ext = text_arg(args, "ext");
    // The suffix is matched exactly as given: "a.txt" with ".txt" gives "a", but with "txt" gives
    // "a.". The strict size test keeps a name equal to the suffix whole, so the result is not
    // emptied.
    if (ext && !ext->empty() && base.size() > ext->size() &&
        base.compare(base.size() - ext->size(), ext->size(), *ext) == 0) {
      base.erase(base.size() - ext->size());
    }
    return CommandResult::success(base);
  }
  if (op == "extname") {
    size_t dot = base.rfind('.');
    // "archive.tar.gz" gives "gz", while a hidden name such as ".profile" counts as having no
    // extension and fails.
    if (dot == std::string::npos || dot == 0) {
      return CommandResult::failure("the path has no extension: " + *path);
    }
    return CommandResult::success(base.substr(dot + 1));
  }
  return CommandResult::failure("command " + name + " not found");
}

}  // namespace loomaris::app
