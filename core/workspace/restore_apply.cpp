#include "workspace/restore_apply.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/core_error.hpp"
#include "base/workspace_folder.hpp"
#include "json/canonical_writer.hpp"
#include "text/number_text.hpp"
#include "workspace/backup.hpp"
#include "workspace/file_bytes.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/restore_files.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

constexpr const char* kReplacedDir = ".replaced";  // live files set aside during the moves
constexpr const char* kApplyJournalFileName = "apply-journal";  // what an apply has begun
const char* const kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

void make_folders(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw CoreError::io("cannot create the folder " + dir.string() + ": " + ec.message());
}

bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

void copy_into(const fs::path& from, const fs::path& to) {
  make_folders(to.parent_path());
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec)
    throw CoreError::io("cannot copy " + from.string() + " to " + to.string() + ": " +
                        ec.message());
}

// Puts every file and folder below `dir`, `dir` itself and its entry in its
// parent on the disk. Throws CoreError::io.
void sync_tree(const fs::path& dir) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_regular_file(st) || fs::is_directory(st)) sync_file_to_disk(it->path());
  }
  if (ec) throw CoreError::io("cannot list " + dir.string() + ": " + ec.message());
  sync_file_to_disk(dir);
  sync_file_to_disk(dir.parent_path());
}

fs::path free_safety_dir(const fs::path& backups) {
  const std::string stamp = compact_utc_stamp(unix_now_secs());
  fs::path dir = backups / ("safety-" + stamp);
  for (int64_t n = 2; exists_no_follow(dir); ++n) {
    dir = backups / ("safety-" + stamp + "-" + text::int_to_text(n));
  }
  return dir;
}

// What an apply has begun, kept in pending-restore/apply-journal as well as
// in memory: first the safety copy's folder, then every move and every folder
// made, each written down and on the disk before it is done, as SQLite puts
// its journal on the disk before it changes the database, so that what a
// power cut leaves tells the truth. A move only ever goes to a free name, and
// a move that copies (another file system) removes its source only once the
// copy is whole on the disk: of the two ends of a move cut short, the source
// is the whole one. A move is written down as done once its source is gone:
// from then on its destination is the whole end, whatever may stand at the
// source's name. A start that finds the journal left by an apply cut short
// (a kill) knows what that apply did: with the staged database moved in,
// every move was done and only the marker's removal is missing; before that,
// undoing the journal gives back the workspace as it was. Each record is
// three fields, each ended by a NUL (a path never holds one): a kind letter
// and two paths relative to the workspace, or for a move done or a change
// undone the number of the change's record.
class MoveLog {
 public:
  explicit MoveLog(fs::path workspace) : workspace_(std::move(workspace)) {}
  MoveLog(const MoveLog&) = delete;
  MoveLog& operator=(const MoveLog&) = delete;
  MoveLog(MoveLog&& other) noexcept
      : workspace_(std::move(other.workspace_)),
        fd_(std::exchange(other.fd_, -1)),
        size_(other.size_),
        read_size_(other.read_size_),
        broken_(other.broken_),
        safety_(std::move(other.safety_)),
        done_(std::move(other.done_)),
        undoing_(other.undoing_) {}
  ~MoveLog() {
    if (fd_ >= 0) ::close(fd_);
  }

