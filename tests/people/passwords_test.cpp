// Argon2id PHC strings, checked against the argon2 command-line tool.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "people/passwords.hpp"
#include "support/workspace_fixture.hpp"

using namespace loomaris;
using namespace loomaris::testing;

namespace {

// The encoded hash that the argon2 tool makes of `password` read from stdin.
std::string argon2_tool(const std::string& password, const std::string& salt,
                        const std::string& options) {
  // Starts at -1 so that a status left unset fails the check below.
  int status = -1;
  // printf '%s' sends the password without a line feed, which the tool would otherwise hash as
  // part of it. With -e it prints just the encoded hash.
  std::string out = run_command("printf '%s' " + shell_quote(password) + " | argon2 " +
                                    shell_quote(salt) + " " + options + " -e",
                                &status);
  EXPECT_EQ(status, 0) << options;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::vector<uint8_t> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

}  // namespace

TEST(Passwords, HashIsArgon2idPhcWithFreshSalt) {
  std::string a = people::hash_password("correct horse");
  std::string b = people::hash_password("correct horse");
  // The lengths follow from unpadded base64 at 6 bits a character: a 16-byte salt is 128 bits and
  // needs 22 characters, a 32-byte hash is 256 bits and needs 43.
  std::regex phc(R"(^\$argon2id\$v=19\$m=19456,t=2,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$)");
  EXPECT_TRUE(std::regex_match(a, phc)) << a;
  EXPECT_NE(a, b);
  EXPECT_TRUE(people::verify_password(a, "correct horse"));
  EXPECT_TRUE(people::verify_password(b, "correct horse"));
  // The trailing blank counts: passwords are not trimmed before they are compared.
  EXPECT_FALSE(people::verify_password(a, "correct horse "));
  EXPECT_FALSE(people::verify_password(a, ""));
}

TEST(Passwords, SameBytesAsTheArgon2Tool) {
  for (const std::string password : {"correct horse", "pässwörd ৳ 8"}) {
    std::string ours = people::hash_password_with_salt(password, bytes_of("somesaltsomesalt"));
    // The options repeat the settings in the pattern above: two passes, 19456 KiB, one lane and 32
    // bytes of output.
    EXPECT_EQ(ours, argon2_tool(password, "somesaltsomesalt", "-id -t 2 -k 19456 -p 1 -l 32"));
  }
}

TEST(Passwords, StoredHashesWithOtherSettingsStillVerify) {
  const std::string pw = "tailor-made";
  // Verifying has to use the variant, version, costs and output length written in the stored text,
  // not the current settings; otherwise changing the settings would lock out users with older
  // hashes. The last two entries are the shortest and longest outputs accepted.
  for (const char* options : {"-id -t 3 -k 4096 -p 1 -l 32", "-i -t 2 -k 8192 -p 2 -l 32",
                              "-d -t 1 -k 1024 -p 1 -l 16", "-id -t 2 -k 1024 -p 1 -l 32 -v 10",
                              "-id -t 1 -k 1024 -p 1 -l 10", "-id -t 1 -k 1024 -p 1 -l 64"}) {
    std::string stored = argon2_tool(pw, "another-salt-16b", options);
    EXPECT_TRUE(people::verify_password(stored, pw)) << stored;
    EXPECT_FALSE(people::verify_password(stored, "tailor-madE")) << stored;
  }
  // Outputs outside 10..64 bytes never match, even with the right password.
  for (const char* options : {"-id -t 1 -k 1024 -p 1 -l 9", "-id -t 1 -k 1024 -p 1 -l 65"}) {
    std::string stored = argon2_tool(pw, "another-salt-16b", options);
    EXPECT_FALSE(people::verify_password(stored, pw)) << stored;
  }
}

TEST(Passwords, DamagedStoredTextsNeverMatch) {
  const std::string pw = "correct horse";
  std::string good = people::hash_password_with_salt(pw, bytes_of("somesaltsomesalt"));
  std::string flipped = good;
  // Changes the last character but one, because the final one carries only 4 bits of the hash and
  // 2 spare ones. This change surely alters the decoded bytes.
  flipped[flipped.size() - 2] = flipped[flipped.size() - 2] == 'A' ? 'B' : 'A';
  std::string other_alg = good;
  other_alg.replace(1, 8, "argon2x");
  // Most entries spoil one part of a good text. The last keeps the right hash but leaves out the p
  // setting.
  for (const std::string& stored :
       {std::string(), std::string("not-a-phc-string"), std::string("$argon2id$"), flipped,
        other_alg, good.substr(0, good.size() - 1) + "!", good + "$extra",
        std::string("$argon2id$v=19$m=19456,t=2$c29tZXNhbHRzb21lc2FsdA$") +
            good.substr(good.rfind('$') + 1)}) {
    EXPECT_FALSE(people::verify_password(stored, pw)) << stored;
  }
  // The undamaged text still matches, so the refusals above come from the damage.
  EXPECT_TRUE(people::verify_password(good, pw));
}

TEST(Passwords, RuleCountsCharactersNotBytes) {
  // Seven characters are refused and the eight on the next line pass.
  EXPECT_THROW(people::check_password_rule("1234567"), CoreError);
  EXPECT_NO_THROW(people::check_password_rule("123456éé"));  // eight characters, ten bytes
  EXPECT_THROW(people::check_password_rule("12345é"), CoreError);
}
