// The small slice of HTTP/1.1 the development server speaks: one request per
// connection, a body only with Content-Length, and the checks that keep other
// web pages in the same browser from driving the workspace.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace loomaris::devserver {

struct HttpRequest {
  std::string method;
  std::string target;                          // path and query as sent
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  const std::string* header(const std::string& lower_name) const;
};

struct HttpResponse {
  uint16_t status = 200;
  std::string content_type;
  std::string body;
  bool head_only = false;
};

// Where the head of a request ends (after the blank line), or none yet.
std::optional<size_t> find_head_end(std::string_view data);

// Reads the request line and the headers. Fails (returns none) on anything
// that is not a well-formed HTTP/1.x head; `content_length` gets the body size
// it announces (0 without one), and none when the length cannot be honoured
// (chunked or unreadable).
std::optional<HttpRequest> parse_head(std::string_view head,
                                      std::optional<uint64_t>* content_length);

// Refusals of requests that did not come from this server's own page: a Host
// that is not the loopback address or localhost with our port, a foreign
// Origin, or a request that may write (a changing method, or a GET whose
// route writes) that is not JSON. Empty when the request may pass.
std::optional<HttpResponse> refuse_foreign(const HttpRequest& request, uint16_t port);

// The whole response as bytes, closing the connection after it.
std::string serialize_response(const HttpResponse& response);

// An error body in the API's own form.
HttpResponse error_response(uint16_t status, const std::string& code, const std::string& message);

// The media type of a file served from the interface folder.
std::string media_type_for(std::string_view file_name);

}  // namespace loomaris::devserver
