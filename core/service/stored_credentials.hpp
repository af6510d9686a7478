// Where this installation keeps its credentials for the maker's service.
// Either the environment gives them (LOOMARIS_SERVICE_TOKEN and
// LOOMARIS_SERVICE_LICENCE_KEY; when either is set the file is not read), or
// the file "service-credentials.json" in the user's configuration folder
// ($XDG_CONFIG_HOME/loomaris, or ~/.config/loomaris) holds them as one JSON
// object {"licence_key": "...", "token": "..."}, each member optional. The
// file must be a regular file its owner alone can read and write: one that
// others can read is refused, and the requests then go without credentials.
//
// The values never leave through anything but the service requests: no
// reply, error text, log line or support bundle names them. A problem with
// the file is described by its path and the reason only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "service/service_auth.hpp"

namespace loomaris::service {

inline constexpr const char* kTokenVariable = "LOOMARIS_SERVICE_TOKEN";
inline constexpr const char* kLicenceKeyVariable = "LOOMARIS_SERVICE_LICENCE_KEY";

struct CredentialsRead {
  ServiceCredentials credentials;  // empty when none are kept, or on a problem
  // Why the file was not used (its path and the reason, no value), or none.
  std::optional<std::string> problem;
};

// The credentials file's path for the current environment, or none when
// neither XDG_CONFIG_HOME nor HOME is set.
std::optional<std::filesystem::path> credentials_file_path();

// Reads the credentials afresh from the environment or the file. Never throws.
CredentialsRead read_service_credentials();

// The text with every credential value replaced by "[removed]": as it is,
// percent-encoded, JSON-escaped (with and without "\/") and in base64
// (standard, and URL-safe unpadded).
std::string remove_credentials(std::string text, const ServiceCredentials& credentials);

// The text the model download sends after "Bearer ": the token, else the
// licence key, else empty.
std::string bearer_credential(const ServiceCredentials& credentials);

}  // namespace loomaris::service
