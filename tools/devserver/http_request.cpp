/*
 * Turns the raw head of an HTTP request into a structure, decides whether the request may be
 * answered, and writes replies as HTTP/1.1 text. The steps build on each other: the end of the
 * head is found first, the head is parsed, and the foreign-request check then reads the parsed
 * headers. Header names are stored in lower case, and each lookup relies on that. Nothing is kept
 * between calls, and a refusal is an ordinary JSON error response.
 */
#include "http_request.hpp"

#include "api/router.hpp"
#include "base/api_reply.hpp"
#include "json/canonical_writer.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::devserver {

namespace {

// Strips spaces and tabs only, and returns a view into the caller's text, which must outlive it.
std::string_view trim_ows(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Explicit ASCII ranges keep the answer independent of the locale. Spaces, colons, control
// characters and bytes above 0x7f all fail.
bool is_token_char(char c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// An empty text is no token, so parse_head refuses a field that starts with its colon, and also
// one with a space before the colon, such as "Host : x".
bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_token_char(c)) return false;
  return true;
}

const char* reason_phrase(uint16_t status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 411:
      return "Length Required";
    case 413:
      return "Content Too Large";
    case 415:
      return "Unsupported Media Type";
    case 421:
      return "Misdirected Request";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

}  // namespace

// The name must already be in lower case. The pointer leads into the request's own map, so it must
// not outlive the request; null means the header was not sent.
const std::string* HttpRequest::header(const std::string& lower_name) const {
  auto it = headers.find(lower_name);
  return it == headers.end() ? nullptr : &it->second;
}

// Returns the offset just past the blank line: for "GET / HTTP/1.1" followed by two line ends, the
// match is at 14 and the result 18. No value means that the head is still incomplete.
std::optional<size_t> find_head_end(std::string_view data) {
  auto pos = data.find("\r\n\r\n");
  if (pos == std::string_view::npos) return std::nullopt;
  return pos + 4;
}

// Two results must be read in order. No request means a malformed head, and the length then says
// nothing. With a request, the length is 0 when none was sent, a number when it is valid, and
// empty when the body's size cannot be told.
std::optional<HttpRequest> parse_head(std::string_view head,
                                      std::optional<uint64_t>* content_length) {
  *content_length = 0;
  HttpRequest request;
  auto line_end = head.find("\r\n");
  if (line_end == std::string_view::npos) return std::nullopt;
  std::string_view line = head.substr(0, line_end);
  // The line is split at its first two spaces, so a further space ends up in the version: "GET /a
  // b HTTP/1.1" gives "b HTTP/1.1" and is refused below.
  auto sp1 = line.find(' ');
  if (sp1 == std::string_view::npos) return std::nullopt;
  auto sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos) return std::nullopt;
  std::string_view method = line.substr(0, sp1);
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string_view version = line.substr(sp2 + 1);
  if (!is_token(method) || target.empty() || target.front() != '/') return std::nullopt;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return std::nullopt;
  // The cast matters where char is signed: bytes from 0x80 up would be negative and fail as
  // control characters.
  for (char c : target)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
  request.method = std::string(method);
  request.target = std::string(target);

  size_t pos = line_end + 2;
  while (pos < head.size()) {
    auto end = head.find("\r\n", pos);
    // A last line without a line end runs to the end of the head; pos then passes the size and the
    // loop stops.
    if (end == std::string_view::npos) end = head.size();
    std::string_view field = head.substr(pos, end - pos);
    pos = end + 2;
    if (field.empty()) break;
    auto colon = field.find(':');
    if (colon == std::string_view::npos || !is_token(field.substr(0, colon))) return std::nullopt;
    std::string name = text::ascii_lower(field.substr(0, colon));
    std::string value(trim_ows(field.substr(colon + 1)));
    // A repeated Host, Origin or length is ambiguous: refuse the whole request.
    if (request.headers.count(name) &&
        (name == "host" || name == "origin" || name == "content-length" || name == "content-type"))
      return std::nullopt;
    // For names outside the list above, a repeated header replaces the earlier value.
    request.headers[name] = value;
  }

