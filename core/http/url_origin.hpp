// The parts of an address that decide where a request goes, read with
// libcurl's URL parser.
#pragma once

#include <optional>
#include <string>

namespace loomaris::http {

struct UrlParts {
  std::string scheme, host, port, query, user, password;
};

// The address's parts (the port as written, else the scheme's default);
// none when it does not parse.
std::optional<UrlParts> split_url(const std::string& url);

// Scheme, host (without case) and port (the scheme's default when none is
// written) are the same. False when either address does not parse.
bool same_origin(const std::string& a, const std::string& b);

}  // namespace loomaris::http
