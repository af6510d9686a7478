#include "seasons/studio_board.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/dates.hpp"
#include "base/request_readers.hpp"
#include "base/workspace_folder.hpp"
#include "db/db_clock.hpp"
#include "json/stored_json.hpp"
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

// Writes the bytes to a file of the pattern that does not exist yet: two saves
// of the same kind and size in one second get "-2", "-3" ... before the
// extension instead of sharing one file.
fs::path write_new_file(const fs::path& folder, const std::string& stem, const char* ext,
                        const std::vector<uint8_t>& bytes) {
  for (int n = 1;; ++n) {
    std::string name = stem;
    if (n > 1) name += "-" + text::int_to_text(n);
    name += ".";
    name += ext;
    fs::path path = folder / name;
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (!file) {
      int err = errno;
      if (err == EEXIST && n < 100000) continue;
      throw CoreError::refusal(CoreErrorKind::Io, "file could not be saved: " + error_text(err));
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int err = ok ? 0 : errno;
    if (std::fclose(file) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (!ok) {
      std::error_code ignored;
      fs::remove(path, ignored);
      throw CoreError::refusal(CoreErrorKind::Io, "file could not be saved: " + error_text(err));
    }
    return path;
  }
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
  ensure_studio_board_table(core.db);
  // A link standing for the folder is refused, never written through.
  if (std::optional<SubfolderProblem> problem =
          prepare_workspace_subfolder(workspace_dir, "board")) {
    throw CoreError::refusal(problem->kind, "board folder could not be created: " + problem->why);
  }
  fs::path folder = board_folder(workspace_dir);

  fs::path path =
      write_new_file(folder, file_stem(core.db, kind, bytes->size()), extension_of(*mime), *bytes);
  int64_t size = static_cast<int64_t>(bytes->size());
  core.db.execute(
      "INSERT INTO studio_board (kind, name, path, mime, bytes) VALUES (?1, ?2, ?3, ?4, ?5)", kind,
      name, path.string(), *mime, size);
  Json reply = Json::object();
  reply["id"] = core.db.last_insert_rowid();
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
  // names its file here.
  if (auto file = board_file_of(core.workspace_dir, path)) {
    std::error_code ignored;
    fs::remove(*file, ignored);
  }
  core.db.execute("DELETE FROM studio_board WHERE id = ?1", id);
  return ok_reply(Json{{"deleted", id}});
}

}  // namespace loomaris::seasons
