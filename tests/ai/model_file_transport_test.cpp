// The model file transport over libcurl against the loopback model-file
// server: the request's headers, what an answer gives back, redirects and
// where the credential may go, stalls; and the size an answer states.
#include <gtest/gtest.h>

#include <chrono>

#include "ai/model_file_transport.hpp"
#include "model_server_fixture.hpp"
#include "service/http_transport.hpp"

namespace loomaris::ai {
namespace {

using namespace std::chrono_literals;
using namespace loomaris::ai::testing;

std::string url_of(const std::string& path, const std::string& base = server_base()) {
  return base + "/svc/api/licence/model-file/" + path;
}

// Takes the result by value so that the response can be moved out. ADD_FAILURE records an error
// without stopping the test: the caller goes on with a default response.
ModelFileResponse answer_of(service::ServiceResult<ModelFileResponse> r) {
  if (auto* e = std::get_if<service::ServiceError>(&r)) {
    ADD_FAILURE() << "no answer: " << e->message;
    return {};
  }
  return std::move(std::get<ModelFileResponse>(r));
}

// The mirror of answer_of. An unexpected answer gives a default error, so the caller's checks fail
// one by one instead of std::get throwing.
service::ServiceError error_of(const service::ServiceResult<ModelFileResponse>& r) {
  if (std::holds_alternative<ModelFileResponse>(r)) ADD_FAILURE() << "an answer came";
  return std::holds_alternative<service::ServiceError>(r) ? std::get<service::ServiceError>(r)
                                                          : service::ServiceError{};
}

// The body read to its end in reads of `piece` bytes; the read error, if any, in `error`.
std::string read_body(ModelFileBody& body, size_t piece, std::string* error = nullptr) {
  std::string out;
  std::string buffer(piece, '\0');
  for (;;) {
    // A read has three outcomes: an error, zero bytes for the end, or the next r.bytes of the
    // buffer. Bytes collected before an error are still returned, which the stall and cut tests
    // rely on.
    BodyRead r = body.read(std::span<char>(buffer.data(), buffer.size()));
    if (r.error) {
      if (error) *error = *r.error;
      return out;
    }
    if (r.bytes == 0) return out;
    out.append(buffer.data(), r.bytes);
  }
}

// The request is const, so it must not be indexed by a missing key; a null Json stands for a
// header that was not sent.
Json header_of(const Json& request, const char* name) {
  return request.contains(name) ? request[name] : Json();
}

TEST(ModelFileTransport, RequestHeadersAndBodies) {
  reset_server();
  HttpModelDownloadTransport t;
  const std::string& whole = served_bytes(kBigFile);

  // The third argument is the offset to start from. Left empty, it sends no range header, as the
  // log check below shows.
  ModelFileResponse full = answer_of(t.fetch_model_file(url_of(kBigFile), kCredential, {}));
  EXPECT_EQ(full.status, 200);
  EXPECT_EQ(full.total, kBigBytes);  // from content-length on a 200
  // Small reads make the transfer pause and go on many times over.
  EXPECT_EQ(read_body(*full.body, 1000), whole);

  ModelFileResponse rest = answer_of(t.fetch_model_file(url_of(kBigFile), "", 1000));
  EXPECT_EQ(rest.status, 206);
  EXPECT_EQ(rest.total, kBigBytes);  // from content-range
  EXPECT_EQ(read_body(*rest.body, 262'144), whole.substr(1000));

  Json log = server_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["path"], "/svc/api/licence/model-file/lmr-t1/weights.bin");
  EXPECT_EQ(log[0]["authorization"], "Bearer s3cret-token");
  EXPECT_TRUE(header_of(log[0], "range").is_null());
  // An empty credential still sends the scheme word and its space.
  EXPECT_EQ(log[1]["authorization"], "Bearer ");
  EXPECT_EQ(log[1]["range"], "bytes=1000-");
}

TEST(ModelFileTransport, AnswersAndErrors) {
  reset_server();
  HttpModelDownloadTransport t;
  // One mode for each fetch of the test, used up in this order; adding or moving a fetch shifts
  // what the later ones get.
  script_server({{kBigFile, {"r416", "err:404", "errtext:404", "status:204"}}});

  // A 416 is an answer for the caller to judge, with the size it states.
  ModelFileResponse range = answer_of(t.fetch_model_file(url_of(kBigFile), kCredential, 1));
  EXPECT_EQ(range.status, 416);
  EXPECT_EQ(range.total, kBigBytes);

  service::ServiceError api = error_of(t.fetch_model_file(url_of(kBigFile), kCredential, {}));
  EXPECT_EQ(api.kind, service::ServiceError::Kind::Api);
  EXPECT_EQ(api.status, 404);
  EXPECT_EQ(api.code, "not_licensed");
  EXPECT_EQ(api.message, "this installation holds no licence for the file");

  service::ServiceError text = error_of(t.fetch_model_file(url_of(kBigFile), kCredential, {}));
  EXPECT_EQ(text.code, "unknown_error");
  EXPECT_EQ(text.message, "licence service error");

  ModelFileResponse empty = answer_of(t.fetch_model_file(url_of(kBigFile), kCredential, {}));
  EXPECT_EQ(empty.status, 204);
  // An answer without content must still carry a body object, because read_body dereferences it.
  EXPECT_EQ(read_body(*empty.body, 100), "");

  // Nothing listens on port 1.
  service::ServiceError down =
      error_of(t.fetch_model_file("http://127.0.0.1:1/x", kCredential, {}));
  EXPECT_EQ(down.kind, service::ServiceError::Kind::Unreachable);
  EXPECT_FALSE(down.message.empty());
  EXPECT_EQ(down.message.find(kCredential), std::string::npos);
}

TEST(ModelFileTransport, RedirectedRequestsCarryNoCredential) {
  ASSERT_FALSE(other_server_base().empty());
  HttpModelDownloadTransport t;
  struct Case {
    std::vector<std::string> modes;
    std::vector<bool> authorized;  // per request, in order
  };
  const Case cases[] = {
      {{"same", "ok"}, {true, false}},
      {{"cross", "ok"}, {true, false}},
      // Back on the first origin after leaving it: the credential stays away.
      {{"cross", "cross", "ok"}, {true, false, false}},
  };
  for (const Case& c : cases) {
    reset_server();
    script_server({{kVocabFile, c.modes}});
    // Offset 100 puts a range on each request, so the final answer must be a 206 with the last
    // 1,400 of the file's 1,500 bytes.
    ModelFileResponse r = answer_of(t.fetch_model_file(url_of(kVocabFile), kCredential, 100));
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(read_body(*r.body, 4096), served_bytes(kVocabFile).substr(100));
    Json log = server_log();
    ASSERT_EQ(log.size(), c.authorized.size());
    for (size_t i = 0; i < log.size(); ++i) {
      // True only when the header was sent: an absent key reads as null here, since log is not
      // const. The first request alone may carry the credential, even when the redirect stays on
      // the same origin.
      EXPECT_EQ(log[i]["authorization"].is_string(), c.authorized[i]) << c.modes[0] << " " << i;
      EXPECT_EQ(log[i]["range"], "bytes=100-");  // the range goes along
    }
  }

  reset_server();
  script_server({{kVocabFile, {"loop"}}});
  service::ServiceError e = error_of(t.fetch_model_file(url_of(kVocabFile), kCredential, {}));
  EXPECT_EQ(e.kind, service::ServiceError::Kind::Unreachable);
  EXPECT_EQ(e.message, "too many redirects");
  EXPECT_EQ(server_log().size(), 6u);  // the request and five redirects

  // A missing port counts as the scheme's default, 80 or 443, and the letter case of scheme and
  // host makes no difference. Scheme and port must both match. Text that is no URL has no origin,
  // so it does not match even itself.
  EXPECT_TRUE(service::same_origin("http://127.0.0.1:80/a", "HTTP://127.0.0.1/b"));
  EXPECT_TRUE(service::same_origin("https://Host.example/a", "https://host.example:443/b"));
  EXPECT_FALSE(service::same_origin("http://host.example/a", "https://host.example/a"));
  EXPECT_FALSE(service::same_origin("http://127.0.0.1:8000/a", "http://127.0.0.1:8001/a"));
  EXPECT_FALSE(service::same_origin("not a url", "not a url"));
}

TEST(ModelFileTransport, StallsFailWithinTheReadTimeOut) {
  reset_server();
  ModelTransportLimits limits;
  limits.read_stall = 500ms;
  HttpModelDownloadTransport t(limits);
  script_server({{kBigFile, {"stall:1000:4", "silent:4"}}});

  auto start = std::chrono::steady_clock::now();
  // The stall comes after the answer has begun, so the fetch succeeds and the time-out shows up as
  // a read error once the first 1,000 bytes are handed over.
  ModelFileResponse r = answer_of(t.fetch_model_file(url_of(kBigFile), kCredential, {}));
  std::string error;
  EXPECT_EQ(read_body(*r.body, 65'536, &error), served_bytes(kBigFile).substr(0, 1000));
  EXPECT_EQ(error, "no data arrived within the read time-out");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);

  start = std::chrono::steady_clock::now();
  // Here no answer comes at all, so the same limit ends the fetch itself, as Unreachable and with
  // another message.
  service::ServiceError e = error_of(t.fetch_model_file(url_of(kBigFile), kCredential, {}));
  EXPECT_EQ(e.kind, service::ServiceError::Kind::Unreachable);
  EXPECT_EQ(e.message, "no answer arrived within the read time-out");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST(ModelFileTransport, BodyCutShortIsAReadError) {
  reset_server();
  HttpModelDownloadTransport t;
  script_server({{kBigFile, {"cut:5000"}}});
  ModelFileResponse r = answer_of(t.fetch_model_file(url_of(kBigFile), kCredential, {}));
  std::string error;
  // The 5,000 bytes that came are handed over first. The early end must then be an error: a
  // zero-byte read would pass the short file off as whole.
  EXPECT_EQ(read_body(*r.body, 65'536, &error).size(), 5000u);
  EXPECT_FALSE(error.empty());
}

// The size is the number after the slash in content-range, or the whole value when there is no
// slash. Content-length counts on a 200; on a 206 it states only the part's length, so the row
// with 42 gives nothing. Surrounding blanks and a plus sign are accepted, a minus sign or an inner
// blank is not. The largest size is 2^64 - 1; one more overflows and gives nothing.
TEST(ModelFileTransport, TotalBytesFromHeaders) {
  struct Case {
    HeaderList headers;
    uint16_t status;
    std::optional<uint64_t> total;
  };
  const Case cases[] = {
      {{{"Content-Range", "bytes 1000-5668/5669"}}, 206, 5669},
      {{{"content-range", "bytes */5669"}}, 416, 5669},
      {{{"CONTENT-RANGE", "bytes 0-99/*"}}, 206, std::nullopt},
      {{{"Content-Length", "42"}}, 200, 42},
      {{{"Content-Length", "42"}}, 206, std::nullopt},
      // A content-range without a number falls back to the length on a 200.
      {{{"Content-Range", "bytes 0-99/*"}, {"Content-Length", "100"}}, 200, 100},
      {{{"Content-Range", "5669"}}, 206, 5669},
      {{{"Content-Range", "bytes */ +5669 "}}, 416, 5669},
      {{{"Content-Range", "bytes */-5669"}}, 416, std::nullopt},
      {{{"Content-Range", "bytes */18446744073709551616"}}, 416, std::nullopt},
      {{{"Content-Range", "bytes */18446744073709551615"}}, 416, 18446744073709551615u},
      {{{"Content-Range", "bytes */56 69"}}, 416, std::nullopt},
      {{{"Content-Range", "bytes */"}}, 416, std::nullopt},
      {{{"Content-Length", ""}}, 200, std::nullopt},
      {{}, 200, std::nullopt},
  };
  for (const Case& c : cases) {
    // Names the row in a failure by its last header's value. Calling back() on an empty list is
    // undefined, so the row without headers gets a fixed word.
    std::string shown = c.headers.empty() ? "(none)" : c.headers.back().second;
    EXPECT_EQ(response_total_bytes(c.headers, c.status), c.total) << shown << " " << c.status;
  }
}

}  // namespace
}  // namespace loomaris::ai
