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
#include "standin_engine.hpp"
#include "support/workspace_fixture.hpp"

namespace fs = std::filesystem;
using namespace loomaris;
using namespace std::chrono_literals;
using sidecar::SidecarFailure;

namespace {

using loomaris::testing::wait_for;

// The suite's calls go straight to the engine.
struct Engine : loomaris::testing::Engine {
  using loomaris::testing::Engine::Engine;
  // Hides nothing from the caller: the variant from sidecar_call is passed on as it is, so each
  // test picks reply_of or failure_of to say which outcome it expects. Calls that name no timeout
  // get 5000 ms.
  std::variant<Json, SidecarFailure> call(const std::string& method, Json params = Json::object(),
                                          std::chrono::milliseconds timeout = 5000ms) {
    return sidecar::sidecar_call(*state, method, params, timeout);
  }
};

// A failure is recorded without stopping the test, and a null Json is returned so the caller's own
// comparisons still run. This also makes it usable inside the threads below, where a fatal
// assertion could not return a value.
Json reply_of(const std::variant<Json, SidecarFailure>& r) {
  if (auto* f = std::get_if<SidecarFailure>(&r)) ADD_FAILURE() << f->text;
  return std::holds_alternative<Json>(r) ? std::get<Json>(r) : Json();
}

// An unexpected reply becomes a fixed text, so the comparison fails with a readable message
// instead of std::get throwing.
std::string failure_of(const std::variant<Json, SidecarFailure>& r) {
  return std::holds_alternative<SidecarFailure>(r) ? std::get<SidecarFailure>(r).text : "(a reply)";
}

}  // namespace

TEST(EngineProtocol, NotRunningFailsAtOnce) {
  sidecar::SidecarState state;
  auto start = std::chrono::steady_clock::now();
  // No engine was ever started for this state. The call is allowed 10 s, so finishing within 100
  // ms shows that it did not wait for its timeout.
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
  // Gives the slow call time to be sent first. The id checks below rest on that order: slow takes
  // 1, fast takes 2 while slow is still waiting for its 300 ms to pass.
  std::this_thread::sleep_for(50ms);
  fast = reply_of(e.call("echo", {{"tag", "fast"}, {"crlf", true}}));
  // The thread writes the slow reply, so it may be read only after the join.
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
  // A second call shows that the reader is still working after the bad line. The 1000 ms bound is
  // well under the default timeout of 5000 ms.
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
  // The lower bound leaves 10 ms of slack under the 300 ms timeout, and the upper one leaves room
  // for a busy machine.
  EXPECT_GE(took, 290ms);
  EXPECT_LT(took, 1500ms);
  // An error reported by the engine is still a reply, not a SidecarFailure, so reply_of accepts it
  // and the error is read from the Json.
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
  // Lets the silent call reach the engine before the crash, so that there is a waiting caller to
  // answer. Ids so far are echo 1, silent 2 and crash 3, which is why the last echo expects 4.
  std::this_thread::sleep_for(100ms);
  (void)e.call("crash", Json::object(), 100ms);
  w.join();
  // The silent call could wait 10 s, so an end within 3 s means that the crash released it and not
  // its own timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(waiting, sidecar::sidecar_gone_reply());
  // Waiting for the restart count first makes sure that the checks after it are about the new
  // engine and not the one that crashed.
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
  // The request is used up by the restart; if it stayed set, it would ask for the next engine to
  // be killed as well.
  EXPECT_FALSE(e.state->restart_requested.load());
  EXPECT_TRUE(e.up());
}

TEST(EngineSupervisor, ShutdownStopsWithoutRestart) {
  auto e = std::make_unique<Engine>();
  ASSERT_TRUE(e->up());
  auto start = std::chrono::steady_clock::now();
  sidecar::shut_down_sidecar(*e->state);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 700ms);
  // A second owner of the state, so it can still be read after the fixture is destroyed.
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
    // Set before the engine starts, because a child process gets its environment at launch.
    setenv("STANDIN_ARGS_FILE", args_file.c_str(), 1);
    Engine e;
    ASSERT_TRUE(e.up());
    // The file can exist before anything is written to it, so its size is awaited too.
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
  // A start that fails is reported through the last error and does not count as a restart.
  EXPECT_EQ(missing.state->restarts.load(), 0u);
}

