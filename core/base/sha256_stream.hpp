// SHA-256 of bytes that come piece by piece (an archive as it is written).
#pragma once

#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace loomaris {

class Sha256Stream {
 public:
  // Throws CoreError::io when the digest cannot be set up.
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void update(std::string_view bytes);
  // 64 lowercase hexadecimal characters of everything given; call once.
  std::string hex();

 private:
  evp_md_ctx_st* ctx_;
};

}  // namespace loomaris
