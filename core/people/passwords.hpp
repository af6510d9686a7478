// Password hashes: Argon2id in PHC string form, and their verification.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace loomaris::people {

// "$argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>" with a fresh 16-byte salt.
// Throws CoreError::validation "could not hash password: {}".
std::string hash_password(std::string_view password);
// The same with the salt given (the tests compare it with other tools).
std::string hash_password_with_salt(std::string_view password, const std::vector<uint8_t>& salt);

// True when the password matches the stored PHC string. The variant (argon2d,
// argon2i, argon2id), version, parameters and salt come from the string; a text
// that does not parse, or an output outside 10..64 bytes, never matches.
bool verify_password(std::string_view stored, std::string_view password);

// At least 8 Unicode scalar values, as sent. Throws the validation error.
void check_password_rule(std::string_view password);

}  // namespace loomaris::people
