// loomaris-devserver WORKSPACE_DIR [PORT]: the interface in an ordinary browser.
// Serves the built interface (ui/dist) and answers /api/v1/... by routing each
// request into the core under the core lock, the way the desktop's api_call
// does. Listens on 127.0.0.1 only; port 0 picks a free one. The first line on
// standard output names the address, for people and for the browser tests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/core_call.hpp"
#include "api/open_workspace.hpp"
#include "http_request.hpp"
#include "json/canonical_writer.hpp"
#include "json/reply_body.hpp"
#include "json/strict_reader.hpp"
#include "served_file.hpp"
#include "text/number_text.hpp"

using namespace loomaris;
namespace fs = std::filesystem;

namespace {

constexpr uint16_t kDefaultPort = 5180;
constexpr size_t kMaxHead = 64 * 1024;
constexpr size_t kMaxConnections = 64;
// A client that sends nothing for this long is let go.
constexpr std::chrono::seconds kIdleTimeout{5};
// The whole request, head and body, arrives within this or is not waited for:
// a client trickling a byte at a time cannot hold its slot for longer.
constexpr std::chrono::seconds kRequestDeadline{10};

// The connections being served. When every slot is taken, a new connection
// takes the slot of the one that has waited longest for its request to
// arrive, so clients that send nothing or trickle cannot keep the page out;
// only a slot whose request is already in the core is never taken.
class Connections {
 public:
  // A slot for the connection; false when every slot's request is in the core.
  bool admit(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (slots_.size() >= kMaxConnections) {
      auto oldest = slots_.end();
      for (auto it = slots_.begin(); it != slots_.end(); ++it) {
        if (it->reading && (oldest == slots_.end() || it->since < oldest->since)) oldest = it;
      }
      if (oldest == slots_.end()) return false;
      // Its thread sees the end of its input, answers nothing and goes.
      ::shutdown(oldest->fd, SHUT_RDWR);
      slots_.erase(oldest);
    }
    slots_.push_back({fd, std::chrono::steady_clock::now(), true});
    return true;
  }
  // The request has arrived whole: its slot is no longer given away. False
  // when the slot was given away already, so the request is not run.
  bool request_read(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Slot& slot : slots_) {
      if (slot.fd == fd) {
        slot.reading = false;
        return true;
      }
    }
    return false;
  }
  // Before the descriptor is closed, so its number is not taken meanwhile.
  void release(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(slots_, [fd](const Slot& slot) { return slot.fd == fd; });
  }

 private:
  struct Slot {
    int fd;
    std::chrono::steady_clock::time_point since;
    bool reading;
  };
  std::mutex mutex_;
  std::vector<Slot> slots_;
};

Connections connections;

// Reads what has come of the request, waiting at most until the next idle
// time-out or the request's deadline; 0 at the end of the input or when the
// wait is over (`late` then says so), below 0 on a failure.
ssize_t receive(int fd, char* buffer, size_t size, std::chrono::steady_clock::time_point deadline,
                bool& late) {
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) {
    late = true;
    return 0;
  }
  const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(
      std::min<std::chrono::steady_clock::duration>(left, kIdleTimeout));
  timeval timeout{static_cast<time_t>(wait.count() / 1000000),
                  static_cast<suseconds_t>(wait.count() % 1000000)};
  if (timeout.tv_sec == 0 && timeout.tv_usec == 0) timeout.tv_usec = 1;
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ssize_t n = ::recv(fd, buffer, size, 0);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    late = true;
    return 0;
  }
  return n;
}

struct Server {
  SharedCore core;
  fs::path dist;
  uint16_t port = 0;
};

devserver::HttpResponse json_response(const ApiReply& reply) {
  devserver::HttpResponse response;
  response.status = reply.status;
  response.content_type = "application/json";
  response.body = json::body_text(reply);
  return response;
}

devserver::HttpResponse api_response(Server& server, const devserver::HttpRequest& request) {
  std::optional<Json> body;
  if (!request.body.empty()) {
    std::string error;
    body = json::try_parse_strict(request.body, &error);
    if (!body)
      return devserver::error_response(400, "json", "the request body is not valid JSON: " + error);
  }
  api::CallOutcome outcome =
      api::call_core(server.core, request.method, request.target, std::move(body));
  return json_response(
      std::holds_alternative<ApiReply>(outcome)
          ? std::move(std::get<ApiReply>(outcome))
          : error_reply(500, "internal", std::get<api::CallFailure>(outcome).message));
}

