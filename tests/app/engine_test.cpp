// The engine line protocol and the supervisor, against the stand-in engine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "json/strict_reader.hpp"
#include "sidecar/engine_process.hpp"
#include "sidecar/engine_protocol.hpp"
#include "sidecar/supervisor.hpp"
#include "support/workspace_fixture.hpp"

namespace fs = std::filesystem;
using namespace loomaris;
using namespace std::chrono_literals;
using sidecar::SidecarFailure;

namespace {

const std::string kStandin = std::string(LOOMARIS_SOURCE_DIR) + "/tests/standins/ai_engine.py";

template <typename Pred>
bool wait_for(Pred pred, std::chrono::milliseconds limit = 5000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return pred();
}

// A supervisor with short waits over the stand-in engine (or `engine`).
class Engine {
 public:
  explicit Engine(const std::string& engine = kStandin) {
    setenv("LOOMARIS_SIDECAR", engine.c_str(), 1);
    state = std::make_shared<sidecar::SidecarState>();
    state->models_dir = dir.path() / "models";
    state->timings = {20ms, 100ms, 50ms, 100ms, 200ms, 50ms};
    thread = std::thread(sidecar::run_sidecar_supervisor, state);
  }
  ~Engine() {
    state->shutting_down = true;
    thread.join();
    unsetenv("LOOMARIS_SIDECAR");
    unsetenv("STANDIN_ARGS_FILE");
  }
  bool up() {
    return wait_for([&] {
      std::lock_guard lock(state->connection_mutex);
      return state->running && state->connection.has_value();
    });
  }
  std::variant<Json, SidecarFailure> call(const std::string& method, Json params = Json::object(),
                                          std::chrono::milliseconds timeout = 5000ms) {
    return sidecar::sidecar_call(*state, method, params, timeout);
  }

  loomaris::testing::TempDir dir;
  std::shared_ptr<sidecar::SidecarState> state;
  std::thread thread;
};

Json reply_of(const std::variant<Json, SidecarFailure>& r) {
  if (auto* f = std::get_if<SidecarFailure>(&r)) ADD_FAILURE() << f->text;
  return std::holds_alternative<Json>(r) ? std::get<Json>(r) : Json();
}

std::string failure_of(const std::variant<Json, SidecarFailure>& r) {
  return std::holds_alternative<SidecarFailure>(r) ? std::get<SidecarFailure>(r).text : "(a reply)";
}

}  // namespace

TEST(EngineProtocol, NotRunningFailsAtOnce) {
  sidecar::SidecarState state;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(failure_of(sidecar::sidecar_call(state, "shutdown", Json::object(), 10s)),
            "sidecar is not running");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
}

TEST(EngineProtocol, ConcurrentCallsGetTheirOwnRepliesAndIdsIncrease) {
  Engine e;
  ASSERT_TRUE(e.up());
  uint64_t first_id = e.state->next_id.load();
  EXPECT_EQ(first_id, 1u);
  Json slow, fast;
  std::thread a([&] { slow = reply_of(e.call("echo", {{"delay_ms", 300}, {"tag", "slow"}})); });
  std::this_thread::sleep_for(50ms);
  fast = reply_of(e.call("echo", {{"tag", "fast"}, {"crlf", true}}));
  a.join();
  EXPECT_EQ(slow["result"]["tag"], "slow");
  EXPECT_EQ(slow["id"], 1);
  EXPECT_EQ(fast["result"]["tag"], "fast");
  EXPECT_EQ(fast["id"], 2);
}

TEST(EngineProtocol, UnreadableAndMalformedLinesAreSkipped) {
  Engine e;
  ASSERT_TRUE(e.up());
  // The garbage comes before the real answer; the reader must go on past it.
  Json r = reply_of(e.call("garbage", Json::object(), 3000ms));
  EXPECT_EQ(r["result"], "after garbage");
  EXPECT_EQ(e.state->unreadable_lines.load(), 1u);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(reply_of(e.call("echo", {{"n", 2}}))["result"]["n"], 2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
}

TEST(EngineProtocol, TimeoutAndEngineErrorReplies) {
  Engine e;
  ASSERT_TRUE(e.up());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(failure_of(e.call("silent", Json::object(), 300ms)), "sidecar call timed out");
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 290ms);
  EXPECT_LT(took, 1500ms);
  Json err = reply_of(e.call("nope"));
  EXPECT_EQ(err["error"]["code"], "unknown");
}

TEST(EngineSupervisor, CrashAnswersWaitingCallersAndRestarts) {
  Engine e;
  ASSERT_TRUE(e.up());
  EXPECT_EQ(reply_of(e.call("echo"))["id"], 1);
  Json waiting;
  auto start = std::chrono::steady_clock::now();
  std::thread w([&] { waiting = reply_of(e.call("silent", Json::object(), 10s)); });
  std::this_thread::sleep_for(100ms);
  (void)e.call("crash", Json::object(), 100ms);
  w.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(waiting, sidecar::sidecar_gone_reply());
  ASSERT_TRUE(wait_for([&] { return e.state->restarts.load() == 1; }));
  ASSERT_TRUE(e.up());
  EXPECT_FALSE(sidecar::sidecar_last_error(*e.state));
  // Ids go on across restarts.
  EXPECT_EQ(reply_of(e.call("echo"))["id"], 4);
}