TEST(EngineLookup, WhereTheEngineIsFound) {
  using Kind = sidecar::EngineLaunch::Kind;
  // The kind follows the file name alone: only a lower-case .py extension means a script. The name
  // .py by itself has no extension in std::filesystem, so it counts as an executable.
  struct Case {
    const char* env;
    Kind kind;
  } cases[] = {{"/x/engine.py", Kind::Script},
               {"/x/engine.PY", Kind::Executable},
               {"/x/engine.pyc", Kind::Executable},
               {"/x/.py", Kind::Executable},
               {"", Kind::Executable}};
  for (const auto& c : cases) {
    EXPECT_EQ(sidecar::find_engine({.env_value = std::string(c.env)}).kind, c.kind) << c.env;
  }
  // The byte 0xff can never occur in valid UTF-8, and such a value gives no engine at all.
  EXPECT_EQ(sidecar::find_engine({.env_value = std::string("bad\xff")}).kind, Kind::NotFound);

  loomaris::testing::TempDir dir;
  fs::path prog = dir.path() / "opt/loomaris/bin";
  fs::path checkout = dir.path() / "src/sidecar";
  fs::create_directories(prog);
  auto touch = [](const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  };
  // The places are judged by the injected rule here (the temporary folder
  // itself sits in a folder everyone can write to); the real rule is below.
  std::string refused;
  // The rule holds refused by reference, so assigning to it later changes what the same lookup
  // accepts. While it is empty, every place is accepted.
  sidecar::EngineLookup lookup{
      .program_dir = prog, .checkout_dir = checkout, .trusted = [&](const fs::path& p) {
        return refused.empty() || p.string().find(refused) == std::string::npos;
      }};
  auto found = [&] { return sidecar::find_engine(lookup); };
  EXPECT_EQ(found().kind, Kind::NotFound);
  // Folders above the program are never looked at: any user may create /tmp/sidecar.
  touch(dir.path() / "opt/loomaris/sidecar/ai_engine.py");
  touch(dir.path() / "opt/sidecar/ai_engine.py");
  EXPECT_EQ(found().kind, Kind::NotFound);
  // From here files are added from the lowest rank to the highest, and none is removed, so each
  // new one must win over all those before it: checkout, program folder, its sidecar folder, then
  // the built executable.
  touch(checkout / "ai_engine.py");
  EXPECT_EQ(found().path, checkout / "ai_engine.py");
  touch(prog / "ai_engine.py");
  EXPECT_EQ(found().path, prog / "ai_engine.py");
  touch(prog / "sidecar/ai_engine.py");
  EXPECT_EQ(found().path, prog / "sidecar/ai_engine.py");
  EXPECT_EQ(found().kind, Kind::Script);
  touch(prog / "ai_engine");
  EXPECT_EQ(found().path, prog / "ai_engine");
  EXPECT_EQ(found().kind, Kind::Executable);
  // A file in a place others can write to is passed over.
  refused = "opt/loomaris/bin";
  EXPECT_EQ(found().path, checkout / "ai_engine.py");
  // Every candidate lies under the temporary folder, so this refuses them all.
  refused = dir.path().string();
  EXPECT_EQ(found().kind, Kind::NotFound);
  EXPECT_EQ(sidecar::find_engine({}).kind, Kind::NotFound);
}

