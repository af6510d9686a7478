// The one redirect loop of the core's HTTP clients. libcurl follows nothing
// itself (curl_defaults.hpp); a client sends a request, and when the answer is
// a redirect, the chain below decides by the client's policy whether the
// redirected request goes out and what it carries.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "http/client_policy.hpp"

namespace loomaris::http {

// A request as the loop hands it to a client's exchange.
struct Request {
  std::string method = "GET";  // GET, POST or HEAD
  std::string url;
  // Header lines ("Name: value") beyond the body's type; a credential among
  // them (Authorization, Proxy-Authorization, Cookie) is dropped as the policy says.
  std::vector<std::string> headers;
  const std::string* body = nullptr;  // with a POST
  std::string content_type;           // of the body
};

// A redirect answer: its status and the address its Location names.
struct Redirect {
  long status = 0;
  std::string location;
};

// The chain stopped by the policy, and why (the client's failure text).
struct RedirectRefused {
  std::string reason;
};

bool is_redirect_status(long status);

// True when the policy lets a redirect from the chain's first address
// `origin` lead to `target`.
bool redirect_target_allowed(const ClientPolicy& policy, const std::string& origin,
                             const std::string& target);

// True when the header line names a credential header (the name without case).
bool is_credential_header(const std::string& line);

// The redirects of one request so far, by the policy.
class RedirectChain {
 public:
  RedirectChain(const ClientPolicy& policy, std::string origin);

  // Turns `request` into the request that `redirect` leads to: its address;
  // a POST becomes a GET without its body unless the status is 307 or 308;
  // the credential headers dropped when the policy says so. Returns why the
  // chain stops instead (a refused target, too many redirects), and then
  // leaves `request` as it was.
  std::optional<std::string> follow(Request& request, const Redirect& redirect);

 private:
  // A copy: a few numbers, and a chain may outlive the policy it was given.
  ClientPolicy policy_;
  std::string origin_;
  int hops_ = 0;
};

// Sends `request` with `send(const Request&)`, then each redirected request
// that the policy lets go out, and gives back the first answer that
// `redirect_of(answer)` finds no redirect in to follow (a final answer, or no
// answer at all); RedirectRefused when the policy stops the chain.
template <typename Send, typename RedirectOf>
auto follow_redirects(const ClientPolicy& policy, Request request, Send&& send,
                      RedirectOf&& redirect_of)
    -> std::variant<std::invoke_result_t<Send&, const Request&>, RedirectRefused> {
  RedirectChain chain(policy, request.url);
  for (;;) {
    auto answer = send(std::as_const(request));
    std::optional<Redirect> redirect = redirect_of(answer);
    if (!redirect) return answer;
    if (std::optional<std::string> refused = chain.follow(request, *redirect)) {
      return RedirectRefused{std::move(*refused)};
    }
  }
}

}  // namespace loomaris::http
