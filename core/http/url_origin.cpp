/*
 * Copies an address's parts out of a temporary libcurl URL handle and decides by scheme, host and
 * port whether two addresses share an origin.
 */
#include "http/url_origin.hpp"

#include <curl/curl.h>

#include "http/curl_library.hpp"

#include "text/unicode.hpp"

namespace loomaris::http {

std::optional<UrlParts> split_url(const std::string& url) {
  CURLU* h = http::curl_library().url();
  if (!h) return std::nullopt;
  std::optional<UrlParts> out;
  if (http::curl_library().url_set(h, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    UrlParts parts;
    auto take = [&](CURLUPart part, std::string& into, unsigned flags) {
      char* v = nullptr;
      // A part the address lacks makes url_get fail and leaves the field empty; a returned string
      // is libcurl's allocation, hence the free.
      if (http::curl_library().url_get(h, part, &v, flags) == CURLUE_OK && v) into = v;
      http::curl_library().free(v);
    };
    take(CURLUPART_SCHEME, parts.scheme, 0);
    take(CURLUPART_HOST, parts.host, 0);
    // Fills in the scheme's port when none is written, so an https address without a port gives
    // "443" and matches one that spells it out.
    take(CURLUPART_PORT, parts.port, CURLU_DEFAULT_PORT);
    take(CURLUPART_QUERY, parts.query, 0);
    take(CURLUPART_USER, parts.user, 0);
    take(CURLUPART_PASSWORD, parts.password, 0);
    out = std::move(parts);
  }
  http::curl_library().url_cleanup(h);
  return out;
}

bool same_origin(const std::string& a, const std::string& b) {
  auto x = split_url(a);
  auto y = split_url(b);
  return x && y && text::ascii_iequals(x->scheme, y->scheme) &&
         text::ascii_iequals(x->host, y->host) && x->port == y->port;
}

}  // namespace loomaris::http
