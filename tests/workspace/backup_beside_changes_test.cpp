// Backups taken while other programs change the workspace, as processes: one
// program saves and removes board pictures, one writes invoices into the
// exports folder, one backs up in a loop. Every backup answers 201 and holds
// exactly the files its own database's rows name, each whole (read back with
// Python's zipfile and sqlite3). And a program killed between a board row's
// commit and its file's rename leaves the picture under its part name: a
// backup then carries it under the row's name, and its restore shows it.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/driver_process.hpp"
#include "support/kill_stand_in.hpp"
#include "text/base64.hpp"
#include "workspace_test_util.hpp"

namespace loomaris::workspace {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::driver_request;
using loomaris::testing::DriverProcess;
using loomaris::testing::run_command;
using loomaris::testing::shell_quote;
using loomaris::testing::TempDir;
using loomaris::testing::workspace_sqlite;

const std::string kDriver = std::string(LOOMARIS_BIN_DIR) + "/loomaris-api";

// What is wrong with a backup, as Python reads it (empty when nothing): its
// files/ members of the row folders against the files its own database's
// rows name (the board's rows, the stored files), each member's size and
// SHA-256 against what its row records, and the manifest's list against the
// members.
const char* const kCheckBackup = R"PY(
import hashlib, json, os, posixpath, sqlite3, sys, tempfile, zipfile
archive = zipfile.ZipFile(sys.argv[1])
members = {n[len("files/"):]: n for n in archive.namelist() if n.startswith("files/")}
problems = []
if sorted(json.loads(archive.read("manifest.json"))["files"]) != sorted(members):
    problems.append("the manifest's files differ from the members")
def relative(path):
    if not path.startswith("/"):
        return path
    return posixpath.basename(posixpath.dirname(path)) + "/" + posixpath.basename(path)
with tempfile.TemporaryDirectory() as scratch:
    copy = os.path.join(scratch, "copy.db")
    with open(copy, "wb") as out:
        out.write(archive.read("loomaris.db"))
    db = sqlite3.connect(copy)
    named = {}
    tables = {r[0] for r in db.execute("SELECT name FROM pragma_table_list")}
    for path, size, sha in db.execute("SELECT path, bytes, sha256 FROM assets"):
        named[relative(path)] = (size, sha)
    if "studio_board" in tables:
        for path, size in db.execute("SELECT path, bytes FROM studio_board"):
            named[relative(path)] = (size, None)
    db.close()
carried = {m for m in members if m.split("/")[0] in ("board", "exports", "generations")}
for m in sorted(carried - named.keys()):
    problems.append("carried without a row: " + m)
for m in sorted(named.keys() - carried):
    problems.append("a row without its file: " + m)
for m in sorted(carried & named.keys()):
    data = archive.read(members[m])
    size, sha = named[m]
    if size is not None and len(data) != size:
        problems.append("%s holds %d bytes, its row says %d" % (m, len(data), size))
    if sha is not None and hashlib.sha256(data).hexdigest() != sha:
        problems.append(m + " is not the file its row describes")
print("\n".join(problems))
)PY";

std::string backup_faults(const fs::path& zip) {
  int status = 0;
  const std::string out = run_command(
      "python3 -c " + shell_quote(kCheckBackup) + " " + shell_quote(zip.string()) + " 2>&1",
      &status);
  return status == 0 ? out : "python3 failed: " + out;
}

std::string png(size_t size, char fill) {
  std::string bytes = "\x89PNG\r\n\x1a\n";
  bytes.resize(size, fill);
  return bytes;
}

Json board_save(size_t size, char fill) {
  return driver_request("POST", "studio/board",
                        Json{{"data_base64", text::base64_encode(png(size, fill))}});
}

int status_of(const Json& reply) {
  return reply["status"].get<int>();
}

