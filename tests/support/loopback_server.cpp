/*
 * Starts a Python script as a child process, learns its ports from the first line it prints, and
 * kills it on destruction. A start that yields no port leaves the addresses empty instead of
 * throwing. control_request works apart from the class: it uses the real HTTP client and turns a
 * failure into an exception.
 */
#include "support/loopback_server.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "json/strict_reader.hpp"
#include "service/http_transport.hpp"
#include "service/service_error.hpp"

namespace loomaris::testing {

LoopbackServer::LoopbackServer(const std::string& script, const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) return;
  const std::string path = std::string(LOOMARIS_SOURCE_DIR) + "/tests/standins/" + script;
  std::vector<char*> argv = {const_cast<char*>("python3"), const_cast<char*>(path.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execvp("python3", argv.data());
    _exit(127);
  }
  // With the parent's write end closed, a script that ends without printing gives end of file here
  // rather than a read that never returns.
  close(out[1]);
  FILE* f = fdopen(out[0], "r");
  char line[64] = {0};
  if (f && fgets(line, sizeof line, f)) {
    std::istringstream ports(line);
    // A first line "8101 8102" gives two addresses, and base is the one on 8101.
    int port = 0;
    while (ports >> port) bases.push_back("http://127.0.0.1:" + std::to_string(port));
  }
  if (f) fclose(f);
  if (!bases.empty()) base = bases.front();
}

LoopbackServer::~LoopbackServer() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

Json control_request(const std::string& base, const std::string& path,
                     const std::optional<Json>& body) {
  service::HttpServiceTransport http;
  service::ServiceResult<service::ServiceReply> answer =
      body ? http.post_json(base + path, *body) : http.get(base + path);
  if (const auto* failure = std::get_if<service::ServiceError>(&answer)) {
    throw std::runtime_error("stand-in control: " + service::fmt_service_error(*failure));
  }
  return json::parse_strict(std::get<service::ServiceReply>(answer).body);
}

}  // namespace loomaris::testing
