/*
 * Computes a SHA-256 over bytes handed in piece by piece, with one OpenSSL context owned from
 * construction to destruction.
 */
#include "workspace/sha256_stream.hpp"

#include <openssl/evp.h>

#include "api/core_error.hpp"
#include "api/digest.hpp"

namespace loomaris::workspace {

Sha256Stream::Sha256Stream() : ctx_(EVP_MD_CTX_new()) {
  if (ctx_ == nullptr || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) {
    // The destructor does not run when a constructor throws, so the context is freed here; freeing
    // null does nothing.
    EVP_MD_CTX_free(ctx_);
    throw api::CoreError::io("SHA-256 digest failed");
  }
}

Sha256Stream::~Sha256Stream() {
  EVP_MD_CTX_free(ctx_);
}

void Sha256Stream::update(std::string_view bytes) {
  if (EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()) != 1) {
    throw api::CoreError::io("SHA-256 digest failed");
  }
}

// Finishes the digest, so call it once, after the last update.
std::string Sha256Stream::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx_, digest, &length) != 1) {
    throw api::CoreError::io("SHA-256 digest failed");
  }
  return api::hex_lower(digest, length);
}

}  // namespace loomaris::workspace
