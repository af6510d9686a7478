// The client policy of the core's two libcurl clients: the redirect chain's
// decisions on their own, then both clients against the loopback model-file
// server (two origins on 127.0.0.1, a log of every request with its
// Authorization header): a redirect followed, the redirect limit, the
// credential dropped where the policy says, the read time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "ai/model_file_transport.hpp"
#include "http/redirects.hpp"
#include "service/http_transport.hpp"
#include "support/loopback_server.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::http {
namespace {

using namespace std::chrono_literals;

ClientPolicy policy_of(RedirectTargets targets, CredentialsOnRedirect credentials,
                       int max_redirects = 5) {
  ClientPolicy policy;
  policy.redirect_targets = targets;
  policy.credentials_on_redirect = credentials;
  policy.max_redirects = max_redirects;
  return policy;
}

// What a request looks like after a redirect, or why the chain stopped.
std::string shown(const Request& r) {
  std::string out = r.method + " " + r.url;
  for (const std::string& line : r.headers) out += " [" + line + "]";
  if (r.body) out += " body";
  if (!r.content_type.empty()) out += " " + r.content_type;
  return out;
}

TEST(RedirectChain, EachRuleOfThePolicy) {
  const std::string body = "{}";
  const Request post{"POST",
                     "https://svc.example/a",
                     {"Authorization: Bearer t", "X-Trace: 1"},
                     &body,
                     "application/json"};
  const Request get{
      "GET",
      "https://svc.example/a",
      {"authorization: Bearer t", "Cookie: c=1", "Proxy-Authorization: p", "Range: bytes=5-"}};
  const ClientPolicy service = kServiceCalls;
  const ClientPolicy files = kModelFiles;
  const ClientPolicy anywhere_until_left =
      policy_of(RedirectTargets::HttpOrHttpsAnywhere, CredentialsOnRedirect::UntilOriginLeft);
  struct Case {
    const ClientPolicy* policy;
    const Request* request;
    Redirect redirect;
    const char* outcome;
  } cases[] = {
      // The service's rule: https on the first origin only.
      {&service,
       &post,
       {302, "https://SVC.example:443/b"},
       "GET https://SVC.example:443/b [Authorization: Bearer t] [X-Trace: 1]"},
      {&service,
       &post,
       {307, "https://svc.example/b"},
       "POST https://svc.example/b [Authorization: Bearer t] [X-Trace: 1] body application/json"},
      {&service,
       &post,
       {308, "https://svc.example/b"},
       "POST https://svc.example/b [Authorization: Bearer t] [X-Trace: 1] body application/json"},
      {&service,
       &post,
       {303, "https://svc.example/b"},
       "GET https://svc.example/b [Authorization: Bearer t] [X-Trace: 1]"},
      {&service,
       &post,
       {302, "http://svc.example/b"},
       "redirect refused: the service may only redirect to https on its own origin"},
      {&service,
       &post,
       {302, "https://svc.example:8443/b"},
       "redirect refused: the service may only redirect to https on its own origin"},
      {&service,
       &post,
       {302, "https://other.example/b"},
       "redirect refused: the service may only redirect to https on its own origin"},
      // The model files' rule: anywhere, the credentials with the first request alone.
      {&files, &get, {302, "https://svc.example/b"}, "GET https://svc.example/b [Range: bytes=5-]"},
      {&files, &get, {301, "http://cdn.example/b"}, "GET http://cdn.example/b [Range: bytes=5-]"},
      // Credentials until the origin is left, whatever their name's case.
      {&anywhere_until_left,
       &get,
       {302, "https://svc.example/b"},
       "GET https://svc.example/b [authorization: Bearer t] [Cookie: c=1] "
       "[Proxy-Authorization: p] [Range: bytes=5-]"},
      {&anywhere_until_left,
       &get,
       {302, "https://cdn.example/b"},
       "GET https://cdn.example/b [Range: bytes=5-]"},
      {&anywhere_until_left,
       &post,
       {302, "http://svc.example/b"},
       "GET http://svc.example/b [X-Trace: 1]"},
  };
  for (const Case& c : cases) {
    Request request = *c.request;
    RedirectChain chain(*c.policy, request.url);
    std::optional<std::string> refused = chain.follow(request, c.redirect);
    EXPECT_EQ(refused ? *refused : shown(request), c.outcome) << c.redirect.location;
    if (refused) {
      EXPECT_EQ(shown(request), shown(*c.request)) << "a refusal changes nothing";
    }
  }
}

TEST(RedirectChain, LimitAndLeavingTheOriginForGood) {
  Request request{"GET", "https://svc.example/0", {"Authorization: Bearer t"}};
  RedirectChain chain(
      policy_of(RedirectTargets::HttpOrHttpsAnywhere, CredentialsOnRedirect::UntilOriginLeft, 3),
      request.url);
  EXPECT_EQ(chain.follow(request, {302, "https://cdn.example/1"}), std::nullopt);
  // Back on the first origin: the credential stays away.
  EXPECT_EQ(chain.follow(request, {302, "https://svc.example/2"}), std::nullopt);
  EXPECT_EQ(chain.follow(request, {302, "https://svc.example/3"}), std::nullopt);
  EXPECT_EQ(shown(request), "GET https://svc.example/3");
  EXPECT_EQ(chain.follow(request, {302, "https://svc.example/4"}), "too many redirects");
  EXPECT_EQ(shown(request), "GET https://svc.example/3");
}

// The loopback model-file server with one small file.
constexpr const char* kFile = "p/file.txt";
constexpr const char* kBytes = "the bytes of the served file";

struct Served {
  loomaris::testing::TempDir root;
  std::unique_ptr<loomaris::testing::LoopbackServer> server;
  Served() {
    std::filesystem::create_directories(root.path() / "p");
    std::ofstream(root.path() / kFile, std::ios::binary) << kBytes;
    server = std::make_unique<loomaris::testing::LoopbackServer>("model_file_server.py",
                                                                 std::vector{root.path().string()});
  }
};

const std::string& base() {
  static Served served;
  return served.server->base;
}

std::string file_url() {
  return base() + "/api/licence/model-file/" + kFile;
}

// Runs the next requests of the file in `modes`; the log forgotten before.
void script(const std::vector<std::string>& modes) {
  loomaris::testing::control_request(base(), "/_reset", Json::object());
  loomaris::testing::control_request(base(), "/_script", Json{{kFile, modes}});
}

// Whether each request the server saw carried an Authorization header.
std::vector<bool> authorized_requests() {
  std::vector<bool> out;
  for (const Json& entry : loomaris::testing::control_request(base(), "/_log", std::nullopt)) {
    out.push_back(entry["authorization"].is_string());
  }
  return out;
}

// A client's fetch of an address: "STATUS BODY", or its failure text.
using Fetch = std::function<std::string(const std::string& url)>;

Fetch service_client(const service::HttpTransportLimits& limits) {
  return [limits](const std::string& url) {
    service::HttpServiceTransport t(limits);
    auto r = t.get(url);
    if (auto* e = std::get_if<service::ServiceError>(&r)) return e->message;
    const auto& reply = std::get<service::ServiceReply>(r);
    return std::to_string(reply.status) + " " + reply.body;
  };
}

Fetch model_client(const ai::ModelTransportLimits& limits) {
  return [limits](const std::string& url) -> std::string {
    ai::HttpModelDownloadTransport t(limits);
    auto r = t.fetch_model_file(url, "s3cret", std::nullopt);
    if (auto* e = std::get_if<service::ServiceError>(&r)) return e->message;
    ai::ModelFileResponse& answer = std::get<ai::ModelFileResponse>(r);
    std::string out = std::to_string(answer.status) + " ";
    char piece[4096];
    for (;;) {
      ai::BodyRead read = answer.body->read(piece);
      if (read.error) return *read.error;
      if (read.bytes == 0) return out;
      out.append(piece, read.bytes);
    }
  };
}

service::HttpTransportLimits service_limits(RedirectTargets targets, int max_redirects = 5) {
  service::HttpTransportLimits limits;
  limits.redirect_targets = targets;
  limits.max_redirects = max_redirects;
  return limits;
}

ai::ModelTransportLimits model_limits(CredentialsOnRedirect credentials, int max_redirects = 5) {
  ai::ModelTransportLimits limits;
  limits.credentials_on_redirect = credentials;
  limits.max_redirects = max_redirects;
  return limits;
}

TEST(ClientPolicyOnTheWire, RedirectsAndCredentials) {
  ASSERT_FALSE(base().empty()) << "the model file server did not start";
  const std::string whole = std::string("200 ") + kBytes;
  const std::string refused =
      "redirect refused: the service may only redirect to https on its own origin";
  const auto anywhere = RedirectTargets::HttpOrHttpsAnywhere;
  const auto until_left = CredentialsOnRedirect::UntilOriginLeft;
  const auto first_only = CredentialsOnRedirect::FirstRequestOnly;
  struct Case {
    const char* client;
    Fetch fetch;
    std::vector<std::string> modes;
    std::string outcome;
    std::vector<bool> authorized;  // per request the server saw, in order
  } cases[] = {
      // The service's own policy refuses plain http; a wider one follows.
      {"service", service_client({}), {"same", "ok"}, refused, {false}},
      {"service", service_client(service_limits(anywhere)), {"same", "ok"}, whole, {false, false}},
      {"service", service_client(service_limits(anywhere)), {"cross", "ok"}, whole, {false, false}},
      {"service",
       service_client(service_limits(anywhere, 2)),
       {"loop"},
       "too many redirects",
       {false, false, false}},
      // The model files' policy: the credential with the first request alone.
      {"model", model_client({}), {"same", "ok"}, whole, {true, false}},
      {"model", model_client({}), {"cross", "ok"}, whole, {true, false}},
      {"model",
       model_client(model_limits(first_only, 2)),
       {"loop"},
       "too many redirects",
       {true, false, false}},
      // Kept until a redirect leaves the origin, and not sent again after it.
      {"model",
       model_client(model_limits(until_left)),
       {"same", "same", "ok"},
       whole,
       {true, true, true}},
      {"model", model_client(model_limits(until_left)), {"cross", "ok"}, whole, {true, false}},
      {"model",
       model_client(model_limits(until_left)),
       {"cross", "cross", "ok"},
       whole,
       {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.client << " " << c.modes.front() << " case " << (&c - &cases[0]));
    script(c.modes);
    EXPECT_EQ(c.fetch(file_url()), c.outcome);
    EXPECT_EQ(authorized_requests(), c.authorized);
  }
}

TEST(ClientPolicyOnTheWire, ReadTimeOut) {
  ASSERT_FALSE(base().empty()) << "the model file server did not start";
  service::HttpTransportLimits service_quick;
  service_quick.read_stall = 300ms;
  ai::ModelTransportLimits model_quick;
  model_quick.read_stall = 300ms;
  struct Case {
    Fetch fetch;
    std::vector<std::string> modes;
    const char* outcome;
  } cases[] = {
      // No answer at all within the time-out.
      {service_client(service_quick),
       {"silent:3"},
       "no answer data arrived within the read time-out"},
      {model_client(model_quick), {"silent:3"}, "no answer arrived within the read time-out"},
      // An answer whose body stops coming.
      {service_client(service_quick),
       {"stall:10:3"},
       "no answer data arrived within the read time-out"},
      {model_client(model_quick), {"stall:10:3"}, "no data arrived within the read time-out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - &cases[0]));
    script(c.modes);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.fetch(file_url()), c.outcome);
    // Well before the server would go on (3 s).
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
  }
}

}  // namespace
}  // namespace loomaris::http
