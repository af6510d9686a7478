/*
 * Decides whether a request may follow a redirect and in what form. RedirectChain::follow checks
 * the target and the hop count, then rewrites the caller's request for the next hop. A returned
 * text is a refusal; nullopt means the request is ready to send.
 */
#include "http/redirects.hpp"

#include <algorithm>
#include <string_view>

#include "http/url_origin.hpp"
#include "text/unicode.hpp"

namespace loomaris::http {

namespace {

constexpr std::string_view kCredentialHeaders[] = {"Authorization", "Proxy-Authorization",
                                                   "Cookie"};

bool keeps_method(long status) {
  return status == 307 || status == 308;
}

}  // namespace

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || keeps_method(status);
}

bool redirect_target_allowed(const ClientPolicy& policy, const std::string& origin,
                             const std::string& target) {
  switch (policy.redirect_targets) {
    case RedirectTargets::HttpsOnSameOrigin: {
      auto parts = split_url(target);
      // https is checked apart from same_origin, which compares with an origin that could itself
      // be http. An address that does not split is refused.
      return parts && text::ascii_lower(parts->scheme) == "https" && same_origin(origin, target);
    }
    case RedirectTargets::HttpOrHttpsAnywhere:
      break;
  }
  return true;
}

bool is_credential_header(const std::string& line) {
  // Without a colon the whole line is taken as the name.
  const std::string_view name = std::string_view(line).substr(0, line.find(':'));
  return std::any_of(std::begin(kCredentialHeaders), std::end(kCredentialHeaders),
                     [&](std::string_view credential) {
                       return text::ascii_iequals(text::trim_unicode_ws(name), credential);
                     });
}

RedirectChain::RedirectChain(const ClientPolicy& policy, std::string origin)
    : policy_(policy), origin_(std::move(origin)) {}

std::optional<std::string> RedirectChain::follow(Request& request, const Redirect& redirect) {
  if (!redirect_target_allowed(policy_, origin_, redirect.location)) {
    // Worded for the service's calls, the one client on a rule that refuses.
    return "redirect refused: the service may only redirect to https on its own origin";
  }
  // With max_redirects at 5, hops_ is 0 to 4 for the five redirects followed; the sixth is refused
  // with the request untouched.
  if (hops_ >= policy_.max_redirects) return "too many redirects";
  ++hops_;
  // A POST answered with 301, 302 or 303 goes on as a GET without a body; 307 and 308 keep its
  // method and body.
  if (!keeps_method(redirect.status) && request.method == "POST") {
    request.method = "GET";
    request.body = nullptr;
    request.content_type.clear();
  }
  const bool drop_credentials =
      policy_.credentials_on_redirect == CredentialsOnRedirect::FirstRequestOnly ||
      !same_origin(origin_, redirect.location);
  // The headers are erased from the request itself, so a later hop back to the first origin does
  // not restore them.
  if (drop_credentials) std::erase_if(request.headers, is_credential_header);
  request.url = redirect.location;
  return std::nullopt;
}

}  // namespace loomaris::http
