// How the core's HTTP clients behave on the wire: how long they wait, which
// redirects they follow and how many, and what a redirected request still
// carries. Both libcurl clients (the service transport and the model file
// transport) run on one of the two settings below, so a rule is changed once.
#pragma once

#include <chrono>

namespace loomaris::http {

// Where a redirect may lead.
enum class RedirectTargets {
  // Only to https on the origin of the address first asked (scheme, host, port).
  HttpsOnSameOrigin,
  // To any http or https address (libcurl refuses every other scheme).
  HttpOrHttpsAnywhere,
};

// Which requests of a redirect chain carry the credential headers
// (Authorization, Proxy-Authorization, Cookie).
enum class CredentialsOnRedirect {
  // Every request until a redirect leaves the first origin; none after that,
  // even back on the first origin.
  UntilOriginLeft,
  // The first request alone: no redirected request carries them.
  FirstRequestOnly,
};

struct ClientPolicy {
  // Establishing the connection (name lookup, TCP, TLS).
  std::chrono::milliseconds connect_timeout{10'000};
  // No byte arrived for this long while an answer is awaited or read. A slow
  // body that keeps moving never fails: there is no whole-request limit.
  std::chrono::milliseconds read_stall{30'000};
  // No byte could be sent for this long while a request body is sent.
  std::chrono::milliseconds write_stall{10'000};
  // Redirects followed at the most; one more is a failure.
  int max_redirects = 5;
  RedirectTargets redirect_targets = RedirectTargets::HttpsOnSameOrigin;
  CredentialsOnRedirect credentials_on_redirect = CredentialsOnRedirect::UntilOriginLeft;
};

// The calls of the maker's service: its credentials travel in addresses and
// bodies, so a redirect may never take a request elsewhere or to plain http.
inline constexpr ClientPolicy kServiceCalls{};

// The model files: the service may hand a file to another host (a store of
// large files), over http or https; a file is gigabytes over a slow line, so
// the stall limit is longer; the bearer credential is for the service only
// and goes with the first request alone.
inline constexpr ClientPolicy kModelFiles{
    .read_stall = std::chrono::milliseconds{60'000},
    .redirect_targets = RedirectTargets::HttpOrHttpsAnywhere,
    .credentials_on_redirect = CredentialsOnRedirect::FirstRequestOnly,
};

}  // namespace loomaris::http