  // The journal an apply cut short left, or none when there is none. A
  // record cut off at the end is one that was never acted on: it is cut
  // away (open_to_go_on), so that the records written next do not run on
  // from it. Throws CoreError::io when it cannot be read or holds what no
  // apply writes.
  static std::optional<MoveLog> read_left(const fs::path& workspace) {
    const fs::path path = journal_path(workspace);
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    if (!fs::exists(st)) return std::nullopt;
    if (!fs::is_regular_file(st)) {
      throw CoreError::io("the record of an earlier apply, " + path.string() + ", is not a file");
    }
    const std::string bytes = read_file_bytes(path);
    MoveLog log(workspace);
    std::vector<std::string> fields;
    std::vector<size_t> field_ends;  // the offset after each field's NUL
    for (size_t at = 0, end; (end = bytes.find('\0', at)) != std::string::npos; at = end + 1) {
      fields.push_back(bytes.substr(at, end - at));
      field_ends.push_back(end + 1);
    }
    for (size_t i = 0; i + 3 <= fields.size(); i += 3) {
      const std::string& kind = fields[i];
      const bool safety = kind == kSafety && log.done_.empty() && is_safety_name(fields[i + 1]) &&
                          fields[i + 2].empty();
      const bool change = (kind == kMove || kind == kFolder) && !log.safety_.empty() &&
                          !log.undoing_ && is_inside(fields[i + 1]) &&
                          (kind == kMove ? is_inside(fields[i + 2]) : fields[i + 2].empty());
      const std::optional<size_t> moved =
          kind == kMoveDone && fields[i + 2].empty() && !log.undoing_ ? log.move_at(fields[i + 1])
                                                                      : std::nullopt;
      const std::optional<size_t> undone =
          kind == kUndone && fields[i + 2].empty() ? log.change_at(fields[i + 1]) : std::nullopt;
      if (!safety && !change && !moved && !undone) {
        throw CoreError::io("the record of an earlier apply, " + path.string() +
                            ", cannot be read");
      }
      if (safety) log.safety_ = workspace / kBackupsDir / fields[i + 1];
      if (moved) log.done_[*moved].moved = true;
      if (undone) {
        log.done_[*undone].undone = true;
        log.undoing_ = true;
      }
      log.done_.push_back({kind, fields[i + 1], fields[i + 2]});
      log.size_ = field_ends[i + 2];
    }
    log.read_size_ = bytes.size();
    return log;
  }