TEST(EngineLookup, TrustedPlaces) {
  // A file in a folder that everyone can write to (the temporary folder).
  loomaris::testing::TempDir tmp;
  std::ofstream(tmp.path() / "ai_engine.py") << "x";
  EXPECT_FALSE(sidecar::is_trusted_place(tmp.path() / "ai_engine.py"));
  EXPECT_FALSE(sidecar::is_trusted_place(tmp.path() / "missing.py"));

  // A folder of our own in the build tree, which only its owner can write to.
  fs::path base = fs::path(LOOMARIS_BIN_DIR) / "trust-probe";
  // Clears what an interrupted run may have left; create_symlink below would throw if the link
  // were already there.
  fs::remove_all(base);
  fs::create_directories(base / "sidecar");
  // Modes are set outright because the umask decides what new folders and files get; a umask of
  // 002 would leave them writable by the group.
  fs::permissions(base, fs::perms(0755));
  fs::permissions(base / "sidecar", fs::perms(0755));
  fs::path engine = base / "sidecar/ai_engine.py";
  std::ofstream(engine) << "x";
  fs::permissions(engine, fs::perms(0644));
  // If the base is already refused, every check below would fail for that reason alone. The skip
  // returns from the test, so the folder is removed first.
  if (!sidecar::is_trusted_place(base)) {
    fs::remove_all(base);
    GTEST_SKIP() << "the build folder is writable by other users";
  }
  EXPECT_TRUE(sidecar::is_trusted_place(engine));
  struct Change {
    fs::path path;
    unsigned mode;
  } changes[] = {
      {engine, 0664}, {engine, 0646}, {base / "sidecar", 0775}, {base / "sidecar", 0777}};
  for (const Change& c : changes) {
    fs::perms before = fs::status(c.path).permissions();
    fs::permissions(c.path, fs::perms(c.mode));
    EXPECT_FALSE(sidecar::is_trusted_place(engine)) << c.path << " " << std::oct << c.mode;
    // Put back so that each change is judged alone; the check after the loop confirms that trust
    // returns with the old modes.
    fs::permissions(c.path, before);
  }
  EXPECT_TRUE(sidecar::is_trusted_place(engine));
  // A link in a trusted folder is judged by where it leads.
  fs::create_symlink(tmp.path() / "ai_engine.py", base / "link.py");
  EXPECT_FALSE(sidecar::is_trusted_place(base / "link.py"));
  // Only root can give a file to another user. This comes last because the engine file is not
  // given back.
  if (geteuid() == 0) {
    // Owned by another user: that user could change it.
    ASSERT_EQ(chown(engine.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(sidecar::is_trusted_place(engine));
  }
  fs::remove_all(base);
}

// The reader alone, over a pipe: a line longer than many reads, a line ending
// in a carriage return and line feed, and a last line without a line feed.
TEST(EngineProtocol, ReaderGathersLongLinesAndReadsTheLastOne) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto pending = std::make_shared<sidecar::PendingReplies>();
  std::vector<std::future<Json>> answers;
  // Indexing creates the entry for each id, and its future is taken before the reader thread
  // starts to use the map.
  for (uint64_t id : {1, 2, 3}) answers.push_back(pending->waiting[id].get_future());
  // The reader must run before the writing starts: a pipe holds far less than 3 MB, so the writes
  // would block with nobody reading.
  std::thread reader(sidecar::read_sidecar_output, pending, fds[0], nullptr);

  const std::string big(3'000'000, 'x');
  const std::string lines =
      "{\"id\":1,\"result\":\"" + big + "\"}\n{\"id\":2,\"result\":2}\r\n{\"id\":3}";
  // The text is 3,000,050 bytes, so it goes out in 46 writes, the last of them shorter. The first
  // line's end arrives only in that last one.
  for (size_t at = 0; at < lines.size(); at += 65536) {
    std::string_view part = std::string_view(lines).substr(at, 65536);
    if (write(fds[1], part.data(), part.size()) != static_cast<ssize_t>(part.size())) {
      ADD_FAILURE() << "write failed";
      break;
    }
  }
  // Closing the write end gives the reader its end of input. That completes the third line, which
  // has no line feed, and lets the join return.
  close(fds[1]);
  reader.join();
  // The reader has ended, so an answer is either there now or will not come; stopping here keeps
  // get from blocking.
  ASSERT_EQ(answers[0].wait_for(0ms), std::future_status::ready);
  EXPECT_EQ(answers[0].get()["result"].get<std::string>().size(), big.size());
  EXPECT_EQ(answers[1].get()["result"], 2);
  EXPECT_EQ(answers[2].get(), (Json{{"id", 3}}));
}
