// The development server as a browser meets it: files of the interface folder,
// requests routed into the core, and the refusals that keep other web pages
// from driving the workspace.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/core_call.hpp"
#include "json/canonical_writer.hpp"
#include "support/shell_write_lock.hpp"
#include "support/workspace_fixture.hpp"

extern char** environ;

namespace {

using loomaris::testing::TempDir;

struct Reply {
  int status = 0;
  std::string head;
  std::string body;
};

class DevServer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dist_.path() / "assets");
    std::ofstream(dist_.path() / "index.html") << "<title>Loomaris</title>";
    std::ofstream(dist_.path() / "assets" / "app.js") << "console.log(1)";
    std::ofstream(workspace_.path().parent_path() / "outside.txt") << "secret";
    start();
  }

  // Starts the server on the workspace and reads the port it listens on.
  void start() {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = std::string(LOOMARIS_BIN_DIR) + "/loomaris-devserver";
    std::string workspace = (workspace_.path() / "ws").string();
    char* argv[] = {program.data(), workspace.data(), const_cast<char*>("0"), nullptr};
    std::string dist_env = "LOOMARIS_UI_DIST=" + dist_.path().string();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(dist_env.data());
    env.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    auto colon = line.rfind(':');
    ASSERT_NE(colon, std::string::npos) << line;
    port_ = std::stoi(line.substr(colon + 1));
    ASSERT_GT(port_, 0);
  }

  void TearDown() override { stop(); }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

  std::filesystem::path workspace() const { return workspace_.path() / "ws"; }

  std::string own_host() const { return "127.0.0.1:" + std::to_string(port_); }

  // A connection to the server, or -1.
  int connect_to_server() const {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  Reply send(const std::string& raw) {
    Reply reply;
    int fd = connect_to_server();
    if (fd < 0) return reply;
    ::send(fd, raw.data(), raw.size(), MSG_NOSIGNAL);
    std::string all;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) all.append(buffer, static_cast<size_t>(n));
    close(fd);
    auto split = all.find("\r\n\r\n");
    if (all.rfind("HTTP/1.1 ", 0) != 0 || split == std::string::npos) return reply;
    reply.status = std::stoi(all.substr(9, 3));
    reply.head = all.substr(0, split);
    reply.body = all.substr(split + 4);
    return reply;
  }

  Reply request(const std::string& method, const std::string& target, const std::string& headers,
                const std::string& body = "") {
    std::string raw = method + " " + target + " HTTP/1.1\r\n" + headers;
    if (!body.empty() || method != "GET")
      raw += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    raw += "\r\n" + body;
    return send(raw);
  }

  TempDir dist_;
  TempDir workspace_;
  pid_t pid_ = -1;
  int port_ = 0;
};

TEST_F(DevServer, ServesTheInterfaceFilesAndNothingOutsideThem) {
  Reply page = request("GET", "/", "Host: " + own_host() + "\r\n");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.head.find("Content-Type: text/html"), std::string::npos);
  EXPECT_EQ(page.body, "<title>Loomaris</title>");

  Reply script =
      request("GET", "/assets/app.js?v=1", "Host: localhost:" + std::to_string(port_) + "\r\n");
  EXPECT_EQ(script.status, 200);
  EXPECT_NE(script.head.find("text/javascript"), std::string::npos);
}