TEST(BackupBesideChanges, EveryBackupHoldsExactlyTheFilesItsRowsName) {
  TempDir dir;
  const fs::path ws = dir.path() / "workspace";
  loomaris::testing::run_driver(ws, "");
  ASSERT_EQ(workspace_sqlite(ws, R"SQL(
INSERT INTO users (id, username, role, password_hash) VALUES (2, 'rumi', 'Showroom Staff', 'x');
INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027');
INSERT INTO styles (id, season_id, code, name, target_price) VALUES (1, 1, 'PJ-01', 'Panjabi', 2450);
)SQL"),
            "");
  DriverProcess board(ws);
  DriverProcess exports(ws);
  DriverProcess backups(ws);
  constexpr int kOrders = 3;
  ASSERT_EQ(status_of(exports.ask(driver_request("POST", "stock/grn",
                                                 Json{{"season_id", 1},
                                                      {"style_id", 1},
                                                      {"colourway", "Navy"},
                                                      {"size_label", "M"},
                                                      {"qty", 50}}))),
            201);
  for (int i = 0; i < kOrders; ++i) {
    const Json order = exports.ask(driver_request(
        "POST", "sales/orders",
        Json{{"customer_name", "Ayesha Rahman"},
             {"channel", "facebook"},
             {"actor_id", 2},
             {"lines", Json::array({Json{
                           {"style_id", 1},
                           {"colourway", "Navy"},
                           {"sizes", Json::array({Json{{"size_label", "M"}, {"qty", 1}}})}}})}}));
    ASSERT_EQ(status_of(order), 201) << order;
  }

  constexpr int kBoardChanges = 120;
  constexpr int kInvoices = 60;
  std::atomic<int> changing{2};
  std::vector<std::string> failures[3];
  std::vector<fs::path> archives;
  std::thread board_program([&] {
    std::vector<int64_t> ids;
    for (int i = 0; i < kBoardChanges; ++i) {
      // Saves of sizes that tell the files apart, and a removal of the
      // oldest every third change.
      const bool removal = i % 3 == 2 && !ids.empty();
      const Json reply =
          removal ? board.ask(driver_request("DELETE", "studio/board/" + std::to_string(ids[0])))
                  : board.ask(board_save(2000 + 997 * static_cast<size_t>(i), 'a' + i % 26));
      if (status_of(reply) != (removal ? 200 : 201)) {
        failures[0].push_back(reply.dump());
      } else if (removal) {
        ids.erase(ids.begin());
      } else {
        ids.push_back(reply["body"]["id"].get<int64_t>());
      }
    }
    --changing;
  });
  std::thread exports_program([&] {
    for (int i = 0; i < kInvoices; ++i) {
      // Another brand each time: the invoice's bytes change under its one name.
      const Json reply =
          exports.ask(driver_request("GET", "sales/orders/" + std::to_string(1 + i % kOrders) +
                                                "/invoice?brand_name=Brand" + std::to_string(i)));
      if (status_of(reply) != 200) failures[1].push_back(reply.dump());
    }
    --changing;
  });
  std::thread backup_program([&] {
    // Backups as long as the others change the workspace, then one more.
    for (bool last = false; !last;) {
      last = changing.load() == 0;
      const Json reply = backups.ask(driver_request("POST", "settings/backups", Json::object()));
      if (status_of(reply) != 201) {
        failures[2].push_back(reply.dump());
      } else {
        archives.emplace_back(reply["body"]["backup"]["path"].get<std::string>());
      }
    }
  });
  board_program.join();
  exports_program.join();
  backup_program.join();
  EXPECT_EQ(failures[0], std::vector<std::string>()) << "board changes";
  EXPECT_EQ(failures[1], std::vector<std::string>()) << "invoices";
  EXPECT_EQ(failures[2], std::vector<std::string>()) << "backups";
  ASSERT_GE(archives.size(), 3u);
  for (const fs::path& archive : archives) {
    EXPECT_EQ(backup_faults(archive), "\n") << archive;
  }
  // The last backup, taken with nothing changing, holds the board and the
  // invoices as they stand.
  const std::string last = run_command(
      "python3 -c 'import sys, zipfile\n"
      "n = zipfile.ZipFile(sys.argv[1]).namelist()\n"
      "print(sum(m.startswith(\"files/board/\") for m in n), "
      "sum(m.startswith(\"files/exports/\") for m in n))' " +
      shell_quote(archives.back().string()));
  EXPECT_EQ(last, std::to_string(kBoardChanges - kBoardChanges / 3 * 2) + " " +
                      std::to_string(kOrders) + "\n");
}

// The board's entries and the files its rows name.
std::set<std::string> board_entries(const fs::path& ws) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(ws / "board")) {
    names.insert(entry.path().filename());
  }
  return names;
}

std::set<std::string> row_files(const fs::path& ws) {
  std::istringstream rows(workspace_sqlite(ws, "SELECT path FROM studio_board"));
  std::set<std::string> names;
  for (std::string path; std::getline(rows, path);) names.insert(fs::path(path).filename());
  return names;
}

