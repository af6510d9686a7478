/*
 * Finds the ".zip" entries of the backups folder, sorts them by name and reads each archive
 * through before reporting on it. list_backups makes an item that starts as not valid; describe
 * then unpacks the members and marks it valid only when the walk ended without an error and the
 * manifest carries our format. An archive that fails stays in the list with its size and path, so
 * one damaged file does not hide the others.
 */
#include "workspace/backup_list.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/core_error.hpp"
#include "json/strict_reader.hpp"
#include "workspace/backup.hpp"
#include "workspace/file_bytes.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/zip_reader.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

struct Listed {
  // Lossy text for showing, testing the suffix and sorting; `path` keeps the real name for opening
  // the file.
  std::string name;
  fs::path path;
};

Json manifest_value(const Json& manifest, const char* key) {
  auto it = manifest.find(key);
  return it == manifest.end() ? Json(nullptr) : *it;
}

// Reads the archive (every member unpacked and checked, within the reader's
// bounds, a piece at a time) and copies the manifest's facts when it is one
// of our backups.
void describe(const fs::path& path, Json& item) {
  std::optional<std::string> manifest_text;
  try {
    const ReadOnlyFile file(path);
    const ZipInput input(file);
    ZipWalker walker(input);
    bool seen = false;
    while (std::optional<ZipMemberHeader> member = walker.next()) {
      if (member->name == kManifestMember && !seen) {
        seen = true;
        manifest_text = walker.unpack_text(*member, kMaxManifestBytes);
      } else {
        walker.unpack(*member, [](std::string_view) {});
      }
    }
  } catch (const CoreError&) {
    // Damage after the manifest ends here too: the text already read is dropped and the item stays
    // not valid.
    return;
  }
  if (!manifest_text) return;
  std::optional<Json> manifest = json::try_parse_strict(*manifest_text);
  if (!manifest || !manifest->is_object()) return;
  if (manifest_value(*manifest, "format") != Json(kBackupFormat)) return;
  item["valid"] = true;
  for (const char* key : {"created_at", "app_version", "schema_version"}) {
    // A key the manifest lacks is stored as null, so a valid item has all three.
    item[key] = manifest_value(*manifest, key);
  }
}

}  // namespace

Json list_backups(const fs::path& workspace) {
  const fs::path dir = workspace / kBackupsDir;
  Json items = Json::array();
  std::error_code ec;
  if (!fs::exists(fs::status(dir, ec)) || ec) return Json{{"backups", items}};

  fs::directory_iterator it(dir, ec);
  if (ec) throw CoreError::io("cannot list " + dir.string() + ": " + ec.message());
  std::vector<Listed> listed;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) throw CoreError::io("cannot list " + dir.string() + ": " + ec.message());
    std::string name = name_to_text(it->path().filename().native());
    // The size test comes first because size() - 4 would wrap around on a shorter name.
    if (name.size() > 3 && name.compare(name.size() - 4, 4, ".zip") == 0) {
      listed.push_back({std::move(name), it->path()});
    }
  }
  std::sort(listed.begin(), listed.end(),
            [](const Listed& a, const Listed& b) { return a.name > b.name; });

  for (const Listed& l : listed) {
    std::error_code size_ec;
    uintmax_t size = fs::is_regular_file(l.path, size_ec) ? fs::file_size(l.path, size_ec) : 0;
    // A failed file_size answers the largest uintmax_t, which must not be shown as a size.
    if (size_ec) size = 0;
    Json item = {{"bytes", size},
                 {"file_name", l.name},
                 {"path", name_to_text(l.path.native())},
                 {"valid", false}};
    describe(l.path, item);
    items.push_back(std::move(item));
  }
  return Json{{"backups", items}};
}

}  // namespace loomaris::workspace