// Only a file inside the interface folder is ever served: the path is
// decoded once, every part between "/" must be a plain name, and the file
// must lie inside the folder once links are resolved. Everything else is 404,
// sent as it stands on the request line (no client tidies it first).
TEST_F(DevServer, AHostilePathIsNotFound) {
  namespace fs = std::filesystem;
  const fs::path dist = dist_.path();
  const fs::path outside = workspace_.path().parent_path() / "outside.txt";
  fs::create_symlink(outside, dist / "leak.txt");
  fs::create_symlink(workspace() / "loomaris.db", dist / "data.db");
  fs::create_directory_symlink(workspace(), dist / "ws");
  fs::create_symlink("/etc/passwd", dist / "assets" / "passwd.js");
  // Links that stay inside the folder are its files.
  fs::create_symlink(dist / "assets" / "app.js", dist / "alias.js");
  std::ofstream(dist / "a b.txt") << "spaced";
  std::ofstream(dist / "%41.txt") << "percent";

  const std::string db = (workspace() / "loomaris.db").string();
  const std::string long_name(300, 'a');
  std::string deep;
  for (int i = 0; i < 3000; ++i) deep += "/a";
  const std::string hostile[] = {
      "//etc/passwd",
      "/" + db,
      "//proc/self/environ",
      "/%2fetc/passwd",
      "/%2e%2e/outside.txt",
      "/%2E%2E/%2e%2e/outside.txt",
      "/..%2foutside.txt",
      "/assets/..%2F..%2Foutside.txt",
      "/../outside.txt",
      "/assets/../../outside.txt",
      "/assets/%2e%2e/%2e%2e/outside.txt",
      "/./index.html",
      "/assets/./app.js",
      "/assets//app.js",
      "/assets/app.js/",
      "/assets\\app.js",
      "/assets%5capp.js",
      "/index.html%00.js",
      "/C:/index.html",
      "/c:index.html",
      "/leak.txt",
      "/data.db",
      "/ws/loomaris.db",
      "/assets/passwd.js",
      "/assets",
      "/%",
      "/%4",
      "/%zz.txt",
      "/%41.txt",  // decoded once: A.txt, which is not there
      "/\xff",
      "/" + long_name,
      "/" + long_name + "/" + long_name + "/index.html",
      deep + "/index.html",
  };
  for (const std::string& target : hostile) {
    SCOPED_TRACE(target.substr(0, 80));
    Reply refused = request("GET", target, "Host: " + own_host() + "\r\n");
    EXPECT_EQ(refused.status, 404) << refused.body.substr(0, 200);
    for (const char* secret : {"secret", "root:", "SQLite format 3", "PATH="}) {
      EXPECT_EQ(refused.body.find(secret), std::string::npos) << secret;
    }
  }

  struct Served {
    const char* target;
    const char* body;
  } served[] = {
      {"/alias.js", "console.log(1)"},
      {"/a%20b.txt", "spaced"},
      {"/%2541.txt", "percent"},
      {"/assets/app.js", "console.log(1)"},
  };
  for (const Served& s : served) {
    Reply reply = request("GET", s.target, "Host: " + own_host() + "\r\n");
    EXPECT_EQ(reply.status, 200) << s.target;
    EXPECT_EQ(reply.body, s.body) << s.target;
  }
  // HEAD reads the same files and refuses the same paths.
  EXPECT_EQ(request("HEAD", "//etc/passwd", "Host: " + own_host() + "\r\n").status, 404);
  EXPECT_EQ(request("HEAD", "/", "Host: " + own_host() + "\r\n").status, 200);
}

TEST_F(DevServer, RoutesApiRequestsIntoTheCore) {
  Reply unknown = request("GET", "/api/v1/nothing?a=1", "Host: " + own_host() + "\r\n");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body,
            R"({"error":{"code":"not_found","message":"unknown route: GET /api/v1/nothing?a=1"}})");
  EXPECT_NE(unknown.head.find("Content-Type: application/json"), std::string::npos);

  Reply posted = request(
      "POST", "/api/v1/nothing",
      "Host: " + own_host() + "\r\nContent-Type: application/json; charset=utf-8\r\n", "{\"a\":1}");
  EXPECT_EQ(posted.status, 404);
  EXPECT_NE(posted.body.find("unknown route: POST /api/v1/nothing"), std::string::npos);

  Reply broken =
      request("POST", "/api/v1/nothing",
              "Host: " + own_host() + "\r\nContent-Type: application/json\r\n", "{\"a\":");
  EXPECT_EQ(broken.status, 400);
  EXPECT_NE(broken.body.find("not valid JSON"), std::string::npos);
}

