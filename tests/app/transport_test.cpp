// The libcurl service transport against a loopback HTTP server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "json/strict_reader.hpp"
#include "service/http_transport.hpp"
#include "service/service_auth.hpp"
#include "service/service_error.hpp"
#include "support/workspace_fixture.hpp"

using namespace loomaris;
using namespace loomaris::service;
using namespace std::chrono_literals;

namespace {

// Python's http.server in a child process, for the whole suite.
class LoopbackServer {
 public:
  // Forks a child that runs the server script with its standard output on a pipe, then blocks
  // until the script prints its first line, which becomes the port in `base`. If the pipe fails or
  // no line comes, `base` stays empty, and the first test asserts on that.
  LoopbackServer() {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      std::string script = std::string(LOOMARIS_SOURCE_DIR) + "/tests/standins/service_server.py";
      execlp("python3", "python3", script.c_str(), static_cast<char*>(nullptr));
      // Reached only when exec fails. Without it the child would go on as a second copy of the
      // test program, and a plain exit would run the parent's exit handlers.
      _exit(127);
    }
    // The parent must drop its own write end, or fgets would never see end of file if the child
    // died before printing.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[32] = {0};
    if (f && fgets(line, sizeof line, f))
      base = std::string("http://127.0.0.1:") + strtok(line, "\n");
  }
  ~LoopbackServer() {
    // A pid of -1 means nothing was forked, and kill(-1) would signal every process this user may
    // signal. The waitpid after the kill reaps the child so that no zombie stays.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string base;

 private:
  pid_t pid_ = -1;
};

LoopbackServer& server() {
  // Started by the first call and stopped when the test program exits, so the tests share one
  // child and one port.
  static LoopbackServer s;
  return s;
}

HttpServiceTransport transport(std::chrono::milliseconds stall = 1000ms, size_t max_body = 1000) {
  HttpTransportLimits limits;
  limits.read_stall = stall;
  limits.write_stall = stall;
  limits.max_body_bytes = max_body;
  return HttpServiceTransport(limits);
}

// A transport error is recorded as a non-fatal failure and an empty reply is returned, so the
// calling test carries on. HTTP error statuses such as 404 still count as replies here.
ServiceReply reply_of(const ServiceResult<ServiceReply>& r) {
  if (auto* e = std::get_if<ServiceError>(&r)) ADD_FAILURE() << fmt_service_error(*e);
  return std::holds_alternative<ServiceReply>(r) ? std::get<ServiceReply>(r) : ServiceReply{};
}

ServiceError error_of(const ServiceResult<ServiceReply>& r) {
  if (std::holds_alternative<ServiceReply>(r)) ADD_FAILURE() << "a reply came";
  return std::holds_alternative<ServiceError>(r) ? std::get<ServiceError>(r) : ServiceError{};
}

}  // namespace

TEST(HttpTransport, RequestsAndReplies) {
  ASSERT_FALSE(server().base.empty());
  auto t = transport();
  EXPECT_EQ(reply_of(t.get(server().base + "/ok")).body, "{\"fine\":true}");
  ServiceReply echoed =
      reply_of(t.post_json(server().base + "/echo", Json{{"token", "t"}, {"body", 1}}));
  Json seen = json::parse_strict(echoed.body);
  // The keys come out sorted, body before token, although the request was built the other way
  // round.
  EXPECT_EQ(seen["body"], "{\"body\":1,\"token\":\"t\"}");
  EXPECT_EQ(seen["type"], "application/json");
  ServiceReply bytes = reply_of(t.post_bytes(server().base + "/echo", "raw", "text/plain"));
  EXPECT_NE(bytes.body.find("text/plain"), std::string::npos);
  ServiceReply err = reply_of(t.get(server().base + "/err"));
  EXPECT_EQ(err.status, 404);
  ServiceError api = service_error(err.status, err.body);
  EXPECT_EQ(fmt_service_error(api), "licence service error 404 (vendor_not_found): no such vendor");
  ServiceReply html = reply_of(t.get(server().base + "/html"));
  // With no usable error in the body, the code and message fall back to general ones, while the
  // status is kept.
  EXPECT_EQ(fmt_service_error(service_error(html.status, html.body)),
            "licence service error 500 (unknown_error): licence service error");
  auto head = t.head(server().base + "/err");
  ASSERT_TRUE(std::holds_alternative<uint16_t>(head));
  EXPECT_EQ(std::get<uint16_t>(head), 404);
  // A HEAD never follows a redirect: the probe learns the redirect's own status.
  head = t.head(server().base + "/redirect?to=" + percent_encode(server().base + "/ok"));
  ASSERT_TRUE(std::holds_alternative<uint16_t>(head));
  EXPECT_EQ(std::get<uint16_t>(head), 302);
}

