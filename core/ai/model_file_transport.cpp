/*
 * Fetches a model file over libcurl as a stream that the caller pulls. `fetch_model_file` builds
 * the request, sends it through the redirect follower and turns the last answer into an error or
 * into a response whose body is the still open exchange. An exchange moves only while
 * `await_headers` or `read` runs: both call `step`, libcurl then calls `on_header` and `on_body`,
 * and these fill the fields that the loops test. `start` has to succeed before `await_headers`,
 * and the headers have to be in before the body is read.
 */
#include "ai/model_file_transport.hpp"

#include <curl/curl.h>

#include "http/curl_library.hpp"

#include <algorithm>
#include <cstring>

#include "http/curl_defaults.hpp"
#include "http/redirects.hpp"
#include "http/stall_watch.hpp"
#include "service/service_error.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::ai {

namespace {

// Receiving pauses while this much of the body waits unread, so a slow reader
// (the disk) never makes the body pile up in memory.
constexpr size_t kHeldBodyBytes = 262'144;
// How long one wait for the connection's activity lasts before the stall
// rule is looked at again.
constexpr int kPollMs = 100;

std::optional<uint64_t> size_text(std::string_view value) {
  return text::parse_u64(text::trim_unicode_ws(value), true);
}

// The first header of that name wins. The pointer leads into `headers` and is good only as long as
// that list stays unchanged.
const std::string* find_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (text::ascii_iequals(key, name)) return &value;
  }
  return nullptr;
}

// One request on its own easy handle, driven through a multi handle so that
// the caller can wait for the headers first and then pull the body.
class CurlExchange : public ModelFileBody {
 public:
  explicit CurlExchange(const ModelTransportLimits& limits) : limits_(limits) {}
  ~CurlExchange() override {
    // The easy handle leaves the multi handle before either is cleaned up, as libcurl requires.
    // The header list goes last because libcurl uses it without copying it. The checks cover a
    // `start` that stopped halfway.
    if (multi_ && easy_) http::curl_library().multi_remove_handle(multi_, easy_);
    if (easy_) http::curl_library().easy_cleanup(easy_);
    if (multi_) http::curl_library().multi_cleanup(multi_);
    if (request_headers_) http::curl_library().slist_free_all(request_headers_);
  }
  // libcurl holds `this` and the address of `errbuf_`, and the destructor frees the handles, so an
  // exchange must neither be copied nor change its address.
  CurlExchange(const CurlExchange&) = delete;
  CurlExchange& operator=(const CurlExchange&) = delete;

  // Sends the request; the reason when it cannot even be set up.
  std::optional<std::string> start(const http::Request& request) {
    easy_ = http::curl_library().easy_init();
    multi_ = http::curl_library().multi_init();
    if (!easy_ || !multi_) return "the HTTP client could not be created";
    for (const std::string& line : request.headers) {
      request_headers_ = http::curl_library().slist_append(request_headers_, line.c_str());
    }
    http::set_request_defaults(easy_, request.url, limits_, errbuf_);
    http::curl_library().easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    http::curl_library().easy_setopt(easy_, CURLOPT_HTTPHEADER, request_headers_);
    http::curl_library().easy_setopt(easy_, CURLOPT_HEADERFUNCTION, on_header);
    http::curl_library().easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    http::curl_library().easy_setopt(easy_, CURLOPT_WRITEFUNCTION, on_body);
    http::curl_library().easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    if (http::curl_library().multi_add_handle(multi_, easy_) != CURLM_OK)
      return "the request could not be started";
    return std::nullopt;
  }

  // Drives the request until the final answer's headers are in; the reason
  // when no answer came.
  std::optional<std::string> await_headers() {
    watch_.moved();
    while (!headers_done_) {
      // The loop tests `headers_done_` first, so a short answer whose headers and end arrive in
      // the same step still counts as an answer.
      if (finished_) {
        return result_ == CURLE_OK ? std::string("the connection closed before an answer came")
                                   : describe(result_);
      }
      step();
      if (!headers_done_ && !finished_ && stalled()) {
        return std::string("no answer arrived within the read time-out");
      }
    }
    return std::nullopt;
  }

  long status() const {
    long code = 0;
    http::curl_library().easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }
  std::string redirect_url() const {
    char* location = nullptr;
    // The text belongs to the easy handle; returning a string copies it, so it outlives the
    // exchange.
    if (http::curl_library().easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location)
      return location;
    return {};
  }
  const HeaderList& headers() const { return headers_; }

