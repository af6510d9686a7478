#include "base/digest.hpp"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>

#include "base/core_error.hpp"

namespace loomaris {

std::string hex_lower(const uint8_t* data, size_t size) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += hex[data[i] >> 4];
    out += hex[data[i] & 0xF];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw CoreError::io("SHA-256 digest failed");
  }
  return hex_lower(digest, length);
}

std::string sha256_hex(const std::vector<uint8_t>& bytes) {
  return sha256_hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Straight from the kernel: OpenSSL's generator would first load its
// configuration and seed itself, the largest part of a start (a program's
// name in the workspace is random).
std::vector<uint8_t> random_bytes(size_t count) {
  std::vector<uint8_t> out(count);
  size_t filled = 0;
  while (filled < count) {
    const ssize_t got = ::getrandom(out.data() + filled, count - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw CoreError::io("the system's random number generator failed");
    filled += static_cast<size_t>(got);
  }
  return out;
}

}  // namespace loomaris
