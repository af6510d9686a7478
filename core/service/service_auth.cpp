/*
 * Puts the optional token and licence key into a JSON body or a percent-encoded query string.
 */
#include "service/service_auth.hpp"

namespace loomaris::service {

Json service_auth_body(const std::optional<std::string>& token,
                       const std::optional<std::string>& licence_key) {
  Json body = Json::object();
  // The test is for presence, not content: a credential that is given but empty is still written.
  if (token) body["token"] = *token;
  if (licence_key) body["licence_key"] = *licence_key;
  return body;
}

std::string service_query_string(const std::optional<std::string>& token,
                                 const std::optional<std::string>& licence_key) {
  std::string out;
  if (token) out += "token=" + percent_encode(*token);
  if (licence_key) {
    if (!out.empty()) out += '&';
    out += "licence_key=" + percent_encode(*licence_key);
  }
  return out;
}

std::string percent_encode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    // Without the unsigned step a byte above 0x7F could be negative and index outside hex; 0xC3
    // gives 12 and 3, so "%C3".
    auto c = static_cast<unsigned char>(ch);
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_' || c == '~';
    if (keep) {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace loomaris::service