  // Hands out held bytes before it reports an end or a failure, so data that came before a dropped
  // connection still reaches the caller. It gives what is there and does not wait to fill the
  // buffer: with 1,000 bytes held and room for 4,096 it returns 1,000. `buffer` must not be empty,
  // since 0 bytes without an error means the end of the body.
  BodyRead read(std::span<char> buffer) override {
    // The time the caller spent between two reads must not count as a stall of the connection.
    watch_.moved();
    for (;;) {
      if (pos_ < held_.size()) {
        size_t n = std::min(buffer.size(), held_.size() - pos_);
        std::memcpy(buffer.data(), held_.data() + pos_, n);
        pos_ += n;
        if (pos_ == held_.size()) {
          held_.clear();
          pos_ = 0;
        } else if (pos_ >= kHeldBodyBytes) {
          held_.erase(0, pos_);  // small reads: the bytes read do not pile up either
          pos_ = 0;
        }
        if (paused_) {
          // Cleared before the call because libcurl may run `on_body` inside `easy_pause`. If that
          // pauses again, clearing the flag afterwards would lose the new pause and nothing would
          // resume the transfer.
          paused_ = false;
          watch_.moved();
          http::curl_library().easy_pause(easy_, CURLPAUSE_CONT);
        }
        return {n, std::nullopt};
      }
      // A failure is kept, so further reads repeat it instead of driving the transfer again.
      if (failure_) return {0, failure_};
      if (finished_) {
        if (result_ == CURLE_OK) return {};
        failure_ = describe(result_);
        return {0, failure_};
      }
      step();
      // Only a step that left nothing to hand out can be a stall. The next turn of the loop
      // returns the failure.
      if (pos_ >= held_.size() && !finished_ && stalled()) {
        failure_ = "no data arrived within the read time-out";
      }
    }
  }

  // The whole body as text when it ends within `cap` bytes; empty otherwise.
  std::string read_small_body(size_t cap) {
    std::string out;
    char piece[16'384];
    for (;;) {
      BodyRead r = read(piece);
      if (r.error) return {};
      if (r.bytes == 0) return out;
      // Checked before appending, so `out` never grows past `cap`. With a cap of 65,536 a body of
      // exactly that size is returned, and one byte more gives empty text, as a failed read does.
      if (out.size() + r.bytes > cap) return {};
      out.append(piece, r.bytes);
    }
  }

 private:
  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<CurlExchange*>(user);
    const size_t n = size * count;
    self->watch_.moved();
    ++self->events_;
    if (self->headers_done_) return n;  // trailers
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      self->headers_.clear();  // a new answer: an interim one came before
    } else if (line.empty()) {
      // A blank line ends an interim answer such as 100 too, so only a status of 200 or above ends
      // the wait.
      if (self->status() >= 200) self->headers_done_ = true;
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
      // Split at the first colon, so a value may contain colons itself. "Content-Range: bytes
      // 400-999/1000" becomes the name "Content-Range" and the value "bytes 400-999/1000".
      self->headers_.emplace_back(std::string(line.substr(0, colon)),
                                  std::string(text::trim_unicode_ws(line.substr(colon + 1))));
    }
    return n;
  }

  // After a pause libcurl keeps the refused piece and delivers it again later, so nothing is
  // appended in that case. The limit is tested before the append and can be passed by one piece:
  // 262,143 bytes held plus a piece of 16,384 makes 278,527.
  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<CurlExchange*>(user);
    if (self->held_.size() - self->pos_ >= kHeldBodyBytes) {
      self->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    self->held_.append(data, size * count);
    self->watch_.moved();
    ++self->events_;
    return size * count;
  }

  // Moves the transfer on; waits a little for the connection when that
  // brought nothing.
  void step() {
    const uint64_t before = events_;
    perform();
    if (finished_ || events_ != before) return;
    // `multi_poll` waits out its time even when libcurl has no socket to watch yet, which keeps
    // the calling loops from spinning. Activity ends the wait early, and the second `perform`
    // takes in what it brought.
    http::curl_library().multi_poll(multi_, nullptr, 0, kPollMs, nullptr);
    perform();
  }

  void perform() {
    int running = 0;
    http::curl_library().multi_perform(multi_, &running);
    int left = 0;
    // The transfer's result comes only through this queue and is taken out of it by reading, so it
    // is kept in `result_`. The multi handle carries a single easy handle, so a finished message
    // is about this request.
    while (CURLMsg* msg = http::curl_library().multi_info_read(multi_, &left)) {
      if (msg->msg == CURLMSG_DONE) {
        finished_ = true;
        result_ = msg->data.result;
      }
    }
  }

  bool stalled() { return watch_.stalled(easy_, limits_.read_stall); }

  std::string describe(CURLcode rc) const {
    std::string why = http::curl_library().easy_strerror(rc);
    // The buffer stays empty when libcurl has no detail to add to the general text.
    if (errbuf_[0] != '\0') why += std::string(": ") + errbuf_;
    return why;
  }

  const ModelTransportLimits limits_;
  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* request_headers_ = nullptr;
  char errbuf_[CURL_ERROR_SIZE] = {0};
  HeaderList headers_;
  bool headers_done_ = false;
  std::string held_;  // received, not yet read; from `pos_` on
  size_t pos_ = 0;
  // Set by `on_body` when it refuses a piece, cleared by `read` once it has taken held bytes.
  bool paused_ = false;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
  std::optional<std::string> failure_;
  http::StallWatch watch_;
  uint64_t events_ = 0;  // callbacks so far: a step that brought one need not wait
};

}  // namespace

