// loomaris-api WORKSPACE_DIR: opens (or creates) a workspace and answers one
// JSON request per line of standard input, {"method", "path", "body"?}, with one
// compact line {"body", "status"} each, flushed at once. For tests and people;
// it never starts the window or the background threads.
#include <cstdio>
#include <iostream>
#include <string>

#include "api/router.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "workspace/open_workspace.hpp"

using namespace loomaris;

namespace {

void write_reply(const api::ApiReply& reply) {
  Json line = Json::object();
  line["status"] = reply.status;
  line["body"] = reply.body;
  std::string text = json::to_compact(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

api::ApiReply answer(api::SharedCore& core, const std::string& line) {
  std::string error;
  auto request = json::try_parse_strict(line, &error);
  if (!request || !request->is_object()) {
    return api::error_reply(400, "invalid_request",
                            "each line must be one JSON object with method, path and body: " +
                                (request ? std::string("not an object") : error));
  }
  auto method = request->find("method");
  auto path = request->find("path");
  if (method == request->end() || !method->is_string() || path == request->end() ||
      !path->is_string()) {
    return api::error_reply(400, "invalid_request", "method and path must be strings");
  }
  std::optional<Json> body;
  if (auto it = request->find("body"); it != request->end()) body = std::move(*it);
  try {
    return core.with_lock([&](api::CoreState& state) {
      return api::route_api_request(state, method->get_ref<const std::string&>(),
                                    path->get_ref<const std::string&>(), std::move(body));
    });
  } catch (const api::PoisonedLock& poisoned) {
    return api::error_reply(500, "internal", poisoned.what());
  } catch (const std::exception& unexpected) {
    return api::error_reply(500, "internal", unexpected.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: loomaris-api WORKSPACE_DIR\n");
    return 2;
  }
  std::optional<api::SharedCore> core;
  try {
    core.emplace(workspace::open_workspace(argv[1]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "loomaris-api: cannot open the workspace: %s\n", e.what());
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    write_reply(answer(*core, line));
  }
  return 0;
}