  // Transfer-Encoding is looked at first, so a Content-Length sent along with it is ignored and
  // the length stays unknown.
  if (request.header("transfer-encoding")) {
    *content_length = std::nullopt;
  } else if (const std::string* length = request.header("content-length")) {
    auto parsed = text::parse_i64(*length);
    if (!parsed || *parsed < 0) {
      *content_length = std::nullopt;
    } else {
      *content_length = static_cast<uint64_t>(*parsed);
    }
  }
  return request;
}

// Returns the refusal, or no value when the request may go on. The Host check has to come first,
// because the Origin check dereferences the host.
std::optional<HttpResponse> refuse_foreign(const HttpRequest& request, uint16_t port) {
  const std::string port_text = text::int_to_text(port);
  // The port is part of the match: on port 8080, "localhost" alone is refused, and so is a request
  // with no Host.
  const std::string own_hosts[] = {"127.0.0.1:" + port_text, "localhost:" + port_text};
  const std::string* host = request.header("host");
  bool host_ok = false;
  if (host) {
    for (const auto& own : own_hosts)
      if (text::ascii_iequals(*host, own)) host_ok = true;
  }
  if (!host_ok) {
    return error_response(421, "forbidden",
                          "this server answers only requests addressed to 127.0.0.1:" + port_text +
                              " or localhost:" + port_text);
  }
  if (const std::string* origin = request.header("origin")) {
    if (!text::ascii_iequals(*origin, "http://" + *host)) {
      return error_response(403, "forbidden", "requests from another web page are refused");
    }
  }
  // A changing request is anything but a read, a GET that writes included:
  // the browser sends cross-site form posts, images and no-cors fetches
  // without a preflight, and none of those can carry the JSON media type.
  if (api::request_may_write(request.method, request.target)) {
    const std::string* type = request.header("content-type");
    std::string_view media;
    if (type) {
      media = *type;
      // Parameters are cut off before the comparison, so "application/json; charset=utf-8" is
      // accepted.
      if (auto semi = media.find(';'); semi != std::string_view::npos)
        media = media.substr(0, semi);
      media = trim_ows(media);
    }
    if (!type || !text::ascii_iequals(media, "application/json")) {
      return error_response(415, "validation",
                            "changing requests must be sent as application/json");
    }
  }
  return std::nullopt;
}

std::string serialize_response(const HttpResponse& response) {
  std::string out = "HTTP/1.1 " + text::int_to_text(response.status) + " " +
                    reason_phrase(response.status) + "\r\n";
  if (!response.content_type.empty()) out += "Content-Type: " + response.content_type + "\r\n";
  // The length is that of the full body even when head_only leaves the body out, as HTTP allows
  // for a HEAD reply.
  out +=
      "Content-Length: " + text::int_to_text(static_cast<int64_t>(response.body.size())) + "\r\n";
  out += "Cache-Control: no-store\r\n";
  out += "X-Content-Type-Options: nosniff\r\n";
  out += "Connection: close\r\n\r\n";
  if (!response.head_only) out += response.body;
  return out;
}

HttpResponse error_response(uint16_t status, const std::string& code, const std::string& message) {
  HttpResponse response;
  response.status = status;
  response.content_type = "application/json";
  response.body = json::to_compact(error_reply(status, code, message).body);
  return response;
}

// Only the part after the last dot counts, in any letter case: "app.min.JS" is JavaScript. The
// type has to be right because replies carry nosniff, which stops browsers from guessing; unknown
// or missing extensions become plain bytes.
std::string media_type_for(std::string_view file_name) {
  auto dot = file_name.rfind('.');
  std::string ext =
      dot == std::string_view::npos ? std::string() : text::ascii_lower(file_name.substr(dot + 1));
  if (ext == "html") return "text/html; charset=utf-8";
  if (ext == "js" || ext == "mjs") return "text/javascript; charset=utf-8";
  if (ext == "css") return "text/css; charset=utf-8";
  if (ext == "json") return "application/json";
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "ico") return "image/x-icon";
  if (ext == "woff2") return "font/woff2";
  return "application/octet-stream";
}

}  // namespace loomaris::devserver