// The driver on `ws` answering `requests`, killed before its `kill_at`-th
// call that changes a file (0: never); answers whether it was killed.
bool run_killed_at(const fs::path& ws, const fs::path& requests, long kill_at,
                   const fs::path& count_file = {}) {
  int status = 0;
  run_command(loomaris::testing::kill_stand_in(kill_at, count_file) + " exec " +
                  shell_quote(kDriver) + " " + shell_quote(ws.string()) + " < " +
                  shell_quote(requests.string()) + " > /dev/null 2>&1",
              &status);
  return status == -1;
}

TEST(BackupBesideChanges, APictureWaitingUnderItsPartNameIsBackedUpAndRestored) {
  if (!loomaris::testing::kKillStandInLoads) {
    GTEST_SKIP() << "the stand-in cannot be loaded before the sanitizer's runtime";
  }
  TempDir dir;
  const fs::path pristine = dir.path() / "pristine";
  const fs::path ws = dir.path() / "ws";
  loomaris::testing::run_driver(pristine, board_save(300, 'a').dump() + "\n");
  const fs::path requests = dir.path() / "save.jsonl";
  std::ofstream(requests, std::ios::binary) << board_save(400, 'c').dump() << "\n";
  const fs::path nothing = dir.path() / "nothing.jsonl";
  std::ofstream(nothing, std::ios::binary) << "";
  const auto fresh_copy = [&] {
    fs::remove_all(ws);
    fs::copy(pristine, ws, fs::copy_options::recursive);
  };

  // The calls of a save beside a program that holds the workspace, and of
  // the start alone.
  const fs::path count = dir.path() / "count";
  long calls[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    fresh_copy();
    DriverProcess holder(ws);
    ASSERT_EQ(status_of(holder.ask(driver_request("GET", "modules"))), 200);
    ASSERT_FALSE(run_killed_at(ws, i == 0 ? requests : nothing, 0, count));
    calls[i] = std::stol(run_command("cat " + shell_quote(count.string())));
  }
  ASSERT_GT(calls[0], calls[1]);

  int left_under_part = 0;
  for (long n = calls[1] + 1; n <= calls[0]; ++n) {
    const std::string what = "killed before call " + std::to_string(n);
    fresh_copy();
    // The program beside it backs up: it settles no board change of its own.
    DriverProcess holder(ws);
    ASSERT_EQ(status_of(holder.ask(driver_request("GET", "modules"))), 200);
    if (!run_killed_at(ws, requests, n)) continue;
    const std::set<std::string> rows = row_files(ws);
    // The new row (its name sorts last) committed, its picture not renamed.
    const bool waiting = rows.size() == 2 && !fs::exists(ws / "board" / *rows.rbegin());
    const Json backup = holder.ask(driver_request("POST", "settings/backups", Json::object()));
    ASSERT_EQ(status_of(backup), 201) << what << ": " << backup;
    const fs::path archive = backup["body"]["backup"]["path"].get<std::string>();
    EXPECT_EQ(backup_faults(archive), "\n") << what;
    if (!waiting) continue;
    ++left_under_part;

    // Restored into a workspace of its own: the picture comes from the
    // backup alone.
    SCOPED_TRACE(what);
    const fs::path elsewhere = dir.path() / ("restored-" + std::to_string(n));
    loomaris::testing::run_driver(elsewhere, "");
    fs::create_directories(elsewhere / "backups");
    fs::copy_file(archive, elsewhere / "backups" / archive.filename());
    const std::vector<std::string> staged = loomaris::testing::run_driver(
        elsewhere,
        driver_request("POST", "settings/restore", Json{{"file_name", archive.filename()}}).dump() +
            "\n");
    ASSERT_EQ(staged.size(), 1u);
    ASSERT_NE(staged[0].find("\"status\":200"), std::string::npos) << staged[0];
    const std::vector<std::string> listed = loomaris::testing::run_driver(
        elsewhere, driver_request("GET", "studio/board").dump() + "\n");
    ASSERT_EQ(listed.size(), 1u);
    const std::string picture = *rows.rbegin();
    EXPECT_EQ(test::slurp(elsewhere / "board" / picture), png(400, 'c'));
    EXPECT_EQ(board_entries(elsewhere), rows);
    EXPECT_EQ(listed[0].find("\"data_url\":null"), std::string::npos) << listed[0];
  }
  EXPECT_GE(left_under_part, 1);
}

}  // namespace
}  // namespace loomaris::workspace
