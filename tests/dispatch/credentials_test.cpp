// The installation's credentials for the maker's service: read from the
// environment or from an owner-only file in the user's configuration folder,
// carried by every dispatch request (the stand-in refuses a request without
// them), and named by no reply, stored error or support bundle.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "dispatch_fixture.hpp"
#include "service/stored_credentials.hpp"
#include "text/base64.hpp"
#include "workspace/zip_reader.hpp"

namespace loomaris {
namespace {

namespace fs = std::filesystem;
using testing::DispatchWorkspace;
using testing::licence_standin;
using testing::TempDir;

constexpr const char* kToken = "tok en/7";
constexpr const char* kKey = "LK-2026&x";

// Sets or clears one variable for the life of the object.
class ScopedEnv {
 public:
  // The old value is copied because setenv may invalidate the pointer getenv returned. A null
  // value clears the variable, so one exported by the shell that runs the tests cannot decide a
  // case. Only the pointer to the name is kept, so the name must outlive the object.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The temporary stream closes at the end of its statement, so the text is on disk before the mode
// changes. Setting the mode with chmod makes it exact whatever the umask is.
void write_credentials_file(const fs::path& config, mode_t mode, const std::string& text) {
  fs::create_directories(config / "loomaris");
  const fs::path file = config / "loomaris" / "service-credentials.json";
  std::ofstream(file) << text;
  ASSERT_EQ(chmod(file.c_str(), mode), 0);
}

struct Case {
  const char* what;
  mode_t file_mode;  // 0: no file
  bool in_environment;
  // The expected outcome: whether a token is read and the service accepts the requests.
  bool carried;
  const char* problem;  // a part of the reason the file is not used, or ""
};

TEST(ServiceCredentials, EveryDispatchRequestCarriesThemAndNothingShowsThem) {
  const std::string both =
      std::string("{\"licence_key\": \"") + kKey + "\", \"token\": \"" + kToken + "\"}";
  const std::vector<Case> cases = {
      {"an owner-only file", 0600, false, true, ""},
      {"the environment", 0, true, true, ""},
      {"the environment over a file others can read", 0644, true, true, ""},
      {"a file others can read", 0644, false, false, "can be read or changed by other users"},
      {"a file others can write", 0620, false, false, "can be read or changed by other users"},
      {"nothing kept", 0, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir config;
    // Points the lookup at an empty temporary folder, so a credentials file of the user running
    // the tests plays no part.
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().c_str());
    ScopedEnv token(service::kTokenVariable, c.in_environment ? kToken : nullptr);
    ScopedEnv key(service::kLicenceKeyVariable, c.in_environment ? kKey : nullptr);
    if (c.file_mode) write_credentials_file(config.path(), c.file_mode, both);
    service::CredentialsRead read = service::read_service_credentials();
    EXPECT_EQ(read.credentials.token.has_value(), c.carried);
    // An empty part is found at position 0 of any text, so rows with "" accept any reason or none.
    EXPECT_EQ(read.problem.value_or("").find(c.problem) != std::string::npos, true)
        << read.problem.value_or("");
    if (read.problem) {
      EXPECT_EQ(read.problem->find(kToken), std::string::npos);
    }

    DispatchWorkspace ws;
    licence_standin().require_credentials({{"licence_key", kKey}, {"token", kToken}});
    // A braced list is evaluated left to right, so the packet is sent before the sync and the
    // thread ask about it. The checks below use these positions: 0 send, 2 thread, 3 directory.
    std::vector<ApiReply> replies = {ws.send(), ws.sync(),
                                     ws.call("GET", "/api/v1/rfq-packets/1/recipients/1/thread"),
                                     ws.call("POST", "/api/v1/vendors/sync")};
    if (c.carried) {
      EXPECT_EQ(replies[0].body["dispatch"]["confirmed"], 1) << replies[0].body.dump();
      EXPECT_EQ(replies[2].status, 200) << replies[2].body.dump();
      EXPECT_EQ(replies[3].status, 200) << replies[3].body.dump();
      // Create, upload, list, thread and the directory: each one carried them.
      EXPECT_GE(licence_standin().requests().size(), 5u);
      for (const Json& r : licence_standin().requests()) {
        const bool in_body = r.contains("body") && r["body"].value("token", "") == kToken;
        // Position 0 means the token has to open the query, with its space as %20 and its slash as
        // %2F.
        const bool in_query = r["query"].get<std::string>().find("token=tok%20en%2F7") == 0;
        EXPECT_TRUE(in_body || in_query) << r.dump();
      }
    } else {
      EXPECT_EQ(replies[0].body["dispatch"]["confirmed"], 0) << replies[0].body.dump();
      EXPECT_EQ(replies[3].status, 401) << replies[3].body.dump();
    }
    // Made after the other calls, so errors they stored are already there for the bundle to pick
    // up.
    ApiReply bundle = ws.call("POST", "/api/v1/settings/support-bundle", Json{{"actor_id", 1}});
    ASSERT_EQ(bundle.status, 201) << bundle.body.dump();
    replies.push_back(bundle);
    std::string seen;
    for (const ApiReply& r : replies) seen += r.body.dump();
    seen += ws.text("SELECT group_concat(COALESCE(last_error, ''), '|') FROM dispatch_outbox");
    seen += ws.text("SELECT group_concat(COALESCE(error, ''), '|') FROM rfq_recipients");
    seen += ws.text("SELECT group_concat(COALESCE(detail, ''), '|') FROM audit_log");
    std::ifstream archive(bundle.body["bundle"]["path"].get<std::string>(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(archive)), {});
    // Searches the data of each entry, since a compressed entry would hide a secret from a search
    // of the archive's raw bytes.
    for (const workspace::ArchiveEntry& e : workspace::open_zip_archive(bytes)) seen += e.data;
    for (const char* secret : {kToken, kKey, "tok%20en", "LK-2026%26x"}) {
      EXPECT_EQ(seen.find(secret), std::string::npos) << secret;
    }
  }
}

// A service that repeats them in its error: the outbox row, the recipient
// and the replies keep the error without them.
TEST(ServiceCredentials, AServiceThatRepeatsThemInAnErrorHasThemRemoved) {
  ScopedEnv token(service::kTokenVariable, kToken);
  ScopedEnv key(service::kLicenceKeyVariable, kKey);
  DispatchWorkspace ws;
  // One message holds the token plain and percent-encoded, and the key plain, so a removal that
  // handles one form or stops at the first match fails the check below.
  const Json echoed = {{"status", 403},
                       {"json",
                        {{"error", std::string("bad-") + kKey},
                         {"message", std::string("token ") + kToken + " (tok%20en%2F7) and key " +
                                         kKey + " are not valid"}}}};
  licence_standin().script("create", Json::array({echoed}));
  licence_standin().script("directory", Json::array({echoed}));
  std::string seen = ws.send().body.dump();
  seen += ws.call("POST", "/api/v1/vendors/sync").body.dump();
  seen += ws.outbox() + ws.recipient_state();
  EXPECT_NE(ws.outbox().find("token [removed] ([removed]) and key [removed] are not valid"),
            std::string::npos)
      << ws.outbox();
  for (const char* secret : {kToken, kKey, "tok%20en", "LK-2026%26x"}) {
    EXPECT_EQ(seen.find(secret), std::string::npos) << secret << " in " << seen;
  }
}

// A service that repeats them encoded: inside a JSON text it quotes, or in
// base64 (standard or URL-safe), as a Basic header would carry them.
TEST(ServiceCredentials, AServiceThatRepeatsThemEncodedHasThemRemoved) {
  ScopedEnv token(service::kTokenVariable, kToken);
  ScopedEnv key(service::kLicenceKeyVariable, kKey);
  DispatchWorkspace ws;
  // "tok en/7" and "LK-2026&x" in base64, URL-safe base64 and JSON.
  const std::string echoed_message =
      R"(seen {"token":"tok en\/7","key":"LK-2026&x"} and Basic dG9rIGVuLzc= / dG9rIGVuLzc )"
      R"(with TEstMjAyNiZ4)";
  // The raw strings keep the backslash of "\/" literal. The token's 8 bytes encode to 12 base64
  // characters ending in "=", so it appears with and without padding; the key's 9 bytes need none.
  licence_standin().script(
      "create",
      Json::array({{{"status", 403}, {"json", {{"error", "bad"}, {"message", echoed_message}}}}}));
  const std::string seen = ws.send().body.dump() + ws.outbox() + ws.recipient_state();
  // The "=" must go with the padded form: a removal matching only the unpadded text would leave
  // "[removed]=".
  EXPECT_NE(ws.outbox().find(R"(seen {"token":"[removed]","key":"[removed]"} and Basic )"
                             R"([removed] / [removed] with [removed])"),
            std::string::npos)
      << ws.outbox();
  for (const char* secret : {"dG9rIGVuLzc", "TEstMjAyNiZ4", "tok en\\/7", "LK-2026&x"}) {
    EXPECT_EQ(seen.find(secret), std::string::npos) << secret << " in " << seen;
  }
}

// The credential is chosen so that its encodings differ: the quote and backslash need JSON
// escapes, the slash may have one, and its last three bytes "d+?" give "ZCs/" in standard base64
// but "ZCs_" in the URL-safe alphabet. The exact result "x [removed] y" also shows that the
// neighbouring text survives. The licence key is absent, which must not disturb the text.
TEST(ServiceCredentials, EveryFormOfACredentialIsRemoved) {
  const service::ServiceCredentials credentials{std::string("a\"b/c\\d+?"), std::nullopt};
  struct Case {
    const char* form;
    std::string text;
  } cases[] = {
      {"as it is", "x a\"b/c\\d+? y"},
      {"percent-encoded", "x a%22b%2Fc%5Cd%2B%3F y"},
      {"JSON-escaped", "x a\\\"b/c\\\\d+? y"},
      {"JSON-escaped with its slash", "x a\\\"b\\/c\\\\d+? y"},
      {"base64", "x " + text::base64_encode(*credentials.token) + " y"},
      {"URL-safe base64 without padding", "x YSJiL2NcZCs_ y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(service::remove_credentials(c.text, credentials), "x [removed] y") << c.form;
  }
  EXPECT_EQ(service::remove_credentials("nothing here", credentials), "nothing here");
}

TEST(ServiceCredentials, TheModelDownloadCarriesTheTokenElseTheKey) {
  struct Bearer {
    service::ServiceCredentials credentials;
    std::string text;
  };
  // The braces fill the token first, then the licence key. With both present the token wins, and
  // with neither the result is an empty string.
  const std::vector<Bearer> cases = {
      {{"t", "k"}, "t"},
      {{std::nullopt, "k"}, "k"},
      {{}, ""},
  };
  for (const Bearer& b : cases) EXPECT_EQ(service::bearer_credential(b.credentials), b.text);
}

}  // namespace
}  // namespace loomaris
