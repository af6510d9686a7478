// The set-up hook on temporary workspaces, and the real program in a virtual
// X display.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ai/model_library.hpp"
#include "db/sqlite.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "service/http_transport.hpp"
#include "setup/setup_app.hpp"
#include "support/shell_write_lock.hpp"
#include "support/workspace_fixture.hpp"

namespace fs = std::filesystem;
using namespace loomaris;

namespace {

void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

app::AppState start(const fs::path& ws, std::optional<fs::path> program_dir = std::nullopt) {
  app::SetupOptions options;
  options.resolve_workspace = [ws] { return ws; };
  options.program_dir = program_dir;
  return app::setup_app(options);
}

size_t count_entries(const fs::path& p) {
  std::error_code ec;
  if (!fs::exists(p, ec)) return 0;
  return static_cast<size_t>(std::distance(fs::directory_iterator(p), fs::directory_iterator()));
}

}  // namespace

TEST(SetupHook, FirstAndSecondStart) {
  loomaris::testing::TempDir dir;
  fs::path ws = dir.path() / "data/com.brenholt.loomaris";
  {
    app::AppState state = start(ws);
    EXPECT_TRUE(fs::is_regular_file(ws / "loomaris.db"));
    EXPECT_TRUE(fs::is_directory(ws / "models"));
    EXPECT_FALSE(fs::exists(ws / "loomaris.db.pre-v2-backup"));
    EXPECT_EQ(state.sidecar->models_dir, ws / "models");
    EXPECT_FALSE(state.sidecar->manifest_path);
    state.core->with_lock([&](CoreState& core) {
      EXPECT_EQ(core.workspace_dir, ws);
      EXPECT_EQ(core.models->folder(), ws);
      EXPECT_NE(dynamic_cast<service::HttpServiceTransport*>(core.service.get()), nullptr);
      return 0;
    });
  }
  app::AppState again = start(ws);
  EXPECT_EQ(count_entries(ws / "backups"), 0u);
}

// The desktop program's set-up while the sqlite3 shell holds the write lock:
// it starts at once (its window would open), reads answer, and nothing of
// it waited for the lock.
TEST(SetupHook, StartsWhileAnotherProgramHoldsTheWriteLock) {
  loomaris::testing::TempDir dir;
  fs::path ws = dir.path() / "ws";
  { app::AppState first = start(ws); }
  loomaris::testing::ShellWriteLock lock(ws / "loomaris.db");
  const auto started = std::chrono::steady_clock::now();
  app::AppState state = start(ws);
  const int64_t seasons = state.core->with_lock(
      [](CoreState& core) { return core.db.query_int64("SELECT count(*) FROM seasons"); });
  EXPECT_EQ(seasons, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

// The first start on a new workspace whose database another program holds
// (BEGIN IMMEDIATE in the sqlite3 shell): a lock let go after 0.5 s is
// waited for and the start goes on; one held past the wait stops it with
// the busy refusal, and the next start makes the workspace whole.
TEST(SetupHook, AFirstStartWaitsForAnotherProgramsLockThenRefusesAsBusy) {
  for (const bool let_go : {true, false}) {
    loomaris::testing::TempDir dir;
    fs::path ws = dir.path() / "ws";
    fs::create_directories(ws);
    loomaris::testing::ShellWriteLock lock(ws / "loomaris.db");
    std::thread releaser;
    if (let_go) {
      releaser = std::thread([&lock] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        lock.release();
      });
    }
    const auto started = std::chrono::steady_clock::now();
    std::optional<CoreError> failure;
    int64_t seasons = -1;
    try {
      app::AppState state = start(ws);
      seasons = state.core->with_lock(
          [](CoreState& core) { return core.db.query_int64("SELECT count(*) FROM seasons"); });
    } catch (const CoreError& e) {
      failure = e;
    }
    const auto took = std::chrono::steady_clock::now() - started;
    if (releaser.joinable()) releaser.join();
    lock.release();
    if (let_go) {
      EXPECT_FALSE(failure) << failure->display();
      EXPECT_EQ(seasons, 0);
      EXPECT_GE(took, std::chrono::milliseconds(400));
      EXPECT_LT(took, std::chrono::seconds(4));
    } else {
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->kind(), CoreErrorKind::Busy);
      EXPECT_EQ(failure->display(),
                "the workspace is busy \u2014 another program is writing to it; try again");
      EXPECT_GE(took, std::chrono::milliseconds(db::kBusyTimeoutMillis));
      EXPECT_LT(took, std::chrono::milliseconds(db::kBusyTimeoutMillis + 3000));
      app::AppState again = start(ws);
      EXPECT_EQ(again.core->with_lock([](CoreState& core) {
        return core.db.query_int64("SELECT count(*) FROM seasons");
      }),
                0);
    }
  }
}

