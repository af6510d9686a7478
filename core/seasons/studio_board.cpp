#include "seasons/studio_board.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>

#include "base/dates.hpp"
#include "base/part_file.hpp"
#include "base/request_readers.hpp"
#include "base/workspace_folder.hpp"
#include "db/db_clock.hpp"
#include "db/without_waiting.hpp"
#include "frame/program_hold.hpp"
#include "json/stored_json.hpp"
#include "seasons/board_files.hpp"
#include "text/base64.hpp"
#include "text/number_text.hpp"

namespace loomaris::seasons {

namespace fs = std::filesystem;

namespace {

const char* extension_of(std::string_view mime) {
  if (mime == "image/png") return "png";
  if (mime == "image/jpeg") return "jpg";
  if (mime == "image/webp") return "webp";
  return "pdf";
}

bool starts_with(const std::vector<uint8_t>& bytes, std::string_view prefix, size_t at = 0) {
  if (bytes.size() < at + prefix.size()) return false;
  return std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

std::string error_text(int err) {
  return std::error_code(err, std::generic_category()).message();
}

// "{kind}-{yyyymmddhhmmss}-{bytes}" from the database clock; the stamp is
// empty when the clock cannot be read.
std::string file_stem(db::Connection& db, const std::string& kind, size_t bytes) {
  std::string stamp;
  try {
    for (char c : db::db_now_iso8601(db)) {
      if (c != '-' && c != ':' && c != 'T' && c != 'Z') stamp += c;
    }
  } catch (const CoreError&) {
    stamp.clear();
  }
  return kind + "-" + stamp + "-" + text::uint_to_text(bytes);
}

// Whether a row names the file `name` of this workspace's board folder.
bool row_names_board_file(db::Connection& db, const fs::path& workspace, const std::string& name) {
  const fs::path file = board_folder(workspace) / name;
  auto st =
      db.cached("SELECT path FROM studio_board WHERE path = ?1 OR substr(path, -length(?2)) = ?2");
  st.bind(1, file.string());
  st.bind(2, "/" + name);
  bool named = false;
  while (!named && st.step()) named = board_file_of(workspace, st.get_text(0)) == file;
  st.reset();
  return named;
}

// A board file is written under a part name and takes its own name only once
// the row that names it is committed; a removed one is set aside under a part
// name before its row goes and removed once that is committed. What a kill
// leaves between the two is settled here, under the write lock, so no other
// program is halfway through a change: a part whose name a row names goes
// (back) into place, any other goes.
void settle_board_parts(db::Connection& db, const fs::path& workspace,
                        const OpenSubfolder& folder) {
  // A first save cut short took its new table with it.
  const bool rows = db.table_exists("studio_board");
  settle_part_files(
      folder, [](std::string_view) { return true; },
      [&](const LeftPart& left) {
        return rows && row_names_board_file(db, workspace, left.final_name) ? PartFate::PlaceOver
                                                                            : PartFate::Remove;
      });
}

// The names of the folder's entries and the final names of its parts.
std::set<std::string> taken_names(const OpenSubfolder& folder) {
  std::set<std::string> taken;
  for (const std::string& entry : folder.entry_names()) {
    taken.insert(entry);
    if (std::optional<std::string> final_name = final_name_of_part(entry)) {
      taken.insert(*final_name);
    }
  }
  return taken;
}

// The first name of the pattern that no file, part or row holds: two saves of
// the same kind and size in one second get "-2", "-3" ... before the
// extension instead of sharing one file.
std::string free_board_name(db::Connection& db, const fs::path& workspace,
                            const OpenSubfolder& folder, const std::string& stem, const char* ext) {
  const std::set<std::string> taken = taken_names(folder);
  for (int n = 1;; ++n) {
    std::string name = stem;
    if (n > 1) name += "-" + text::int_to_text(n);
    name += ".";
    name += ext;
    if (!taken.contains(name) && !row_names_board_file(db, workspace, name)) return name;
    if (n >= 100000) {
      throw CoreError::refusal(CoreErrorKind::Io, "file could not be saved: " + error_text(EEXIST));
    }
  }
}

// This program's name, which its board parts carry.
std::string program_name(const CoreState& core) {
  return core.program ? core.program->name() : std::string();
}

// The file's bytes when it is a plain file of at most `limit` bytes.
std::optional<std::string> read_small_file(const fs::path& path, uint64_t limit) {
  std::error_code ec;
  auto status = fs::symlink_status(path, ec);
  if (ec || !fs::is_regular_file(status)) return std::nullopt;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  std::string data;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    data.append(buffer, got);
    if (data.size() > limit) break;
  }
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed || data.size() > limit) return std::nullopt;
  return data;
}

}  // namespace

