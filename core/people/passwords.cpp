/*
 * Hashes passwords with Argon2id and checks a password against a stored PHC string. Hashing uses
 * the fixed costs below, while verification takes variant, version, costs and salt from the stored
 * string, so changing the constants leaves existing hashes verifiable. parse_phc takes the string
 * apart and bounds its costs before verify_password spends any memory on it. A string that cannot
 * be parsed reads as a password that does not match, not as an error.
 */
#include "people/passwords.hpp"

#include <argon2.h>
#include <openssl/crypto.h>

#include <optional>

#include "base/core_error.hpp"
#include "base/digest.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::people {

namespace {

// Argon2 counts memory in KiB, so this is 19 MiB for each hash.
constexpr uint32_t kMemoryKiB = 19456;
constexpr uint32_t kPasses = 2;
constexpr uint32_t kLanes = 1;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// Stored strings name their own cost; bound it so a damaged row cannot make a
// verification take the machine's memory.
constexpr uint32_t kMaxMemoryKiB = 4u * 1024u * 1024u;
// parse_phc refuses zero passes or lanes as well as values above these limits.
constexpr uint32_t kMaxPasses = 64;
constexpr uint32_t kMaxLanes = 64;

// The unpadded standard base64 of PHC strings.
std::optional<std::vector<uint8_t>> decode_b64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  // One character left over after groups of four carries 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = value(c);
    if (v < 0) return std::nullopt;
    // Old bits shift out of the top of the accumulator harmlessly, since fewer than 8 are still
    // pending. "QUI" yields the bytes 0x41 and 0x42 with two zero bits left; "QUJ" leaves 01 and
    // is refused below.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
    }
  }
  // Leftover bits must be zero for a canonical encoding.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

std::optional<uint32_t> read_u32(std::string_view text) {
  auto v = text::parse_u64(text);
  if (!v || *v > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

// Takes "name=" and a decimal from the front of `text`, up to `end` or its end.
std::optional<uint32_t> take_param(std::string_view& text, std::string_view name, char end) {
  if (text.substr(0, name.size()) != name) return std::nullopt;
  text.remove_prefix(name.size());
  // A zero end character means the value runs to the end of the text.
  size_t stop = end ? text.find(end) : std::string_view::npos;
  auto value = read_u32(text.substr(0, stop));
  // Consumes the value and its separator: "m=19456,t=2,p=1" leaves "t=2,p=1". Without a separator
  // nothing is left, so the next parameter fails to match its name.
  text = stop == std::string_view::npos ? std::string_view() : text.substr(stop + 1);
  return value;
}

struct ParsedHash {
  argon2_type type;
  uint32_t version;
  uint32_t memory;
  uint32_t passes;
  uint32_t lanes;
  std::vector<uint8_t> salt;
  std::vector<uint8_t> output;
};

// Empty pieces are kept, so a doubled "$" still counts towards the number of parts that parse_phc
// checks. The views point into the given text and must not outlive it.
std::vector<std::string_view> split_dollars(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t d = text.find('$', start);
    parts.push_back(text.substr(start, d == std::string_view::npos ? d : d - start));
    if (d == std::string_view::npos) break;
    start = d + 1;
  }
  return parts;
}

// The leading "$" is cut off first, as splitting would otherwise yield an empty first part. Five
// parts mean that a version is present, four that it is left out, and next steps over it.
std::optional<ParsedHash> parse_phc(std::string_view stored) {
  if (stored.empty() || stored[0] != '$') return std::nullopt;
  auto parts = split_dollars(stored.substr(1));
  // algorithm, [version], parameters, salt, output
  if (parts.size() != 4 && parts.size() != 5) return std::nullopt;
  ParsedHash parsed;
  if (parts[0] == "argon2id")
    parsed.type = Argon2_id;
  else if (parts[0] == "argon2i")
    parsed.type = Argon2_i;
  else if (parts[0] == "argon2d")
    parsed.type = Argon2_d;
  else
    return std::nullopt;
  size_t next = 1;
  // A string without a version part is read as Argon2 version 1.0, the format from before that
  // field existed.
  parsed.version = ARGON2_VERSION_10;
  if (parts.size() == 5) {
    std::string_view v = parts[1];
    auto version = take_param(v, "v=", 0);
    if (!version || (*version != ARGON2_VERSION_10 && *version != ARGON2_VERSION_13)) {
      return std::nullopt;
    }
    parsed.version = *version;
    next = 2;
  }
  std::string_view params = parts[next];
  // Each call moves params forward, so the parameters must come in the order m, t, p.
  auto m = take_param(params, "m=", ',');
  auto t = take_param(params, "t=", ',');
  auto p = take_param(params, "p=", 0);
  if (!m || !t || !p) return std::nullopt;
  if (*m > kMaxMemoryKiB || *t == 0 || *t > kMaxPasses || *p == 0 || *p > kMaxLanes) {
    return std::nullopt;
  }
  parsed.memory = *m;
  parsed.passes = *t;
  parsed.lanes = *p;
  auto salt = decode_b64(parts[next + 1]);
  auto output = decode_b64(parts[next + 2]);
  if (!salt || !output) return std::nullopt;
  if (output->size() < 10 || output->size() > 64) return std::nullopt;
  parsed.salt = std::move(*salt);
  parsed.output = std::move(*output);
  return parsed;
}

}  // namespace