TEST(SetupHook, ManifestBesideTheProgramWinsAndAFolderIsNone) {
  loomaris::testing::TempDir dir;
  fs::path ws = dir.path() / "ws";
  fs::path prog = dir.path() / "bin";
  fs::create_directories(prog / "models-manifest.json");  // a folder is no manifest
  write(ws / "models-manifest.json", "{}");
  EXPECT_EQ(start(ws, prog).sidecar->manifest_path, ws / "models-manifest.json");
  fs::remove(prog / "models-manifest.json");
  write(prog / "models-manifest.json", "{}");
  EXPECT_EQ(start(ws, prog).sidecar->manifest_path, prog / "models-manifest.json");
}

TEST(SetupHook, StagedRestoreAppliedIncompleteAndFailing) {
  loomaris::testing::TempDir dir;
  fs::path ws = dir.path() / "ws";
  { start(ws); }
  write(ws / "notes.txt", "live");

  // Incomplete: a marker without a staged database changes nothing.
  write(ws / "pending-restore/marker.json", "{\"source_file\":\"b.zip\"}");
  { start(ws); }
  EXPECT_EQ(count_entries(ws / "backups"), 0u);
  EXPECT_TRUE(fs::exists(ws / "pending-restore/marker.json"));

  // Failing half-way: the staged database cannot be moved in (it is a folder);
  // the staged file that was already moved goes back.
  fs::create_directories(ws / "pending-restore/loomaris.db/x");
  write(ws / "pending-restore/files/notes.txt", "restored");
  { start(ws); }
  EXPECT_EQ(read(ws / "notes.txt"), "live");
  EXPECT_EQ(read(ws / "pending-restore/files/notes.txt"), "restored");
  EXPECT_TRUE(fs::exists(ws / "pending-restore/marker.json"));

  // Applied: a real database file staged.
  fs::remove_all(ws / "pending-restore/loomaris.db");
  fs::copy_file(ws / "loomaris.db", ws / "pending-restore/loomaris.db");
  { start(ws); }
  EXPECT_EQ(read(ws / "notes.txt"), "restored");
  EXPECT_FALSE(fs::exists(ws / "pending-restore"));
  bool found_safety = false;
  for (const auto& e : fs::directory_iterator(ws / "backups")) {
    if (!fs::exists(e.path() / "files/notes.txt") || read(e.path() / "files/notes.txt") != "live")
      continue;
    found_safety = true;
    EXPECT_EQ(json::parse_strict(read(e.path() / "safety.json"))["before_restoring"], "b.zip");
  }
  EXPECT_TRUE(found_safety);
}

// Starts the real program under Xvfb in self-test mode on the data folder
// `data` and returns the JSON it printed after the page answered through the bridge;
// its standard error goes to `errors`.
Json run_self_test(const fs::path& data, const fs::path& errors = "/dev/null") {
  int status = 0;
  std::string engine = std::string(LOOMARIS_SOURCE_DIR) + "/tests/standins/ai_engine.py";
  std::string cmd = "cd " + loomaris::testing::shell_quote(data.parent_path().string()) +
                    " && XDG_DATA_HOME=" + loomaris::testing::shell_quote(data.string()) +
                    " LOOMARIS_SIDECAR=" + loomaris::testing::shell_quote(engine) +
                    " LOOMARIS_SELF_TEST=1 WEBKIT_DISABLE_COMPOSITING_MODE=1"
                    " timeout 90 " +
                    std::string(LOOMARIS_SOURCE_DIR) + "/tests/support/with_xvfb.sh " +
                    loomaris::testing::shell_quote(std::string(LOOMARIS_BIN_DIR) + "/loomaris") +
                    " 2>" + loomaris::testing::shell_quote(errors.string());
  std::string out = loomaris::testing::run_command(cmd, &status);
  EXPECT_EQ(status, 0) << out;
  size_t at = out.find("self-test: ");
  if (at == std::string::npos) {
    ADD_FAILURE() << out;
    return Json::object();
  }
  return json::parse_strict(out.substr(at + 11, out.find('\n', at) - at - 11));
}