  // Opens the journal read_left read for the records of its undo, which
  // goes on where it stopped. Throws CoreError::io.
  void open_to_go_on() {
    const fs::path path = journal_path(workspace_);
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
      throw CoreError::io("cannot open " + path.string() + ": " +
                          std::error_code(errno, std::generic_category()).message());
    }
    if (read_size_ > size_ &&
        (::ftruncate(fd_, static_cast<off_t>(size_)) != 0 || ::fsync(fd_) != 0)) {
      throw CoreError::io("cannot write " + path.string() + ": " +
                          std::error_code(errno, std::generic_category()).message());
    }
  }

  // Starts the journal with the safety copy's folder, before that is made.
  void begin(const fs::path& safety) {
    const fs::path path = journal_path(workspace_);
    fd_ =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      throw CoreError::io("cannot create " + path.string() + ": " +
                          std::error_code(errno, std::generic_category()).message());
    }
    safety_ = safety;
    note(kSafety, safety.filename().native(), "");
    sync_file_to_disk(path.parent_path());
  }
  void move(const fs::path& from, const fs::path& to) {
    if (exists_no_follow(to)) {
      throw CoreError::io("cannot move " + from.string() + " to " + to.string() + ": " +
                          std::make_error_code(std::errc::file_exists).message());
    }
    note(kMove, relative(from), relative(to));
    const size_t at = done_.size() - 1;
    move_file_replacing(from, to);
    note(kMoveDone, text::uint_to_text(at), "");
    done_[at].moved = true;
  }
  void make_folder(const fs::path& dir) {
    note(kFolder, relative(dir), "");
    std::error_code ec;
    fs::create_directory(dir, ec);
    if (ec) throw CoreError::io("cannot create the folder " + dir.string() + ": " + ec.message());
  }

  // The safety copy's folder; empty until begun.
  const fs::path& safety() const { return safety_; }
  // Whether an undo of it has begun.
  bool undoing() const { return undoing_; }

  // Puts back every file moved and removes the folders made, in reverse
  // order, each change written down as undone once it is: a start cut short
  // while undoing goes on where it stopped, so that a path both moved away
  // and moved onto (the live file set aside, then the staged one moved in) is
  // never taken for the end of the wrong move. A change written down but
  // never done (the apply stopped on it) is passed over. A move found with
  // both ends keeps the whole one (undo_move) and loses the other; a copy's
  // part left beside either end goes. Stops at the first failure and returns
  // it: what is left is undone by a later start.
  std::optional<std::string> undo() {
    undoing_ = true;
    for (size_t i = done_.size(); i-- > 0;) {
      if (done_[i].undone || (done_[i].kind != kMove && done_[i].kind != kFolder)) continue;
      const fs::path a = workspace_ / done_[i].a;
      try {
        if (done_[i].kind == kFolder) {
          std::error_code ec;
          if (fs::is_directory(fs::symlink_status(a, ec))) {
            fs::remove(a, ec);
            if (ec)
              throw CoreError::io("cannot remove the folder " + a.string() + ": " + ec.message());
          }
        } else {
          undo_move(a, workspace_ / done_[i].b, done_[i].moved);
        }
        note(kUndone, text::uint_to_text(i), "");
        done_[i].undone = true;
      } catch (const CoreError& e) {
        return e.display();
      }
    }
    return std::nullopt;
  }

  // Once undone: the files set aside, the safety copy of this try and the
  // journal go, the journal last, so that a start cut short here, or one
  // after a removal that failed, finds the rest again. The workspace is as
  // it was, so the copy is of no use; kept, every start that tries again
  // would add a copy of the whole workspace. Stops at the first failure and
  // returns it.
  std::optional<std::string> remove_undone() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    for (const fs::path& p :
         {workspace_ / kPendingRestoreDir / kReplacedDir, safety_, journal_path(workspace_)}) {
      std::error_code ec;
      if (!p.empty()) fs::remove_all(p, ec);
      if (ec) return "cannot remove " + p.string() + ": " + ec.message();
    }
    return std::nullopt;
  }

 private:
  static constexpr const char* kSafety = "s";
  static constexpr const char* kMove = "m";
  static constexpr const char* kFolder = "d";
  static constexpr const char* kMoveDone = "e";
  static constexpr const char* kUndone = "u";

  struct Record {
    // A move from a to b; a folder made at a; the move at a done; the change at a undone.
    std::string kind, a, b;
    bool moved = false;  // a move written down as done
    bool undone = false;
  };

  // The place of the change (a move or a folder made) that the text names
  // by its number, or none.
  std::optional<size_t> change_at(const std::string& number) const {
    const std::optional<uint64_t> at = text::parse_u64(number);
    if (!at || *at >= done_.size()) return std::nullopt;
    const Record& r = done_[*at];
    if ((r.kind != kMove && r.kind != kFolder) || r.undone) return std::nullopt;
    return static_cast<size_t>(*at);
  }

  // The place of the move that the text names by its number, when it is
  // neither done nor undone, or none.
  std::optional<size_t> move_at(const std::string& number) const {
    const std::optional<size_t> at = change_at(number);
    if (!at || done_[*at].kind != kMove || done_[*at].moved) return std::nullopt;
    return at;
  }

  // Puts the file moved from `a` to `b` back at `a`. Of two ends, the whole
  // one is `b` once the move is done (`moved`), while `b` is there, whatever
  // stands at `a`; before that, `a`, the source the move had not removed.
  // Putting `b` back replaces what stands at `a` in one rename, or a copy
  // that leaves `b` whole until it is in place: cut short, the whole end is
  // still `b`.
  static void undo_move(const fs::path& a, const fs::path& b, bool moved) {
    std::error_code ec;
    const fs::file_status a_status = fs::symlink_status(a, ec);
    const bool at_a = fs::exists(a_status);
    const bool at_b = exists_no_follow(b);
    // A folder made in its place (a link's) is not yet undone.
    if (at_a && fs::is_directory(a_status)) {
      throw CoreError::io("cannot put back " + a.string() + ": a folder is in its place");
    }
    if (at_b && (moved || !at_a)) {
      move_file_replacing(b, a);
    } else if (at_b) {
      fs::remove(b, ec);
      if (ec) throw CoreError::io("cannot remove " + b.string() + ": " + ec.message());
    } else if (!at_a) {
      throw CoreError::io("cannot put back " + a.string() + ": neither it nor " + b.string() +
                          " is there");
    }
    // A part left would stay for good once the move is written down as
    // undone (and keep a folder made for it from going).
    for (const fs::path& end : {a, b}) {
      fs::path part = end;
      part += ".moving.part";
      fs::remove(part, ec);
      if (ec) throw CoreError::io("cannot remove " + part.string() + ": " + ec.message());
    }
  }

  static fs::path journal_path(const fs::path& workspace) {
    return workspace / kPendingRestoreDir / kApplyJournalFileName;
  }
  static bool is_safety_name(std::string_view name) {
    return name.rfind("safety-", 0) == 0 && name.find('/') == std::string_view::npos;
  }
  // A relative path that stays inside the workspace.
  static bool is_inside(std::string_view rel) {
    if (rel.empty() || rel.front() == '/') return false;
    for (size_t start = 0;;) {
      const size_t slash = rel.find('/', start);
      const std::string_view part = rel.substr(start, slash - start);
      if (part.empty() || part == "." || part == "..") return false;
      if (slash == std::string_view::npos) return true;
      start = slash + 1;
    }
  }
  // `p`, made as the workspace's path joined with more parts, without that
  // path (which may end in a slash: "ws/" names the same folder as "ws").
  std::string relative(const fs::path& p) const {
    std::string_view base = workspace_.native();
    while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
    std::string_view rel = p.native();
    if (rel.compare(0, base.size(), base) == 0) rel.remove_prefix(base.size());
    while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
    if (!is_inside(rel) || p.native().compare(0, base.size(), base) != 0) {
      throw CoreError::io("cannot move " + p.string() + ": it is not inside the workspace");
    }
    return std::string(rel);
  }
  // Writes one record and puts it on the disk. A record that fails is cut
  // away again, so that the next one does not run on from a part of it;
  // when even that fails, nothing more is written.
  void note(const char* kind, const std::string& a, const std::string& b) {
    const fs::path path = journal_path(workspace_);
    if (broken_) throw CoreError::io("cannot write " + path.string() + ": an earlier write failed");
    std::string record = kind;
    record += '\0';
    record += a;
    record += '\0';
    record += b;
    record += '\0';
    try {
      write_all(fd_, record, path);
      if (::fsync(fd_) != 0) {
        const std::error_code error(errno, std::generic_category());
        throw CoreError::io("cannot write " + path.string() + ": " + error.message());
      }
    } catch (const CoreError&) {
      broken_ = ::ftruncate(fd_, static_cast<off_t>(size_)) != 0;
      throw;
    }
    size_ += record.size();
    done_.push_back({kind, a, b});
  }

  fs::path workspace_;
  int fd_ = -1;
  size_t size_ = 0;       // the bytes of the journal's whole records
  size_t read_size_ = 0;  // the bytes read_left found, a record cut off at the end with them
  bool broken_ = false;   // a record could not be cut away again
  fs::path safety_;
  std::vector<Record> done_;
  bool undoing_ = false;
};

