// loomaris-api WORKSPACE_DIR [--service ORIGIN]: opens (or creates) a workspace
// and answers one JSON request per line of standard input, {"method", "path",
// "body"?}, with one compact line {"body", "status"} each, flushed at once. For
// tests and people; it never starts the window or the background threads.
// Without --service the core has no connection to the maker's service; with
// it, the service's requests go to ORIGIN (a stand-in) instead.
#include <cstdio>
#include <iostream>
#include <string>

#include "api/core_call.hpp"
#include "api/open_workspace.hpp"
#include "json/canonical_writer.hpp"
#include "json/reply_body.hpp"
#include "json/strict_reader.hpp"
#include "service/rebased_transport.hpp"
#include "text/number_text.hpp"

using namespace loomaris;

namespace {

// {"body": ..., "status": N}: the body's text spliced in as the core wrote it.
void write_reply(const ApiReply& reply) {
  std::string text = "{\"body\":";
  json::append_body_text(text, reply);
  text += ",\"status\":";
  text += text::uint_to_text(reply.status);
  text += "}\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

ApiReply answer(SharedCore& core, const std::string& line) {
  if (line.size() > api::kMaxRequestBodyBytes) return api::body_too_large_reply();
  std::string error;
  auto request = json::try_parse_strict(line, &error);
  if (!request || !request->is_object()) {
    return error_reply(400, "invalid_request",
                       "each line must be one JSON object with method, path and body: " +
                           (request ? std::string("not an object") : error));
  }
  auto method = request->find("method");
  auto path = request->find("path");
  if (method == request->end() || !method->is_string() || path == request->end() ||
      !path->is_string()) {
    return error_reply(400, "invalid_request", "method and path must be strings");
  }
  std::optional<Json> body;
  if (auto it = request->find("body"); it != request->end()) body = std::move(*it);
  api::CallOutcome outcome = api::call_core(core, method->get_ref<const std::string&>(),
                                            path->get_ref<const std::string&>(), std::move(body));
  if (auto* failure = std::get_if<api::CallFailure>(&outcome)) {
    return error_reply(500, "internal", std::move(failure->message));
  }
  return std::move(std::get<ApiReply>(outcome));
}

}  // namespace

int main(int argc, char** argv) {
  const bool with_service = argc == 4 && std::string(argv[2]) == "--service";
  if (argc != 2 && !with_service) {
    std::fprintf(stderr, "usage: loomaris-api WORKSPACE_DIR [--service ORIGIN]\n");
    return 2;
  }
  std::optional<SharedCore> core;
  try {
    CoreState state = api::open_workspace(argv[1]);
    if (with_service) state.service = std::make_shared<service::RebasedTransport>(argv[3]);
    core.emplace(std::move(state));
  } catch (const std::exception& e) {
    // The reason may name the workspace folder: quoted, it stays one line.
    std::string why;
    json::append_string_literal(why, e.what());
    std::fprintf(stderr, "loomaris-api: cannot open the workspace: %s\n", why.c_str());
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    write_reply(answer(*core, line));
  }
  return 0;
}