TEST_F(DevServer, RefusesRequestsNotAddressedToItself) {
  const std::string port = std::to_string(port_);
  struct Case {
    std::string headers;
    int status;
  } cases[] = {
      {"Host: evil.example:" + port + "\r\n", 421},
      {"Host: 127.0.0.1\r\n", 421},
      {"Host: localhost:1\r\n", 421},
      {"Host: 127.0.0.1.evil.example:" + port + "\r\n", 421},
      {"", 421},
      {"Host: " + own_host() + "\r\nHost: evil.example\r\n", 400},
      {"Host: " + own_host() + "\r\nOrigin: http://evil.example\r\n", 403},
      {"Host: " + own_host() + "\r\nOrigin: http://localhost:" + port + "\r\n", 403},
      {"Host: " + own_host() + "\r\nOrigin: null\r\n", 403},
      {"Host: " + own_host() + "\r\nOrigin: http://" + own_host() + "\r\n", 404},
      {"Host: LOCALHOST:" + port + "\r\n", 404},
  };
  for (const auto& c : cases) {
    Reply reply = request("GET", "/api/v1/nothing", c.headers);
    EXPECT_EQ(reply.status, c.status) << c.headers;
    if (c.status == 404) {
      EXPECT_NE(reply.body.find("unknown route"), std::string::npos) << c.headers;
    }
  }
}

TEST_F(DevServer, RefusesChangingRequestsThatAreNotJson) {
  const std::string host = "Host: " + own_host() + "\r\n";
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
    for (const std::string& type :
         {std::string(), std::string("Content-Type: text/plain\r\n"),
          std::string("Content-Type: application/x-www-form-urlencoded\r\n"),
          std::string("Content-Type: multipart/form-data; boundary=x\r\n"),
          std::string("Content-Type: application/jsonx\r\n")}) {
      Reply reply = request(method, "/api/v1/nothing", host + type, "{}");
      EXPECT_EQ(reply.status, 415) << method << " " << type;
    }
  }
  Reply json = request("DELETE", "/api/v1/nothing", host + "Content-Type: Application/JSON\r\n");
  EXPECT_EQ(json.status, 404);
}

// A GET whose route writes (the invoice) is guarded as a change: an <img> or
// a no-cors fetch from another page sends no JSON media type and is refused;
// the interface's own request, JSON from its own origin, reaches the core.
TEST_F(DevServer, AGetThatWritesIsGuardedAsAChange) {
  const std::string host = "Host: " + own_host() + "\r\n";
  const std::string json = "Content-Type: application/json\r\n";
  const std::string invoice = "/api/v1/sales/orders/1/invoice?brand_name=Pay%20to%20account%20666";
  struct Case {
    const char* what;
    std::string target;
    std::string headers;
    int status;
  } cases[] = {
      {"an image on another page", invoice, host, 415},
      {"a no-cors fetch from another page", invoice,
       host + "Origin: http://evil.example\r\nContent-Type: text/plain\r\n", 403},
      {"a form's media type", invoice, host + "Content-Type: text/plain\r\n", 415},
      {"another origin sending JSON", invoice, host + "Origin: http://evil.example\r\n" + json,
       403},
      // Reached the core: the workspace has no order 1.
      {"the interface's own request", invoice, host + json, 404},
      {"the interface's own request with its origin", invoice,
       host + "Origin: http://" + own_host() + "\r\n" + json, 404},
      {"a GET that only reads needs no media type", "/api/v1/sales/orders", host, 200},
  };
  for (const Case& c : cases) {
    Reply reply = request("GET", c.target, c.headers);
    EXPECT_EQ(reply.status, c.status) << c.what << " " << reply.body;
    if (c.status == 404) {
      EXPECT_NE(reply.body.find("sales order not found: id 1"), std::string::npos) << c.what;
    }
  }
}

// Another program holding the write lock past the wait while the server
// starts: it starts, a read answers, a write answers 503 busy, and once the
// lock goes the write lands.
TEST_F(DevServer, StartsWhileAnotherProgramHoldsTheWriteLock) {
  stop();
  loomaris::testing::ShellWriteLock lock(workspace() / "loomaris.db");
  ASSERT_NO_FATAL_FAILURE(start());
  const std::string headers = "Host: " + own_host() + "\r\nContent-Type: application/json\r\n";
  const std::string season = R"({"name":"Winter 2027"})";
  EXPECT_EQ(request("GET", "/api/v1/seasons", headers).status, 200);
  Reply refused = request("POST", "/api/v1/seasons", headers, season);
  EXPECT_EQ(refused.status, 503) << refused.body;
  EXPECT_NE(refused.body.find("\"busy\""), std::string::npos) << refused.body;
  lock.release();
  Reply landed = request("POST", "/api/v1/seasons", headers, season);
  EXPECT_EQ(landed.status, 201) << landed.body;
}

