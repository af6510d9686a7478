// SHA-256 digests as text, and random bytes from the system's generator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace loomaris {

// 64 lowercase hexadecimal characters.
std::string sha256_hex(std::string_view bytes);
std::string sha256_hex(const std::vector<uint8_t>& bytes);
std::string hex_lower(const uint8_t* data, size_t size);
// Cryptographically strong random bytes; throws CoreError::io when none are available.
std::vector<uint8_t> random_bytes(size_t count);

}  // namespace loomaris