std::string hash_password_with_salt(std::string_view password, const std::vector<uint8_t>& salt) {
  // The length includes the terminating NUL that the C library writes, which is cut off again at
  // the end.
  size_t length = argon2_encodedlen(kPasses, kMemoryKiB, kLanes, static_cast<uint32_t>(salt.size()),
                                    kHashBytes, Argon2_id);
  std::string encoded(length, '\0');
  int rc =
      argon2id_hash_encoded(kPasses, kMemoryKiB, kLanes, password.data(), password.size(),
                            salt.data(), salt.size(), kHashBytes, encoded.data(), encoded.size());
  if (rc != ARGON2_OK) {
    throw CoreError::validation(std::string("could not hash password: ") +
                                argon2_error_message(rc));
  }
  encoded.resize(encoded.find('\0'));
  return encoded;
}

// A failure of the random source is rethrown with the same prefix as a hashing failure, so callers
// see one kind of error.
std::string hash_password(std::string_view password) {
  std::vector<uint8_t> salt;
  try {
    salt = random_bytes(kSaltBytes);
  } catch (const CoreError& e) {
    throw CoreError::validation("could not hash password: " + e.text());
  }
  return hash_password_with_salt(password, salt);
}

bool verify_password(std::string_view stored, std::string_view password) {
  auto parsed = parse_phc(stored);
  if (!parsed) return false;
  // Sized from the stored output, so both buffers have equal length for the comparison.
  std::vector<uint8_t> computed(parsed->output.size());
  int rc =
      argon2_hash(parsed->passes, parsed->memory, parsed->lanes, password.data(), password.size(),
                  parsed->salt.data(), parsed->salt.size(), computed.data(), computed.size(),
                  nullptr, 0, parsed->type, static_cast<argon2_version>(parsed->version));
  // Argon2 itself rejects what parse_phc lets through, such as a salt under 8 bytes or less than 8
  // KiB per lane; these count as no match.
  if (rc != ARGON2_OK) return false;
  // Compares the whole length whatever differs first.
  return CRYPTO_memcmp(computed.data(), parsed->output.data(), computed.size()) == 0;
}

// Counts characters, not bytes: seven two-byte letters make 14 bytes and are still refused.
void check_password_rule(std::string_view password) {
  if (text::count_code_points(password) < 8) {
    throw CoreError::validation("password must be at least 8 characters");
  }
}

}  // namespace loomaris::people
