#include "workspace/restore_staging.hpp"

#include <functional>
#include <optional>
#include <system_error>
#include <vector>

#include "base/core_error.hpp"
#include "base/workspace_folder.hpp"
#include "frame/program_hold.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "text/number_text.hpp"
#include "workspace/backup.hpp"
#include "workspace/file_bytes.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/restore_files.hpp"
#include "workspace/staged_database.hpp"
#include "workspace/temporary_files.hpp"
#include "workspace/zip_reader.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void refuse(const std::string& text) {
  throw CoreError::validation(text);
}

Json member_or_null(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? Json(nullptr) : *it;
}

// A relative path the next start may move into the workspace: safe as a path,
// and never one the workspace walk leaves out (the live database and its
// journals, the staging, backup, support and model folders, partial
// downloads), which a restore must not plant.
bool is_restorable_path(std::string_view rel) {
  if (rel.empty() || rel.front() == '/' || rel.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  while (true) {
    size_t slash = rel.find('/', start);
    std::string_view part =
        rel.substr(start, slash == std::string_view::npos ? rel.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return !is_left_out_of_workspace_walk(rel);
}

// A failure the member's name is the cause of (too long, not a name this file
// system takes, a file standing where a folder goes): the backup is damaged.
bool is_refused_name(const std::error_code& ec) {
  static const std::errc kNameErrors[] = {
      std::errc::filename_too_long, std::errc::illegal_byte_sequence, std::errc::invalid_argument,
      std::errc::not_a_directory,   std::errc::is_a_directory,        std::errc::file_exists,
  };
  for (std::errc e : kNameErrors) {
    if (ec == e) return true;
  }
  return false;
}

// Moves an unpacked member to its place among the staged files.
void stage_member(const fs::path& unpacked, const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (!ec) fs::rename(unpacked, target, ec);
  if (!ec) return;
  if (is_refused_name(ec)) {
    refuse("this backup is damaged — a file in it cannot be unpacked here (" + ec.message() +
           ") — restore refused");
  }
  throw CoreError::io("cannot write " + target.string() + ": " + ec.message());
}

// A restore unpacked in the backups folder, beside a restore that may be
// waiting, and moved into pending-restore/ only once whole. Until then a
// refusal or a failure removes it and leaves the waiting one as it was.
class IncomingRestore {
 public:
  IncomingRestore(const fs::path& workspace, std::string_view program)
      : workspace_(workspace),
        program_(program),
        dir_(temporary_path(workspace_subfolder(workspace, kBackupsDir),
                            TemporaryKind::IncomingRestore, program)) {
    std::error_code ec;
    fs::create_directories(dir_ / "files", ec);
    if (ec) throw CoreError::io("cannot create " + (dir_ / "files").string() + ": " + ec.message());
  }
  IncomingRestore(const IncomingRestore&) = delete;
  IncomingRestore& operator=(const IncomingRestore&) = delete;
  ~IncomingRestore() {
    if (placed_) return;
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  const fs::path& dir() const { return dir_; }

  // Sets the waiting restore aside, moves this one in its place, then removes
  // the one set aside. The staging folder is checked to be a real folder. The
  // renames run at the start gate, so that two programs staging at once
  // never set each other's restore aside half way.
  void put_in_place() {
    frame::run_at_start_gate(workspace_, [&] { move_into_staging(); });
  }

 private:
  void move_into_staging() {
    const fs::path staging = workspace_ / kPendingRestoreDir;
    const fs::path aside =
        temporary_path(dir_.parent_path(), TemporaryKind::ReplacedRestore, program_);
    std::error_code ec;
    const bool waiting = fs::exists(fs::symlink_status(staging, ec));
    if (waiting) {
      fs::rename(staging, aside, ec);
      if (ec) throw CoreError::io("cannot move " + staging.string() + ": " + ec.message());
    }
    fs::rename(dir_, staging, ec);
    if (ec) {
      std::error_code ignored;
      if (waiting) fs::rename(aside, staging, ignored);
      throw CoreError::io("cannot move the restore into " + staging.string() + ": " + ec.message());
    }
    placed_ = true;
    fs::remove_all(aside, ec);
  }

  fs::path workspace_;
  std::string program_;
  fs::path dir_;
  bool placed_ = false;
};

// What the walk of the archive kept: every member's name in order, the
// first manifest's text, and where the first database and the files went.
struct UnpackedArchive {
  struct Member {
    std::string name;
    std::optional<fs::path> unpacked;  // a files/ member's bytes, not yet in place
  };
  std::vector<Member> members;
  bool has_manifest = false;
  std::optional<std::string> manifest;  // none when too large to be a manifest
  bool has_database = false;
};

bool is_files_member(std::string_view name) {
  return name.size() >= 6 && name.compare(0, 6, kFilesPrefix) == 0;
}

// Walks the whole archive once, every member unpacked a piece at a time and
// checked: the first manifest into memory, the first database and every file
// a restore may plant into the incoming folder (files under numbers, moved to
// their names once the database is checked), the rest only checked. So the
// archive's own refusals all come first, as when it was read whole.
UnpackedArchive unpack_archive(const ZipInput& input, const std::function<fs::path()>& incoming) {
  UnpackedArchive out;
  ZipWalker walker(input);
  fs::path numbered;
  size_t count = 0;
  while (std::optional<ZipMemberHeader> member = walker.next()) {
    UnpackedArchive::Member kept{member->name, std::nullopt};
    const std::string& name = member->name;
    if (name == kManifestMember && !out.has_manifest) {
      out.has_manifest = true;
      out.manifest = walker.unpack_text(*member, kMaxManifestBytes);
    } else if (name == kDatabaseMember && !out.has_database) {
      out.has_database = true;
      NewFile db(incoming() / kDatabaseMember);
      walker.unpack(*member, [&db](std::string_view piece) { db.append(piece); });
      db.close();
    } else if (is_files_member(name) && is_restorable_path(std::string_view(name).substr(6))) {
      if (numbered.empty()) {
        numbered = incoming() / "unpacked";
        std::error_code ec;
        fs::create_directory(numbered, ec);
        if (ec) throw CoreError::io("cannot create " + numbered.string() + ": " + ec.message());
      }
      kept.unpacked = numbered / text::uint_to_text(count++);
      NewFile file(*kept.unpacked);
      walker.unpack(*member, [&file](std::string_view piece) { file.append(piece); });
      file.close();
    } else {
      walker.unpack(*member, [](std::string_view) {});
    }
    out.members.push_back(std::move(kept));
  }
  return out;
}

Json stage_restore_from(const fs::path& workspace, const std::string& source_file,
                        const ZipInput& input, std::string_view program,
                        std::span<const db::AreaSchema> areas) {
  // Made at the first member that goes to disk.
  std::optional<IncomingRestore> incoming;
  auto incoming_dir = [&]() -> fs::path {
    if (!incoming) incoming.emplace(workspace, program);
    return incoming->dir();
  };
  const UnpackedArchive archive = unpack_archive(input, incoming_dir);

  if (!archive.has_manifest) refuse("this file is not a Loomaris backup — it has no manifest");
  std::optional<Json> manifest;
  if (archive.manifest) manifest = json::try_parse_strict(*archive.manifest);
  if (!manifest) refuse("the backup's manifest cannot be read");
  if (!manifest->is_object() || member_or_null(*manifest, "format") != Json(kBackupFormat)) {
    refuse("this file is not a Loomaris backup");
  }
  std::optional<int64_t> format_version = json::as_i64(member_or_null(*manifest, "format_version"));
  if (!format_version || *format_version < 1) refuse("this backup's format is not recognised");
  if (*format_version >= 2) {
    refuse("this backup was made by a newer Loomaris — update the app first, then restore");
  }
  const Json schema_value = member_or_null(*manifest, "schema_version");
  std::optional<int64_t> schema;
  if (schema_value.is_string())
    schema = text::parse_i64(schema_value.get_ref<const std::string&>());
  if (!schema) refuse("the backup does not say which schema it holds");
  if (*schema > kAppSchemaVersion) {
    refuse(
        "this backup was made by a newer Loomaris (newer data format) — update the app first, then "
        "restore");
  }
  if (!archive.has_database) refuse("the backup holds no database");

  const fs::path dir = incoming_dir();
  rebuild_staged_database(dir / kDatabaseMember, areas);

  for (const UnpackedArchive::Member& m : archive.members) {
    const std::string& name = m.name;
    const bool is_file = is_files_member(name);
    if (name.size() < 6 || (!is_file && name != kManifestMember && name != kDatabaseMember)) {
      refuse("the backup holds an unexpected entry (" + printable_entry_name(name) +
             ") — restore refused");
    }
    if (!is_file) continue;
    // Put in place, such a file would stop every start applying the restore
    // (a folder cannot be replaced by a file) or every writer of that folder.
    if (is_workspace_folder_name(std::string_view(name).substr(6))) {
      refuse("the backup holds a file where the workspace keeps a folder (" +
             printable_entry_name(name) + ") — restore refused");
    }
    if (!m.unpacked) refuse("the backup holds an unsafe file path — restore refused");
    stage_member(*m.unpacked, dir / "files" / name.substr(6));
  }
  std::error_code ec;
  fs::remove_all(dir / "unpacked", ec);
  if (ec) throw CoreError::io("cannot remove " + (dir / "unpacked").string() + ": " + ec.message());

  Json marker = {
      {"backup_app_version", member_or_null(*manifest, "app_version")},
      {"backup_created_at", member_or_null(*manifest, "created_at")},
      {"backup_schema_version", schema_value},
      {"source_file", source_file},
      {"staged_at", now_iso8601()},
  };
  write_file_replacing(dir / kRestoreMarkerFileName, json::to_pretty(marker));
  incoming->put_in_place();
  Json result = marker;
  result.erase("staged_at");
  result["restart_required"] = true;
  result["staged"] = true;
  return result;
}

}  // namespace

Json stage_restore(const fs::path& workspace, const std::string& source_file,
                   std::string_view archive, std::string_view program,
                   std::span<const db::AreaSchema> schema) {
  return stage_restore_from(workspace, source_file, ZipInput(archive), program, schema);
}

Json stage_restore_file(const fs::path& workspace, const std::string& source_file,
                        const ReadOnlyFile& archive, std::string_view program,
                        std::span<const db::AreaSchema> schema) {
  return stage_restore_from(workspace, source_file, ZipInput(archive), program, schema);
}

}  // namespace loomaris::workspace
