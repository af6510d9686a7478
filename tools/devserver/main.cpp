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

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "api/core_call.hpp"
#include "http_request.hpp"
#include "json/canonical_writer.hpp"
#include "json/reply_body.hpp"
#include "json/strict_reader.hpp"
#include "text/number_text.hpp"
#include "workspace/open_workspace.hpp"

using namespace loomaris;
namespace fs = std::filesystem;

namespace {

constexpr uint16_t kDefaultPort = 5180;
constexpr size_t kMaxHead = 64 * 1024;
constexpr int kMaxConnections = 64;

std::atomic<int> open_connections{0};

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

// Only exact files below the interface folder; "/" is the page itself.
devserver::HttpResponse static_response(const Server& server,
                                        const devserver::HttpRequest& request) {
  if (request.method != "GET" && request.method != "HEAD")
    return devserver::error_response(405, "not_found",
                                     "only GET and HEAD read the interface files");
  std::string path = request.target.substr(0, request.target.find('?'));
  if (path == "/") path = "/index.html";
  fs::path relative;
  for (const auto& part : fs::path(path.substr(1))) {
    const std::string piece = part.string();
    if (piece.empty() || piece == "." || piece == ".." || piece.find('\\') != std::string::npos ||
        piece.find('%') != std::string::npos)
      return devserver::error_response(404, "not_found", "no such file: " + path);
    relative /= part;
  }
  fs::path file = server.dist / relative;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec))
    return devserver::error_response(404, "not_found", "no such file: " + path);
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  devserver::HttpResponse response;
  response.content_type = devserver::media_type_for(file.filename().string());
  response.body = bytes.str();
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

void serve_connection(Server& server, int fd) {
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

  std::string data;
  char buffer[16384];
  std::optional<size_t> head_end;
  while (!(head_end = devserver::find_head_end(data))) {
    if (data.size() > kMaxHead) {
      send_all(fd, devserver::serialize_response(devserver::error_response(
                       431, "validation", "the request head is too large")));
      return;
    }
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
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
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request->body.append(buffer, static_cast<size_t>(n));
    }
    request->body.resize(*length);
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
    server.emplace(Server{SharedCore(workspace::open_workspace(argv[1])), dist, 0});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "loomaris-devserver: cannot open the workspace: %s\n", e.what());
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
    if (open_connections.load() >= kMaxConnections) {
      ::close(fd);
      continue;
    }
    ++open_connections;
    std::thread([&srv = *server, fd] {
      serve_connection(srv, fd);
      ::shutdown(fd, SHUT_WR);
      ::close(fd);
      --open_connections;
    }).detach();
  }
}