// A resumed answer's "content-length" counts only the part sent, so it is used on a 200 alone.
// Resuming a 1,000-byte file at 400 gives a 206 with "bytes 400-999/1000" and a length of 600; the
// result is 1,000. A total of "*" is no number, and a 206 then yields nothing.
std::optional<uint64_t> response_total_bytes(const HeaderList& headers, uint16_t status) {
  if (const std::string* range = find_header(headers, "content-range")) {
    std::string_view v = *range;
    size_t slash = v.rfind('/');
    if (slash != std::string_view::npos) v = v.substr(slash + 1);
    if (std::optional<uint64_t> total = size_text(v)) return total;
  }
  if (status == 200) {
    if (const std::string* length = find_header(headers, "content-length"))
      return size_text(*length);
  }
  return std::nullopt;
}

HttpModelDownloadTransport::HttpModelDownloadTransport(ModelTransportLimits limits)
    : limits_(limits) {}

service::ServiceResult<ModelFileResponse> HttpModelDownloadTransport::fetch_model_file(
    const std::string& url, const std::string& credential, std::optional<uint64_t> resume_from) {
  http::Request first;
  first.url = url;
  first.headers.push_back("Authorization: Bearer " + credential);
  // The range goes along with every redirected request.
  if (resume_from)
    first.headers.push_back("Range: bytes=" + text::uint_to_text(*resume_from) + "-");

  using Sent = service::ServiceResult<std::unique_ptr<CurlExchange>>;
  auto send = [&](const http::Request& request) -> Sent {
    auto exchange = std::make_unique<CurlExchange>(limits_);
    std::optional<std::string> failure = exchange->start(request);
    if (!failure) failure = exchange->await_headers();
    if (failure) return service::ServiceError::unreachable(std::move(*failure));
    return exchange;
  };
  // Nothing here means there is no further address to go to: the request failed, the status is no
  // redirect, or the answer names no target.
  auto redirect_of = [](const Sent& sent) -> std::optional<http::Redirect> {
    const auto* exchange = std::get_if<std::unique_ptr<CurlExchange>>(&sent);
    if (!exchange || !http::is_redirect_status((*exchange)->status())) return std::nullopt;
    std::string next = (*exchange)->redirect_url();
    if (next.empty()) return std::nullopt;
    return http::Redirect{(*exchange)->status(), std::move(next)};
  };
  auto followed = http::follow_redirects(limits_, std::move(first), send, redirect_of);
  if (auto* refused = std::get_if<http::RedirectRefused>(&followed)) {
    return service::ServiceError::unreachable(std::move(refused->reason));
  }
  Sent sent = std::move(std::get<Sent>(followed));
  if (auto* failure = std::get_if<service::ServiceError>(&sent)) return std::move(*failure);
  std::unique_ptr<CurlExchange> exchange = std::move(std::get<std::unique_ptr<CurlExchange>>(sent));
  const auto code = static_cast<uint16_t>(exchange->status());
  if (code >= 400 && code != 416) {
    return service::service_error(code, exchange->read_small_body(limits_.max_error_body));
  }
  // Taken before the exchange is moved into the response. From then on the response owns the
  // connection, which stays open until its body is dropped.
  std::optional<uint64_t> total = response_total_bytes(exchange->headers(), code);
  return ModelFileResponse{code, total, std::move(exchange)};
}

}  // namespace loomaris::ai