// Makes the folders on the way to workspace/rel real ones: a symbolic link
// standing for one of them is set aside and a folder made in its place, so
// that the restored file lands in the workspace and not where the link points.
void replace_linked_folders(MoveLog& log, const fs::path& workspace, const std::string& rel,
                            const fs::path& links_aside) {
  fs::path folder = workspace;
  fs::path aside = links_aside;
  const fs::path parent = fs::path(rel).parent_path();
  for (const fs::path& part : parent) {
    folder /= part;
    aside /= part;
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(folder, ec))) continue;
    log.move(folder, aside);
    log.make_folder(folder);
  }
}

// Moves a staged file onto the live path, setting aside first the live file,
// or a link that stands where the file goes.
void put_in_place(MoveLog& log, const fs::path& staged, const fs::path& live,
                  const fs::path& aside) {
  std::error_code ec;
  fs::file_status st = fs::symlink_status(live, ec);
  if (fs::is_directory(st)) {
    throw CoreError::io("cannot replace " + live.string() + ": " +
                        std::make_error_code(std::errc::is_a_directory).message());
  }
  if (fs::exists(st)) log.move(live, aside);
  log.move(staged, live);
}

// Removing the marker is what makes the restore done; the rest of the
// staging folder, the journal with it, is only leftovers after that.
std::string finish(const fs::path& workspace, const fs::path& safety, const Json& source_file) {
  const fs::path staging = workspace / kPendingRestoreDir;
  // Every move on the disk before the marker goes: after a power cut, a
  // missing marker must mean a restore that is whole.
  sync_file_system_of(workspace);
  std::error_code ec;
  fs::remove(staging / kRestoreMarkerFileName, ec);
  if (ec) {
    throw CoreError::io("cannot remove " + (staging / kRestoreMarkerFileName).string() + ": " +
                        ec.message());
  }
  fs::remove_all(staging, ec);
  Json summary = {{"applied", true},
                  {"safety_dir", name_to_text(safety.native())},
                  {"source_file", source_file}};
  return "Loomaris: staged restore applied: " + json::to_compact(summary);
}

