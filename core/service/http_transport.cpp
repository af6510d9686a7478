/*
 * Carries the service calls over libcurl. The public methods build a request, perform sends it
 * once on a handle of its own, and run repeats that for each redirect the policy allows, since
 * libcurl follows none itself. During a transfer libcurl calls on_body and on_progress, which
 * share one Transfer with perform and note there why they broke it off. The resulting Outcome then
 * becomes a reply or an unreachable error. Failure texts from a transfer are cleaned of the URL's
 * query and login before they are stored.
 */
#include "service/http_transport.hpp"

#include <curl/curl.h>

#include "http/curl_library.hpp"

#include <optional>

#include "http/curl_defaults.hpp"
#include "http/redirects.hpp"
#include "http/stall_watch.hpp"
#include "json/canonical_writer.hpp"
#include "text/lossy_utf8.hpp"

#ifndef LOOMARIS_SERVICE_BASE_URL
// Holds only when the build does not define an address of its own.
#define LOOMARIS_SERVICE_BASE_URL "https://service.loomaris.invalid"
#endif

namespace loomaris::service {

const char* default_service_base_url() {
  return LOOMARIS_SERVICE_BASE_URL;
}

namespace {

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "hid" is found inside "[hidden]" and would otherwise loop for ever. An empty
// text is turned away first because it matches at every position.
void replace_all(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (size_t pos = text.find(what); pos != std::string::npos;
       pos = text.find(what, pos + with.size())) {
    text.replace(pos, what.size(), with);
  }
}

// The state of one transfer. libcurl keeps a bare pointer to it for both callbacks, so it must
// stay in place until easy_perform has returned.
struct Transfer {
  const HttpTransportLimits* limits = nullptr;
  CURL* curl = nullptr;
  std::string body;
  bool read_body = true;
  bool overflow = false;
  std::optional<std::string> stalled;
  http::StallWatch watch;
  curl_off_t last_dl = 0, last_ul = 0;
};

// Returning less than was offered makes libcurl end the transfer with a write error; the flag
// tells perform the real reason. The check comes before the append, so the body never outgrows the
// limit: with a limit of 100 and 90 held, a piece of 10 fits and one of 20 is refused whole.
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

// libcurl calls this also while nothing moves, which is how a silent connection is noticed. A
// change in either counter counts as progress, and a result other than 0 aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  if (dlnow != t->last_dl || ulnow != t->last_ul) {
    t->watch.moved();
    t->last_dl = dlnow;
    t->last_ul = ulnow;
  }
  // The write limit applies while request bytes remain to be sent. After that, and for a request
  // without a body, where both numbers are 0, the read limit does.
  bool sending = ulnow < ultotal;
  auto limit = sending ? t->limits->write_stall : t->limits->read_stall;
  if (t->watch.stalled(t->curl, limit)) {
    t->stalled = sending ? "the request could not be sent (no progress within the write time-out)"
                         : "no answer data arrived within the read time-out";
    return 1;
  }
  return 0;
}

// Holds one of three results: `failure` set when no answer came, `body_ok` false with
// `read_failure` when a status came but its body broke off, or a status with the whole body.
struct Outcome {
  std::optional<std::string> failure;  // no usable answer at all
  long status = 0;
  bool body_ok = true;
  std::string read_failure;
  std::string body;
  std::string redirect;
};

using http::Request;