std::optional<std::string> sniff_board_mime(const std::vector<uint8_t>& bytes) {
  if (starts_with(bytes, "\x89PNG")) return "image/png";
  if (starts_with(bytes, "\xFF\xD8\xFF")) return "image/jpeg";
  if (bytes.size() > 12 && starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) {
    return "image/webp";
  }
  if (starts_with(bytes, "%PDF")) return "application/pdf";
  return std::nullopt;
}

fs::path board_folder(const fs::path& workspace_dir) {
  std::error_code ec;
  fs::path absolute = fs::absolute(workspace_dir, ec);
  if (ec) absolute = workspace_dir;
  return (absolute / "board").lexically_normal();
}

std::optional<fs::path> board_file_of(const std::optional<fs::path>& workspace_dir,
                                      std::string_view stored_path) {
  if (!workspace_dir) return std::nullopt;
  return workspace_folder_file_of(*workspace_dir, "board", stored_path);
}

void ensure_studio_board_table(db::Connection& db) {
  db.exec(
      "CREATE TABLE IF NOT EXISTS studio_board ("
      "id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "kind TEXT NOT NULL, "
      "name TEXT NOT NULL, "
      "path TEXT NOT NULL, "
      "mime TEXT NOT NULL, "
      "bytes INTEGER NOT NULL, "
      "created_at TEXT NOT NULL DEFAULT (datetime('now')))");
}

ApiReply handle_post_studio_board(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  std::string kind = "reference";
  if (auto sent = json::get_string(obj, "kind")) {
    if (*sent != "reference" && *sent != "moodboard") {
      throw validation_refusal("kind must be reference or moodboard");
    }
    kind = *sent;
  }
  require_whole_path_field(obj, "name");
  std::string name = json::get_string(obj, "name").value_or("file");
  auto it = obj.find("data_base64");
  if (it == obj.end() || !it->is_string()) throw validation_refusal("data_base64 is required");
  auto bytes = text::base64_decode(it->get_ref<const std::string&>());
  if (!bytes) throw validation_refusal("data_base64 is not valid base64");
  if (bytes->empty() || bytes->size() > kBoardMaxFileBytes) {
    throw validation_refusal("file must be between 1 byte and 20 MB");
  }
  auto mime = sniff_board_mime(*bytes);
  if (!mime) {
    throw validation_refusal("only PNG, JPEG, WebP images or PDF files can be saved to the board");
  }
  const fs::path& workspace_dir = require_workspace_dir(core);
  // A link standing for the folder is refused, never written through.
  if (std::optional<SubfolderProblem> problem =
          prepare_workspace_subfolder(workspace_dir, "board")) {
    throw CoreError::refusal(problem->kind, "board folder could not be created: " + problem->why);
  }
  const OpenSubfolder folder(workspace_dir, "board");
  const int64_t size = static_cast<int64_t>(bytes->size());
  const fs::path board = board_folder(workspace_dir);

  std::optional<PartFile> part;
  std::string file_name;
  int64_t id = 0;
  {
    db::Transaction tx(core.db);
    ensure_studio_board_table(core.db);
    settle_board_parts(core.db, workspace_dir, folder);
    file_name = free_board_name(core.db, workspace_dir, folder,
                                file_stem(core.db, kind, bytes->size()), extension_of(*mime));
    try {
      part.emplace(folder, file_name, program_name(core));
      part->write(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } catch (const CoreError& e) {
      throw CoreError::refusal(CoreErrorKind::Io, "file could not be saved: " + e.text());
    }
    core.db.execute(
        "INSERT INTO studio_board (kind, name, path, mime, bytes) VALUES (?1, ?2, ?3, ?4, ?5)",
        kind, name, (board / file_name).string(), *mime, size);
    id = core.db.last_insert_rowid();
    tx.commit();
  }
  // The row names the file now: a part lost from here on is put in place by
  // the next settle. It is renamed under the write lock and only while its row
  // is there, so another program's removal of the row cannot leave the file.
  part->keep();
  try {
    db::Transaction placing(core.db);
    if (core.db.query_int64("SELECT count(*) FROM studio_board WHERE id = ?1", id) == 1) {
      part->place_over(file_name);
    } else {
      part->remove();
    }
    placing.commit();
  } catch (const CoreError&) {
    // The row is committed: the reply says so, and the next settle places the part.
  }
  const fs::path path = board / file_name;
  Json reply = Json::object();
  reply["id"] = id;
  reply["kind"] = kind;
  reply["name"] = name;
  reply["mime"] = *mime;
  reply["bytes"] = size;
  reply["path"] = path.string();
  return ApiReply{201, std::move(reply)};
}

ApiReply handle_get_studio_board(CoreState& core, std::string_view raw_query) {
  // A read creates nothing (that would wait for another program's write
  // lock): a board whose table is not made yet holds no files.
  if (!core.db.table_exists("studio_board")) return ok_reply(Json{{"files", Json::array()}});
  auto kind = query_param(raw_query, "kind");
  auto st = core.db.cached(
      "SELECT id, kind, name, path, mime, bytes, created_at FROM studio_board ORDER BY id DESC");
  Json files = Json::array();
  while (st.step()) {
    std::string row_kind = st.get_text(1);
    if (kind && row_kind != *kind) continue;
    Json entry = Json::object();
    entry["id"] = st.get_int64(0);
    entry["kind"] = row_kind;
    entry["name"] = st.get_text(2);
    std::string path = st.get_text(3);
    std::string mime = st.get_text(4);
    int64_t bytes = st.get_int64(5);
    entry["path"] = path;
    entry["mime"] = mime;
    entry["bytes"] = bytes;
    entry["created_at"] = st.get_text(6);
    entry["data_url"] = nullptr;
    if (mime.rfind("image/", 0) == 0 && bytes <= static_cast<int64_t>(kBoardMaxDataUrlBytes)) {
      // Only files of the board folder are read, and never more than the limit,
      // whatever the row says.
      if (auto file = board_file_of(core.workspace_dir, path)) {
        if (auto data = read_small_file(*file, kBoardMaxDataUrlBytes)) {
          entry["data_url"] = "data:" + mime + ";base64," + text::base64_encode(*data);
        }
      }
    }
    files.push_back(std::move(entry));
  }
  return ok_reply(Json{{"files", std::move(files)}});
}

ApiReply handle_delete_studio_board(CoreState& core, std::string_view id_segment) {
  int64_t id = parse_path_id(id_segment);
  db::Transaction tx(core.db);
  ensure_studio_board_table(core.db);
  std::string path;
  {
    auto st = core.db.cached("SELECT path FROM studio_board WHERE id = ?1");
    st.bind(1, id);
    if (!st.step()) throw CoreError::not_found("board file", id);
    path = st.get_text(0);
    st.reset();
  }
  // A stored path outside the board folder is never removed: only the row
  // goes. One of the folder the workspace had before a restore or a move
  // names its file here. The file is set aside until the row's removal is
  // committed: a failure or a kill before that puts it back.
  std::optional<OpenSubfolder> folder;
  std::string file_name;
  std::optional<std::string> aside;
  if (std::optional<fs::path> file = board_file_of(core.workspace_dir, path)) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(*file, ec))) {
      folder.emplace(*core.workspace_dir, "board");
      settle_board_parts(core.db, *core.workspace_dir, *folder);
      file_name = file->filename().native();
      aside = set_aside_as_part(*folder, file_name, program_name(core));
    }
  }
  try {
    core.db.execute("DELETE FROM studio_board WHERE id = ?1", id);
    tx.commit();
  } catch (const CoreError&) {
    // Not removed: the file goes back (or, should that fail, the next
    // settle puts it back, its row being there).
    if (aside) ::renameat(folder->fd(), aside->c_str(), folder->fd(), file_name.c_str());
    throw;
  }
  if (aside) ::unlinkat(folder->fd(), aside->c_str(), 0);
  return ok_reply(Json{{"deleted", id}});
}