// Only a file below the interface folder (served_file); "/" is the page itself.
devserver::HttpResponse static_response(const Server& server,
                                        const devserver::HttpRequest& request) {
  if (request.method != "GET" && request.method != "HEAD")
    return devserver::error_response(405, "not_found",
                                     "only GET and HEAD read the interface files");
  const std::string path = request.target.substr(0, request.target.find('?'));
  std::optional<fs::path> file = devserver::served_file(server.dist, path);
  std::optional<std::string> bytes;
  if (file) bytes = devserver::read_served_file(*file);
  if (!bytes) return devserver::error_response(404, "not_found", "no such file: " + path);
  devserver::HttpResponse response;
  response.content_type = devserver::media_type_for(file->filename().string());
  response.body = std::move(*bytes);
  response.head_only = request.method == "HEAD";
  return response;
}

bool send_all(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// The refusal of a request that did not arrive in time.
void answer_late(int fd) {
  send_all(fd, devserver::serialize_response(devserver::error_response(
                   408, "validation", "the request did not arrive in time")));
}

void serve_connection(Server& server, int fd) {
  timeval send_timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
  const auto deadline = std::chrono::steady_clock::now() + kRequestDeadline;
  bool late = false;

  std::string data;
  char buffer[16384];
  std::optional<size_t> head_end;
  while (!(head_end = devserver::find_head_end(data))) {
    if (data.size() > kMaxHead) {
      send_all(fd, devserver::serialize_response(devserver::error_response(
                       431, "validation", "the request head is too large")));
      return;
    }
    ssize_t n = receive(fd, buffer, sizeof buffer, deadline, late);
    if (late && !data.empty()) answer_late(fd);
    if (n <= 0) return;
    data.append(buffer, static_cast<size_t>(n));
  }

  std::optional<uint64_t> length;
  auto request = devserver::parse_head(std::string_view(data).substr(0, *head_end), &length);
  devserver::HttpResponse response;
  if (!request) {
    response = devserver::error_response(400, "validation", "malformed HTTP request");
  } else if (!length) {
    response =
        devserver::error_response(411, "validation", "a request body needs a plain Content-Length");
  } else if (*length > api::kMaxRequestBodyBytes) {
    response = json_response(api::body_too_large_reply());
  } else if (auto refusal = devserver::refuse_foreign(*request, server.port)) {
    response = *refusal;
  } else {
    request->body = data.substr(*head_end);
    while (request->body.size() < *length) {
      ssize_t n = receive(fd, buffer, sizeof buffer, deadline, late);
      if (late) answer_late(fd);
      if (n <= 0) return;
      request->body.append(buffer, static_cast<size_t>(n));
    }
    request->body.resize(*length);
    if (!connections.request_read(fd)) return;
    const std::string& target = request->target;
    if (target == "/api/v1" || target.rfind("/api/v1/", 0) == 0 ||
        target.rfind("/api/v1?", 0) == 0) {
      response = api_response(server, *request);
    } else if (target.rfind("/api/", 0) == 0 || target == "/api") {
      response = devserver::error_response(404, "not_found",
                                           "unknown route: " + request->method + " " + target);
    } else {
      response = static_response(server, *request);
    }
  }
  send_all(fd, devserver::serialize_response(response));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: loomaris-devserver WORKSPACE_DIR [PORT]\n");
    return 2;
  }
  uint16_t port = kDefaultPort;
  if (argc == 3) {
    auto parsed = text::parse_i64(argv[2]);
    if (!parsed || *parsed < 0 || *parsed > 65535) {
      std::fprintf(stderr, "loomaris-devserver: the port must be a number from 0 to 65535\n");
      return 2;
    }
    port = static_cast<uint16_t>(*parsed);
  }

  fs::path dist = LOOMARIS_UI_DIST;
  if (const char* override_dist = std::getenv("LOOMARIS_UI_DIST")) dist = override_dist;

  std::optional<Server> server;
  try {
    server.emplace(Server{SharedCore(api::open_workspace(argv[1])), dist, 0});
  } catch (const std::exception& e) {
    // The reason may name the workspace folder: quoted, it stays one line.
    std::string why;
    json::append_string_literal(why, e.what());
    std::fprintf(stderr, "loomaris-devserver: cannot open the workspace: %s\n", why.c_str());
    return 1;
  }

  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    std::perror("loomaris-devserver: socket");
    return 1;
  }
  int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 64) != 0) {
    std::perror("loomaris-devserver: cannot listen on 127.0.0.1");
    return 1;
  }
  socklen_t address_size = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &address_size);
  server->port = ntohs(address.sin_port);

  std::signal(SIGPIPE, SIG_IGN);
  std::string banner =
      "loomaris-devserver: listening on http://127.0.0.1:" + text::int_to_text(server->port) +
      "/\n";
  std::fwrite(banner.data(), 1, banner.size(), stdout);
  std::fflush(stdout);

  for (;;) {
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (!connections.admit(fd)) {
      ::close(fd);
      continue;
    }
    std::thread([&srv = *server, fd] {
      serve_connection(srv, fd);
      ::shutdown(fd, SHUT_WR);
      connections.release(fd);
      ::close(fd);
    }).detach();
  }
}