Outcome perform(const HttpTransportLimits& limits, const Request& req) {
  Outcome out;
  CURL* curl = http::curl_library().easy_init();
  if (!curl) {
    out.failure = "the HTTP client could not be created";
    return out;
  }
  Transfer t;
  t.limits = &limits;
  t.curl = curl;
  t.read_body = req.method != "HEAD";
  // Starts empty so that perform can tell whether libcurl wrote any detail; it must live as long
  // as the handle uses it.
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_slist* headers = nullptr;

  http::set_request_defaults(curl, req.url, limits, errbuf);
  http::curl_library().easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  http::curl_library().easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  // libcurl calls the progress function only with this switched off; without it neither stall
  // limit would work.
  http::curl_library().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  http::curl_library().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  http::curl_library().easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  if (req.method == "HEAD") {
    http::curl_library().easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (req.method == "POST") {
    std::string header = "Content-Type: " + req.content_type;
    headers = http::curl_library().slist_append(headers, header.c_str());
    // A header name without a value removes the header: libcurl would otherwise announce larger
    // bodies with Expect and wait for the server's go-ahead.
    headers = http::curl_library().slist_append(headers, "Expect:");
    http::curl_library().easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy these bytes, so the caller's body must outlive the transfer. The size
    // is given because a PDF may contain zero bytes.
    http::curl_library().easy_setopt(curl, CURLOPT_POSTFIELDS, req.body->data());
    http::curl_library().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                                     static_cast<curl_off_t>(req.body->size()));
  }
  for (const std::string& line : req.headers)
    headers = http::curl_library().slist_append(headers, line.c_str());
  if (headers) http::curl_library().easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  CURLcode rc = http::curl_library().easy_perform(curl);
  // Asked for even after a failed transfer: a status above 0 shows that the service did answer.
  http::curl_library().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  // The text belongs to the handle, so it is copied before the cleanup below.
  char* location = nullptr;
  if (http::curl_library().easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
      location) {
    out.redirect = location;
  }
  if (rc != CURLE_OK) {
    std::string why;
    // The callbacks' own reasons come first, because libcurl reports both cases only as a general
    // write error or abort.
    if (t.overflow) {
      why = "the answer is longer than the allowed size";
    } else if (t.stalled) {
      why = *t.stalled;
    } else {
      why = http::curl_library().easy_strerror(rc);
      if (errbuf[0] != '\0') why += std::string(": ") + errbuf;
    }
    why = redact_url_secrets(std::move(why), req.url);
    // A 502 whose body is cut off keeps its status and is marked unread, while a refused
    // connection has status 0 and becomes a failure.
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
  // The list is freed only now because libcurl uses it during the transfer without copying it.
  http::curl_library().slist_free_all(headers);
  http::curl_library().easy_cleanup(curl);
  return out;
}

// Runs a request, following the redirects the policy allows. A returned
// outcome is an answer that is not a redirect (or an error); `failure` set
// means no usable answer.
Outcome run(const HttpTransportLimits& limits, Request req) {
  auto followed = http::follow_redirects(
      limits, std::move(req), [&](const Request& r) { return perform(limits, r); },
      [](const Outcome& out) -> std::optional<http::Redirect> {
        // A redirect status that names no target, or whose body broke off, is taken as the final
        // answer.
        if (out.failure || !out.body_ok || !http::is_redirect_status(out.status) ||
            out.redirect.empty()) {
          return std::nullopt;
        }
        return http::Redirect{out.status, out.redirect};
      });
  if (auto* refused = std::get_if<http::RedirectRefused>(&followed)) {
    Outcome out;
    out.failure = std::move(refused->reason);
    return out;
  }
  return std::move(std::get<Outcome>(followed));
}

// A body that broke off matters only for a success: a cut 200 becomes unreachable, since its
// content is lost, while a cut 503 still tells its status and is passed on with an empty body.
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

bool is_allowed_redirect(const std::string& origin, const std::string& target) {
  return http::redirect_target_allowed(http::kServiceCalls, origin, target);
}

// The raw query is cut out first, which works even when the URL cannot be split. The password goes
// before the user name because it may contain it: with user "ann" and password "ann7", the other
// order would leave "[hidden]7".
std::string redact_url_secrets(std::string text, const std::string& url) {
  auto parts = http::split_url(url);
  size_t q = url.find('?');
  if (q != std::string::npos) replace_all(text, url.substr(q + 1), "[hidden]");
  if (parts) {
    replace_all(text, parts->query, "[hidden]");
    replace_all(text, parts->password, "[hidden]");
    replace_all(text, parts->user, "[hidden]");
  }
  return text;
}

HttpServiceTransport::HttpServiceTransport(HttpTransportLimits limits) : limits_(limits) {}

ServiceResult<ServiceReply> HttpServiceTransport::get(const std::string& url) {
  return to_reply(run(limits_, {"GET", url, {}, nullptr, {}}));
}

ServiceResult<ServiceReply> HttpServiceTransport::post_json(const std::string& url,
                                                            const Json& body) {
  // The request holds only a pointer to this text, which stays valid because run finishes before
  // the method returns.
  std::string text = json::to_compact(body);
  return to_reply(run(limits_, {"POST", url, {}, &text, "application/json"}));
}

ServiceResult<ServiceReply> HttpServiceTransport::post_bytes(const std::string& url,
                                                             const std::string& bytes,
                                                             const std::string& content_type) {
  return to_reply(run(limits_, {"POST", url, {}, &bytes, content_type}));
}

// A HEAD asks whether that very address exists (the update probes): a redirect
// is answered as its own status, never followed.
ServiceResult<uint16_t> HttpServiceTransport::head(const std::string& url) {
  Outcome out = perform(limits_, {"HEAD", url, {}, nullptr, {}});
  // Only a missing answer is an error here; a 404 comes back as the value 404.
  if (out.failure) return ServiceError::unreachable(*out.failure);
  return static_cast<uint16_t>(out.status);
}

}  // namespace loomaris::service
