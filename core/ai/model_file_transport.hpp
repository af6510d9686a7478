// The seam through which the model download fetches a model file: one GET of
// the file's address with a bearer credential and, when a partial file is
// resumed, a byte range. The answer's body is a stream, read piece by piece,
// so a file of gigabytes never sits in memory. The HTTP form runs on libcurl.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/client_policy.hpp"
#include "service/transport.hpp"

namespace loomaris::ai {

// One read of a body: the bytes it gave (0 once the body has ended), or why
// the read failed (a dropped connection, a stall).
struct BodyRead {
  size_t bytes = 0;
  std::optional<std::string> error;
};

// The body of an answer. Dropping it closes the answer.
class ModelFileBody {
 public:
  virtual ~ModelFileBody() = default;
  // Fills the front of `buffer` with what arrives next, waiting for it.
  virtual BodyRead read(std::span<char> buffer) = 0;
};

struct ModelFileResponse {
  uint16_t status = 0;            // 416, or a status below 400
  std::optional<uint64_t> total;  // the whole file's size as the answer states it
  std::unique_ptr<ModelFileBody> body;
};

// Safe to call from any thread.
class ModelDownloadTransport {
 public:
  virtual ~ModelDownloadTransport() = default;
  // GET `url` with "Authorization: Bearer {credential}" and, given
  // `resume_from`, "Range: bytes={resume_from}-". Waits for the status and
  // headers, not for the body. No answer is Unreachable; an error answer of
  // 400 or above other than 416 is Api with the body's "error" and "message".
  virtual service::ServiceResult<ModelFileResponse> fetch_model_file(
      const std::string& url, const std::string& credential,
      std::optional<uint64_t> resume_from) = 0;
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The whole file's size that an answer states: the number after the last "/"
// of "content-range", else (on a 200 only) "content-length"; an unsigned
// decimal with an optional "+", white space trimmed. Names compare without case.
std::optional<uint64_t> response_total_bytes(const HeaderList& headers, uint16_t status);

// The model files' client policy, and how much of an error answer is read.
struct ModelTransportLimits : http::ClientPolicy {
  ModelTransportLimits() : http::ClientPolicy(http::kModelFiles) {}
  // An error answer's body is read for its code and message up to this size.
  size_t max_error_body = 65'536;
};

// On the model files' client policy (http/client_policy.hpp): no proxy,
// certificate checks on, http and https only; redirects followed (at most
// `max_redirects`) wherever they lead, and by default no redirected request
// carries the "Authorization" header, so the credential never reaches
// another host.
class HttpModelDownloadTransport : public ModelDownloadTransport {
 public:
  explicit HttpModelDownloadTransport(ModelTransportLimits limits = {});

  service::ServiceResult<ModelFileResponse> fetch_model_file(
      const std::string& url, const std::string& credential,
      std::optional<uint64_t> resume_from) override;

 private:
  ModelTransportLimits limits_;
};

}  // namespace loomaris::ai