void apply(const fs::path& workspace, const Json& source_file, MoveLog& log) {
  const fs::path staging = workspace / kPendingRestoreDir;
  const fs::path staged_db = staging / kDatabaseMember;
  if (!fs::is_regular_file(staged_db)) {
    throw CoreError::validation(
        "the staged restore is incomplete (no database) — nothing was replaced");
  }

  const fs::path aside = staging / kReplacedDir;

  // The safety copy of the workspace as it is, whole on the disk before
  // anything of the workspace moves: the database with its journal files,
  // whose writes are the database's too.
  const fs::path safety = free_safety_dir(workspace_subfolder(workspace, kBackupsDir));
  log.begin(safety);
  make_folders(safety / "files");
  const fs::path live_db = workspace / kDatabaseMember;
  if (exists_no_follow(live_db)) copy_into(live_db, safety / kDatabaseMember);
  for (const char* suffix : kJournalSuffixes) {
    fs::path journal = live_db;
    journal += suffix;
    if (exists_no_follow(journal)) copy_into(journal, safety / journal.filename());
  }
  for (const std::string& rel : list_workspace_files(workspace)) {
    copy_into(workspace / rel, safety / "files" / rel);
  }
  Json note = {{"before_restoring", source_file}, {"taken_at", now_iso8601()}};
  write_file_replacing(safety / "safety.json", json::to_pretty(note));
  sync_tree(safety);

  // The staged files, then the database, last: once it is in, every move is
  // done. The live database's journal files are set aside: left beside the
  // restored database, SQLite would replay them into it.
  const fs::path staged_files = staging / "files";
  if (fs::is_directory(staged_files)) {
    std::vector<std::string> names;
    list_files_recursive(staged_files, "", names);
    for (const std::string& rel : names) {
      replace_linked_folders(log, workspace, rel, aside / "links");
      put_in_place(log, staged_files / rel, workspace / rel, aside / "files" / rel);
    }
  }
  for (const char* suffix : kJournalSuffixes) {
    fs::path journal = live_db;
    journal += suffix;
    if (exists_no_follow(journal)) log.move(journal, aside / journal.filename());
  }
  put_in_place(log, staged_db, live_db, aside / kDatabaseMember);
}

// The reason names staged files, whose names came with the backup: quoted,
// so that none can begin a line of its own on the error stream.
std::string not_applied(const std::string& why) {
  std::string line = "Loomaris: staged restore NOT applied (";
  json::append_string_literal(line, why);
  return line + "); the current workspace is untouched and the restore stays staged";
}

// What putting back the moves of an apply came to.
struct UndoOutcome {
  std::optional<std::string> failure;  // where it stopped
  bool put_back = true;                // every file is back: the workspace is as it was
};

