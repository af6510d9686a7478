#include "service/http_transport.hpp"

#include <curl/curl.h>

#include <mutex>
#include <optional>

#include "json/canonical_writer.hpp"
#include "service/curl_defaults.hpp"
#include "text/lossy_utf8.hpp"
#include "text/unicode.hpp"

#ifndef LOOMARIS_SERVICE_BASE_URL
#define LOOMARIS_SERVICE_BASE_URL "https://service.loomaris.invalid"
#endif

namespace loomaris::service {

const char* default_service_base_url() {
  return LOOMARIS_SERVICE_BASE_URL;
}

namespace {

using Clock = std::chrono::steady_clock;

struct UrlParts {
  std::string scheme, host, port, query, user, password;
};

std::optional<UrlParts> split_url(const std::string& url) {
  CURLU* h = curl_url();
  if (!h) return std::nullopt;
  std::optional<UrlParts> out;
  if (curl_url_set(h, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    UrlParts parts;
    auto take = [&](CURLUPart part, std::string& into, unsigned flags) {
      char* v = nullptr;
      if (curl_url_get(h, part, &v, flags) == CURLUE_OK && v) into = v;
      curl_free(v);
    };
    take(CURLUPART_SCHEME, parts.scheme, 0);
    take(CURLUPART_HOST, parts.host, 0);
    take(CURLUPART_PORT, parts.port, CURLU_DEFAULT_PORT);
    take(CURLUPART_QUERY, parts.query, 0);
    take(CURLUPART_USER, parts.user, 0);
    take(CURLUPART_PASSWORD, parts.password, 0);
    out = std::move(parts);
  }
  curl_url_cleanup(h);
  return out;
}

void replace_all(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (size_t pos = text.find(what); pos != std::string::npos;
       pos = text.find(what, pos + with.size())) {
    text.replace(pos, what.size(), with);
  }
}

struct Transfer {
  const HttpTransportLimits* limits = nullptr;
  CURL* curl = nullptr;
  std::string body;
  bool read_body = true;
  bool overflow = false;
  std::optional<std::string> stalled;
  Clock::time_point last_progress = Clock::now();
  curl_off_t last_dl = 0, last_ul = 0;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (t->body.size() + n > t->limits->max_body_bytes) {
    t->overflow = true;
    return 0;
  }
  t->body.append(data, n);
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  auto now = Clock::now();
  curl_off_t connected = 0;
  curl_easy_getinfo(t->curl, CURLINFO_CONNECT_TIME_T, &connected);
  if (connected == 0 || dlnow != t->last_dl || ulnow != t->last_ul) {
    // Before the connection stands the connect time-out applies alone.
    t->last_progress = now;
    t->last_dl = dlnow;
    t->last_ul = ulnow;
    return 0;
  }
  bool sending = ulnow < ultotal;
  auto limit = sending ? t->limits->write_stall : t->limits->read_stall;
  if (now - t->last_progress > limit) {
    t->stalled = sending ? "the request could not be sent (no progress within the write time-out)"
                         : "no answer data arrived within the read time-out";
    return 1;
  }
  return 0;
}

struct Outcome {
  std::optional<std::string> failure;  // no usable answer at all
  long status = 0;
  bool body_ok = true;
  std::string read_failure;
  std::string body;
  std::string redirect;
};

struct Request {
  std::string method;  // GET, POST, HEAD
  std::string url;
  const std::string* body = nullptr;
  std::string content_type;
};

Outcome perform(const HttpTransportLimits& limits, const Request& req) {
  Outcome out;
  CURL* curl = curl_easy_init();
  if (!curl) {
    out.failure = "the HTTP client could not be created";
    return out;
  }
  Transfer t;
  t.limits = &limits;
  t.curl = curl;
  t.read_body = req.method != "HEAD";
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_slist* headers = nullptr;

  set_request_defaults(curl, req.url, limits.connect_timeout, errbuf);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  if (req.method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (req.method == "POST") {
    std::string header = "Content-Type: " + req.content_type;
    headers = curl_slist_append(headers, header.c_str());
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, req.body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body->size()));
  }

  CURLcode rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  char* location = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
    out.redirect = location;
  }
  if (rc != CURLE_OK) {
    std::string why;
    if (t.overflow) {
      why = "the answer is longer than the allowed size";
    } else if (t.stalled) {
      why = *t.stalled;
    } else {
      why = curl_easy_strerror(rc);
      if (errbuf[0] != '\0') why += std::string(": ") + errbuf;
    }
    why = redact_url_secrets(std::move(why), req.url);
    if (out.status > 0 && (t.overflow || rc == CURLE_PARTIAL_FILE || rc == CURLE_RECV_ERROR ||
                           rc == CURLE_WRITE_ERROR || t.stalled || rc == CURLE_OPERATION_TIMEDOUT ||
                           rc == CURLE_ABORTED_BY_CALLBACK)) {
      // An answer came but its body could not be read whole.
      out.body_ok = false;
      out.read_failure = why;
    } else {
      out.failure = why;
    }
  } else {
    out.body = std::move(t.body);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return out;
}

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Runs a request, following allowed redirects. A returned outcome is an answer
// that is not a redirect (or an error); `failure` set means no usable answer.
Outcome run(const HttpTransportLimits& limits, Request req) {
  const std::string origin = req.url;
  for (int hops = 0;; ++hops) {
    Outcome out = perform(limits, req);
    if (out.failure || !out.body_ok || !is_redirect_status(out.status) || out.redirect.empty()) {
      return out;
    }
    if (!is_allowed_redirect(origin, out.redirect)) {
      out.failure = "redirect refused: the service may only redirect to https on its own origin";
      return out;
    }
    if (hops >= limits.max_redirects) {
      out.failure = "too many redirects";
      return out;
    }
    bool keep_method = out.status == 307 || out.status == 308;
    if (!keep_method && req.method == "POST") {
      req.method = "GET";
      req.body = nullptr;
    }
    req.url = out.redirect;
  }
}

ServiceResult<ServiceReply> to_reply(Outcome out) {
  if (out.failure) return ServiceError::unreachable(*out.failure);
  auto status = static_cast<uint16_t>(out.status);
  if (!out.body_ok) {
    if (out.status < 400) return ServiceError::unreachable(out.read_failure);
    return ServiceReply{status, {}};
  }
  return ServiceReply{status, text::to_utf8_lossy(out.body)};
}

}  // namespace

bool same_origin(const std::string& a, const std::string& b) {
  auto x = split_url(a);
  auto y = split_url(b);
  return x && y && text::ascii_iequals(x->scheme, y->scheme) &&
         text::ascii_iequals(x->host, y->host) && x->port == y->port;
}

bool is_allowed_redirect(const std::string& origin, const std::string& target) {
  auto b = split_url(target);
  return b && text::ascii_lower(b->scheme) == "https" && same_origin(origin, target);
}

std::string redact_url_secrets(std::string text, const std::string& url) {
  auto parts = split_url(url);
  size_t q = url.find('?');
  if (q != std::string::npos) replace_all(text, url.substr(q + 1), "[hidden]");
  if (parts) {
    replace_all(text, parts->query, "[hidden]");
    replace_all(text, parts->password, "[hidden]");
    replace_all(text, parts->user, "[hidden]");
  }
  return text;
}

HttpServiceTransport::HttpServiceTransport(HttpTransportLimits limits) : limits_(limits) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ServiceResult<ServiceReply> HttpServiceTransport::get(const std::string& url) {
  return to_reply(run(limits_, {"GET", url, nullptr, {}}));
}

ServiceResult<ServiceReply> HttpServiceTransport::post_json(const std::string& url,
                                                            const Json& body) {
  std::string text = json::to_compact(body);
  return to_reply(run(limits_, {"POST", url, &text, "application/json"}));
}

ServiceResult<ServiceReply> HttpServiceTransport::post_bytes(const std::string& url,
                                                             const std::string& bytes,
                                                             const std::string& content_type) {
  return to_reply(run(limits_, {"POST", url, &bytes, content_type}));
}

// A HEAD asks whether that very address exists (the update probes): a redirect
// is answered as its own status, never followed.
ServiceResult<uint16_t> HttpServiceTransport::head(const std::string& url) {
  Outcome out = perform(limits_, {"HEAD", url, nullptr, {}});
  if (out.failure) return ServiceError::unreachable(*out.failure);
  return static_cast<uint16_t>(out.status);
}

}  // namespace loomaris::service
