// The stored service credentials in their two wire forms. Neither form is
// ever written to a log or an error text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.hpp"

namespace loomaris::service {

struct ServiceCredentials {
  std::optional<std::string> token;
  std::optional<std::string> licence_key;
};

// {"licence_key", "token"} with whichever is given; {} when neither is.
Json service_auth_body(const std::optional<std::string>& token,
                       const std::optional<std::string>& licence_key);

// "token=...&licence_key=..." with whichever is given, percent-encoded.
std::string service_query_string(const std::optional<std::string>& token,
                                 const std::optional<std::string>& licence_key);

// Every byte but A-Z a-z 0-9 - . _ ~ as %XX (uppercase hex).
std::string percent_encode(std::string_view text);

}  // namespace loomaris::service