TEST(EngineSupervisor, RestartRequestKillsTheEngine) {
  Engine e;
  ASSERT_TRUE(e.up());
  e.state->restart_requested = true;
  ASSERT_TRUE(wait_for([&] { return e.state->restarts.load() == 1; }));
  EXPECT_FALSE(e.state->restart_requested.load());
  EXPECT_TRUE(e.up());
}

TEST(EngineSupervisor, ShutdownStopsWithoutRestart) {
  auto e = std::make_unique<Engine>();
  ASSERT_TRUE(e->up());
  auto start = std::chrono::steady_clock::now();
  sidecar::shut_down_sidecar(*e->state);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 700ms);
  auto state = e->state;
  e.reset();  // joins the supervisor: it must end by itself
  EXPECT_FALSE(state->running.load());
  EXPECT_EQ(state->restarts.load(), 0u);
  EXPECT_EQ(failure_of(sidecar::sidecar_call(*state, "echo", Json::object(), 1s)),
            "sidecar is not running");
}

TEST(EngineSupervisor, CommandLineAndStartFailure) {
  {
    loomaris::testing::TempDir args_dir;
    fs::path args_file = args_dir.path() / "args.json";
    setenv("STANDIN_ARGS_FILE", args_file.c_str(), 1);
    Engine e;
    ASSERT_TRUE(e.up());
    ASSERT_TRUE(wait_for([&] { return fs::exists(args_file) && fs::file_size(args_file) > 0; }));
    std::ifstream in(args_file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(json::parse_strict(text),
              Json::array({Json("serve"), Json(""), Json((e.dir.path() / "models").string())}));
  }
  Engine missing("/nonexistent/ai_engine");
  ASSERT_TRUE(wait_for([&] { return sidecar::sidecar_last_error(*missing.state).has_value(); }));
  EXPECT_EQ(*sidecar::sidecar_last_error(*missing.state),
            "could not start ai_engine: No such file or directory");
  EXPECT_FALSE(missing.state->running.load());
  EXPECT_EQ(missing.state->restarts.load(), 0u);
}

TEST(EngineLookup, WhereTheEngineIsFound) {
  using Kind = sidecar::EngineLaunch::Kind;
  struct Case {
    const char* env;
    Kind kind;
  } cases[] = {{"/x/engine.py", Kind::Script},
               {"/x/engine.PY", Kind::Executable},
               {"/x/engine.pyc", Kind::Executable},
               {"/x/.py", Kind::Executable},
               {"", Kind::Executable}};
  for (const auto& c : cases) {
    EXPECT_EQ(sidecar::find_engine(std::string(c.env), std::nullopt).kind, c.kind) << c.env;
  }
  EXPECT_EQ(sidecar::find_engine(std::string("bad\xff"), std::nullopt).kind, Kind::NotFound);

  loomaris::testing::TempDir dir;
  fs::path deep = dir.path() / "a/b/c/d/e/f/bin";
  fs::create_directories(deep);
  auto touch = [](const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  };
  EXPECT_EQ(sidecar::find_engine(std::nullopt, deep).kind, Kind::NotFound);
  touch(dir.path() / "a/sidecar/ai_engine.py");  // six folders above: too far
  EXPECT_EQ(sidecar::find_engine(std::nullopt, deep).kind, Kind::NotFound);
  touch(dir.path() / "a/b/sidecar/ai_engine.py");  // five above
  EXPECT_EQ(sidecar::find_engine(std::nullopt, deep).path, dir.path() / "a/b/sidecar/ai_engine.py");
  touch(deep / "ai_engine.py");
  EXPECT_EQ(sidecar::find_engine(std::nullopt, deep).path, dir.path() / "a/b/sidecar/ai_engine.py");
  touch(deep / "ai_engine");
  auto beside = sidecar::find_engine(std::nullopt, deep);
  EXPECT_EQ(beside.kind, Kind::Executable);
  EXPECT_EQ(beside.path, deep / "ai_engine");
}

// The reader alone, over a pipe: a line longer than many reads, a line ending
// in a carriage return and line feed, and a last line without a line feed.
TEST(EngineProtocol, ReaderGathersLongLinesAndReadsTheLastOne) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto pending = std::make_shared<sidecar::PendingReplies>();
  std::vector<std::future<Json>> answers;
  for (uint64_t id : {1, 2, 3}) answers.push_back(pending->waiting[id].get_future());
  std::thread reader(sidecar::read_sidecar_output, pending, fds[0], nullptr);

  const std::string big(3'000'000, 'x');
  const std::string lines =
      "{\"id\":1,\"result\":\"" + big + "\"}\n{\"id\":2,\"result\":2}\r\n{\"id\":3}";
  for (size_t at = 0; at < lines.size(); at += 65536) {
    std::string_view part = std::string_view(lines).substr(at, 65536);
    if (write(fds[1], part.data(), part.size()) != static_cast<ssize_t>(part.size())) {
      ADD_FAILURE() << "write failed";
      break;
    }
  }
  close(fds[1]);
  reader.join();
  ASSERT_EQ(answers[0].wait_for(0ms), std::future_status::ready);
  EXPECT_EQ(answers[0].get()["result"].get<std::string>().size(), big.size());
  EXPECT_EQ(answers[1].get()["result"], 2);
  EXPECT_EQ(answers[2].get(), (Json{{"id", 3}}));
}