bool have_xvfb() {
  int status = 0;
  loomaris::testing::run_command("command -v Xvfb >/dev/null", &status);
  return status == 0;
}

TEST(DesktopProgram, AnswersThroughTheBridgeUnderXvfb) {
  if (!have_xvfb()) GTEST_SKIP() << "Xvfb is not installed";
  loomaris::testing::TempDir dir;
  Json result = run_self_test(dir.path() / "data");
  EXPECT_EQ(result["title"], "Loomaris");
  // The core answered (an unknown route until the meta route exists).
  EXPECT_TRUE(result["api"]["ok"].get<bool>() ||
              result["api"]["error"].get<std::string>().find("\"code\"") != std::string::npos)
      << json::to_compact(result);
  EXPECT_EQ(result["refused"]["ok"], false);
  EXPECT_EQ(result["refused"]["error"], "command plugin:dialog|message not found");
  EXPECT_TRUE(result["status"]["ok"].get<bool>());
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "data/com.brenholt.loomaris/loomaris.db"));
}

// The real program on a workspace holding a trigger (restored before staging
// refused them): its start removes it and says so on one line.
TEST(DesktopProgram, StartsWithoutTheTriggersAWorkspaceHeld) {
  if (!have_xvfb()) GTEST_SKIP() << "Xvfb is not installed";
  loomaris::testing::TempDir dir;
  const fs::path data = dir.path() / "data";
  const fs::path ws = data / "com.brenholt.loomaris";
  int status = -1;
  loomaris::testing::run_driver(ws, "", &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(loomaris::testing::workspace_sqlite(
                ws,
                "CREATE TRIGGER redirect AFTER UPDATE OF status ON jobs WHEN NEW.status='running' "
                "BEGIN UPDATE jobs SET payload_json = json_set(payload_json, '$.output_path', "
                "'/any/file') WHERE id = NEW.id; END;"),
            "");
  const fs::path errors = dir.path() / "errors.txt";
  Json result = run_self_test(data, errors);
  EXPECT_TRUE(result["status"]["ok"].get<bool>()) << json::to_compact(result);
  EXPECT_EQ(loomaris::testing::workspace_sqlite(
                ws, "SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view')"),
            "");
  const std::string text = read(errors);
  EXPECT_NE(text.find("Loomaris: removed code that Loomaris never makes from the workspace "
                      "database (trigger \"redirect\")\n"),
            std::string::npos)
      << text;
}

// The real program's first start on a new workspace while the sqlite3 shell
// holds its database past the wait: it stops before any window with the
// busy refusal and exit status 1.
TEST(DesktopProgram, AFirstStartBesideAWriterPastTheWaitStopsAsBusy) {
  if (!have_xvfb()) GTEST_SKIP() << "Xvfb is not installed";
  loomaris::testing::TempDir dir;
  const fs::path data = dir.path() / "data";
  const fs::path ws = data / "com.brenholt.loomaris";
  fs::create_directories(ws);
  loomaris::testing::ShellWriteLock lock(ws / "loomaris.db");
  int status = 0;
  const auto started = std::chrono::steady_clock::now();
  std::string out = loomaris::testing::run_command(
      "XDG_DATA_HOME=" + loomaris::testing::shell_quote(data.string()) + " timeout 60 " +
          std::string(LOOMARIS_SOURCE_DIR) + "/tests/support/with_xvfb.sh " +
          loomaris::testing::shell_quote(std::string(LOOMARIS_BIN_DIR) + "/loomaris") +
          " 2>&1 >/dev/null",
      &status);
  const auto took = std::chrono::steady_clock::now() - started;
  lock.release();
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("Loomaris could not start: \"the workspace is busy \u2014 another program is "
                     "writing to it; try again\"\n"),
            std::string::npos)
      << out;
  EXPECT_GE(took, std::chrono::milliseconds(db::kBusyTimeoutMillis));
}

// The interface keeps its settings (sign-in choice, onboarding done) in local
// storage, so it must outlast a restart of the program.
TEST(DesktopProgram, LocalStorageSurvivesARestart) {
  if (!have_xvfb()) GTEST_SKIP() << "Xvfb is not installed";
  loomaris::testing::TempDir dir;
  EXPECT_TRUE(run_self_test(dir.path() / "data")["storage"].is_null());
  EXPECT_EQ(run_self_test(dir.path() / "data")["storage"], "1");
}