// After a failure, or at the start after a kill before every move was done:
// the moves undone, and the rest of that try with them. When putting the
// files back fails, the safety copy is the workspace as it was: it stays,
// with the journal, and the next start tries again; so it does when the
// files are back but what the try left cannot all be removed.
UndoOutcome undo_try(MoveLog& log) {
  if (std::optional<std::string> failure = log.undo()) return {std::move(failure), false};
  return {log.remove_undone(), true};
}

// A start whose undo could not put the workspace back stops before anything
// opens the database: opened, SQLite would make a new, empty one where the
// old one is still to go back, and the workspace would be used without it.
// `cause` is why the restore did not go in, `failure` where the undo stopped.
[[noreturn]] void stop_not_put_back(const std::string& cause, const std::string& failure,
                                    const fs::path& safety) {
  throw CoreError::io("nothing was opened: putting in a staged restore stopped part way (" + cause +
                      "), and putting the workspace back as it was failed (" + failure +
                      "); the workspace as it was is whole in the safety copy " + safety.string() +
                      ", and the next start goes on putting it back before it tries the restore "
                      "again");
}

// The line for a try that failed for `why` and was undone, with what the
// undo could not remove; the stop when the files are not all back.
std::string after_undo(const MoveLog& log, const UndoOutcome& undone, std::string why) {
  if (!undone.put_back) stop_not_put_back(why, *undone.failure, log.safety());
  if (undone.failure) why += "; removing what that try left also failed: " + *undone.failure;
  return not_applied(why);
}

}  // namespace

std::optional<std::string> apply_staged_restore(const fs::path& workspace) {
  std::optional<Json> marker = read_pending_restore_marker(workspace);
  if (!marker) {
    // Without its marker the folder is no restore: what an apply killed
    // after it removed the marker, or a cancel killed part way, left.
    std::error_code ignored;
    fs::remove_all(workspace / kPendingRestoreDir, ignored);
    return std::nullopt;
  }
  const Json source_file = marker->is_object() && marker->contains("source_file")
                               ? (*marker)["source_file"]
                               : Json(nullptr);
  std::optional<MoveLog> earlier;
  try {
    if (std::optional<MoveLog> left = MoveLog::read_left(workspace))
      earlier.emplace(std::move(*left));
  } catch (const CoreError& e) {
    // What an apply cut short did is not known: the workspace may be the
    // old one only in part, so nothing opens it.
    throw CoreError::io(
        "nothing was opened: a staged restore was put in only part way, and what it did cannot "
        "be read (" +
        e.display() +
        "); the workspace as it was is in place or whole in the safety copy that try made in " +
        (workspace / kBackupsDir).string() + ", and each start tries again");
  }
  if (earlier) {
    try {
      earlier->open_to_go_on();
    } catch (const CoreError& e) {
      if (earlier->safety().empty()) return not_applied(e.display());  // nothing was moved
      stop_not_put_back("an earlier start was cut short", e.display(), earlier->safety());
    }
    // An apply cut short. With the staged database gone it had moved it in,
    // its last move: only the marker's removal was left.
    if (!earlier->safety().empty() && !earlier->undoing() &&
        !exists_no_follow(workspace / kPendingRestoreDir / kDatabaseMember)) {
      try {
        return finish(workspace, earlier->safety(), source_file);
      } catch (const CoreError& e) {
        return after_undo(*earlier, undo_try(*earlier), e.display());
      }
    }
    // Before that: its moves are undone and the restore is applied afresh.
    const UndoOutcome undone = undo_try(*earlier);
    if (!undone.put_back) {
      stop_not_put_back("an earlier start was cut short", *undone.failure, earlier->safety());
    }
    if (undone.failure) {
      return not_applied(
          "an earlier apply was cut short; its moved files are back, but removing what it left "
          "failed: " +
          *undone.failure);
    }
  }
  MoveLog log(workspace);
  try {
    apply(workspace, source_file, log);
    return finish(workspace, log.safety(), source_file);
  } catch (const std::exception& e) {
    return after_undo(log, undo_try(log), e.what());
  }
}

}  // namespace loomaris::workspace
