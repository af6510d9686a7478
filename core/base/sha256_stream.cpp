/*
 * Wraps one OpenSSL digest context that lives as long as the object: construction starts it,
 * updates feed it, and hex finalises it.
 */
#include "base/sha256_stream.hpp"

#include <openssl/evp.h>

#include "base/core_error.hpp"
#include "base/digest.hpp"

namespace loomaris {

Sha256Stream::Sha256Stream() : ctx_(EVP_MD_CTX_new()) {
  if (ctx_ == nullptr || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) {
    // A constructor that throws never reaches the destructor, so the context is released here;
    // freeing null does nothing.
    EVP_MD_CTX_free(ctx_);
    throw CoreError::io("SHA-256 digest failed");
  }
}

Sha256Stream::~Sha256Stream() {
  EVP_MD_CTX_free(ctx_);
}

void Sha256Stream::update(std::string_view bytes) {
  if (EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()) != 1) {
    throw CoreError::io("SHA-256 digest failed");
  }
}

std::string Sha256Stream::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx_, digest, &length) != 1) {
    throw CoreError::io("SHA-256 digest failed");
  }
  return hex_lower(digest, length);
}

}  // namespace loomaris