void settle_board_files(CoreState& core) {
  if (!core.workspace_dir) return;
  const fs::path board = board_folder(*core.workspace_dir);
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(board, ec))) return;
  // Read first: a start writes only what it finds left.
  bool any_part = false;
  for (fs::directory_iterator it(board, ec), end; !ec && it != end; it.increment(ec)) {
    any_part = any_part || final_name_of_part(it->path().filename().native()).has_value();
  }
  if (!any_part) return;
  try {
    // Under the write lock, taken only when free now: another program's
    // board change under way is never mistaken for one cut short.
    db::BusyWaitOff off(core.db);
    db::Transaction tx(core.db);
    const OpenSubfolder folder(*core.workspace_dir, "board");
    settle_board_parts(core.db, *core.workspace_dir, folder);
    tx.commit();
  } catch (const CoreError&) {
    // Left for the next board change, which settles them too.
  }
}

std::vector<frame::NamedFile> board_row_files(db::Connection& db, const fs::path& workspace) {
  std::vector<frame::NamedFile> files;
  // A board never saved to has no table yet.
  if (!db.table_exists("studio_board")) return files;
  db::Statement st = db.prepare("SELECT path, bytes FROM studio_board ORDER BY id");
  while (st.step()) {
    const std::optional<std::string> path = frame::readable_text(st, 0);
    if (std::optional<fs::path> file = path ? board_file_of(workspace, *path) : std::nullopt) {
      files.push_back({std::move(*file), frame::readable_int64(st, 1), std::nullopt});
    }
  }
  return files;
}

}  // namespace loomaris::seasons