TEST(HttpTransport, BodySizeLimit) {
  auto t = transport(1000ms, 1000);
  EXPECT_EQ(reply_of(t.get(server().base + "/size?n=1000")).body.size(), 1000u);
  // The limit is inclusive: 1000 bytes pass and one more turns the whole answer into an error.
  EXPECT_EQ(error_of(t.get(server().base + "/size?n=1001")).kind, ServiceError::Kind::Unreachable);
  // An error answer survives without its body.
  ServiceReply big_error = reply_of(t.get(server().base + "/size?n=5000&status=401"));
  EXPECT_EQ(big_error.status, 401);
  EXPECT_EQ(big_error.body, "");
}

TEST(HttpTransport, StalledAnswerIsUnreachable) {
  auto t = transport(500ms);
  auto start = std::chrono::steady_clock::now();
  ServiceError e = error_of(t.get(server().base + "/stall?s=3"));
  EXPECT_EQ(e.kind, ServiceError::Kind::Unreachable);
  // The bound sits well above the 500 ms stall limit but below the 3 s asked of the server, so
  // waiting for the full answer would fail.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
}

TEST(HttpTransport, RedirectsAwayOrToPlainHttpAreRefused) {
  auto t = transport();
  for (const std::string& to : {server().base + "/ok", std::string("http://127.0.0.2:1/ok"),
                                std::string("https://elsewhere.invalid/ok")}) {
    ServiceError e = error_of(t.get(server().base + "/redirect?to=" + percent_encode(to)));
    EXPECT_EQ(e.kind, ServiceError::Kind::Unreachable) << to;
    // The kind alone proves little, since a failed connection is also Unreachable; the text shows
    // that the redirect rule stopped it.
    EXPECT_NE(e.message.find("redirect refused"), std::string::npos) << e.message;
  }
  // Host names compare without regard to case, but another port or a step down from https is
  // refused.
  EXPECT_TRUE(is_allowed_redirect("https://a.example/x", "https://A.example/y"));
  EXPECT_FALSE(is_allowed_redirect("https://a.example/x", "https://a.example:444/y"));
  EXPECT_FALSE(is_allowed_redirect("https://a.example/x", "http://a.example/y"));
}

TEST(HttpTransport, CredentialsStayOutOfErrorTexts) {
  auto t = transport();
  // Nothing listens on port 1.
  ServiceError e = error_of(t.get("http://127.0.0.1:1/api?token=s3cret&licence_key=k3y"));
  EXPECT_EQ(e.kind, ServiceError::Kind::Unreachable);
  EXPECT_EQ(e.message.find("s3cret"), std::string::npos) << e.message;
  // The whole query is hidden, not just the token's value.
  EXPECT_EQ(redact_url_secrets("failed: https://u:pw@h/x?token=abc", "https://u:pw@h/x?token=abc"),
            "failed: https://[hidden]:[hidden]@h/x?[hidden]");
}

TEST(ServiceWire, SuccessRuleAndCredentials) {
  auto empty = parse_service_success(200, "");
  ASSERT_TRUE(std::holds_alternative<ServiceError>(empty));
  // Only the start is compared, which leaves the parser's own detail after the colon free to
  // change.
  EXPECT_EQ(
      fmt_service_error(std::get<ServiceError>(empty))
          .rfind("unexpected response from the licence service: unparseable success body: ", 0),
      0u);
  // The two fields are judged separately: a numeric error gives the fallback code, while the valid
  // message is kept.
  auto api = std::get<ServiceError>(parse_service_success(422, "{\"error\":5,\"message\":\"m\"}"));
  EXPECT_EQ(api.code, "unknown_error");
  EXPECT_EQ(api.message, "m");
  EXPECT_EQ(std::get<Json>(parse_service_success(201, "[1]")), Json::array({1}));
  EXPECT_EQ(service_query_string(std::string("a b"), std::nullopt), "token=a%20b");
  EXPECT_EQ(service_query_string(std::nullopt, std::nullopt), "");
  EXPECT_EQ(service_query_string(std::string("t"), std::string("k")), "token=t&licence_key=k");
  // Encoding works byte by byte, so a two-byte UTF-8 letter becomes two escapes, and the tilde
  // stays as it is.
  EXPECT_EQ(percent_encode("+/=~\xC3\xA9"), "%2B%2F%3D~%C3%A9");
  EXPECT_EQ(service_auth_body(std::nullopt, std::nullopt), Json::object());
}