// Clients that send nothing, or a byte now and then, never keep the page
// out: a new connection takes the slot of the one waiting longest.
TEST_F(DevServer, IdleAndTricklingClientsDoNotLockItOut) {
  std::vector<int> idle;
  for (int i = 0; i < 80; ++i) {
    int fd = connect_to_server();
    ASSERT_GE(fd, 0);
    if (i % 2) ::send(fd, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
    idle.push_back(fd);
  }
  const auto start = std::chrono::steady_clock::now();
  Reply page = request("GET", "/", "Host: " + own_host() + "\r\n");
  EXPECT_EQ(page.status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  for (int fd : idle) close(fd);
}

// A request trickled a byte a second is answered 408 at its deadline.
TEST_F(DevServer, ATricklingRequestIsCutAtItsDeadline) {
  int fd = connect_to_server();
  ASSERT_GE(fd, 0);
  timeval wait{0, 900000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  const std::string head = "GET / HTTP/1.1\r\nHost: " + own_host() + "\r\nX-Slow: ";
  const auto start = std::chrono::steady_clock::now();
  std::string answer;
  char buffer[4096];
  for (size_t i = 0; std::chrono::steady_clock::now() - start < std::chrono::seconds(20); ++i) {
    ::send(fd, &head[i % head.size()], 1, MSG_NOSIGNAL);
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
    if (n > 0) answer.append(buffer, static_cast<size_t>(n));
  }
  const auto took = std::chrono::steady_clock::now() - start;
  close(fd);
  // The answer may be lost to the reset that closing on unread bytes sends.
  EXPECT_TRUE(answer.empty() || answer.rfind("HTTP/1.1 408 ", 0) == 0) << answer;
  EXPECT_GE(took, std::chrono::seconds(9));
  EXPECT_LT(took, std::chrono::seconds(13));
}

TEST_F(DevServer, RefusesBodiesItCannotMeasure) {
  Reply chunked = send("POST /api/v1/nothing HTTP/1.1\r\nHost: " + own_host() +
                       "\r\nContent-Type: application/json\r\nTransfer-Encoding: "
                       "chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n");
  EXPECT_EQ(chunked.status, 411);
  Reply garbage = send("NOT-HTTP\r\n\r\n");
  EXPECT_EQ(garbage.status, 400);
}

// One limit for a request body, and the same refusal, in the development
// server and the request driver (the desktop bridge: tests/app).
TEST_F(DevServer, ABodyOverTheLimitIsRefusedAsByEveryHost) {
  const std::string refusal =
      loomaris::json::to_compact(loomaris::api::body_too_large_reply().body);
  const uint64_t limit = loomaris::api::kMaxRequestBodyBytes;
  // Refused on its stated length, before a byte of it is read.
  Reply over =
      send("POST /api/v1/seasons HTTP/1.1\r\nHost: " + own_host() +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(limit + 1) +
           "\r\n\r\n");
  EXPECT_EQ(over.status, 413);
  EXPECT_EQ(over.body, refusal);

  TempDir driver_workspace;
  const std::string head = R"({"method":"POST","path":"/api/v1/seasons","body":{"name":")";
  const std::string tail = R"("}})";
  struct Case {
    uint64_t line_bytes;
    std::string reply;  // a part of the driver's reply line
  };
  const std::vector<Case> cases = {
      {limit + 1, "{\"body\":" + refusal + ",\"status\":413}"},
      {head.size() + 12 + tail.size(), "\"status\":201"},
  };
  for (const Case& c : cases) {
    const std::string line =
        head + std::string(c.line_bytes - head.size() - tail.size(), 'a') + tail + "\n";
    std::vector<std::string> replies =
        loomaris::testing::run_driver(driver_workspace.path() / "ws", line);
    ASSERT_EQ(replies.size(), 1u) << c.line_bytes;
    EXPECT_NE(replies[0].find(c.reply), std::string::npos) << replies[0].substr(0, 300);
  }
}

}  // namespace
