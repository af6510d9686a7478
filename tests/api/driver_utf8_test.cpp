// Replies leave the request driver as valid UTF-8 JSON lines, whatever bytes
// the request lines carried.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "json/strict_reader.hpp"
#include "support/workspace_fixture.hpp"
#include "text/unicode.hpp"

namespace loomaris {
namespace {

TEST(DriverReplies, IllFormedRequestBytesGiveValidJsonLines) {
  const std::string fffd = "\xef\xbf\xbd";
  struct Step {
    std::string request;
    int status;
    std::string message;  // a part the reply's message must hold, or nothing to check
  } steps[] = {
      // In the JSON text itself, outside any string.
      {"{\"method\":\xff\"GET\",\"path\":\"/api/v1/seasons\"}", 400, fffd},
      // Inside a string value: a sequence cut short.
      {R"({"method":"POST","path":"/api/v1/seasons","body":{"name":"Eid )"
       "\xe2\x82"
       R"( 2027","kind":"Eid"}})",
       400, "Eid " + fffd + fffd},
      // In a path: an overlong "/", and an encoded surrogate in a member name.
      {"{\"method\":\"GET\",\"path\":\"/api/v1/seasons/\xc0\xaf\"}", 400,
       "/api/v1/seasons/" + fffd},
      {"{\"method\":\"GET\",\"path\":\"/api/v1/seasons\",\"body\":{\"\xed\xa0\x80\":1}}", 400,
       fffd},
      // Bytes above U+10FFFF at the very end of the line.
      {"{\"method\":\"GET\",\"path\":\"/api/v1/seasons\"}\xf4\x90\x80\x80", 400, fffd},
      // Well-formed text is answered as it is, and the driver goes on after the bad lines.
      {R"({"method":"GET","path":"/api/v1/৳ — é"})", 404, "unknown route: GET /api/v1/৳ — é"},
      {R"({"method":"GET","path":"/api/v1/seasons"})", 200, ""},
  };
  testing::TempDir workspace, scratch;
  auto input = scratch.path() / "requests.txt";
  {
    std::ofstream file(input, std::ios::binary);
    for (const auto& s : steps) file << s.request << "\n";
  }
  int status = -1;
  std::string out = testing::run_command(std::string(LOOMARIS_BIN_DIR) + "/loomaris-api " +
                                             testing::shell_quote(workspace.path().string()) +
                                             " < " + testing::shell_quote(input.string()),
                                         &status);
  EXPECT_EQ(status, 0);
  std::istringstream lines(out);
  std::string line;
  size_t i = 0;
  while (std::getline(lines, line)) {
    ASSERT_LT(i, std::size(steps));
    const Step& step = steps[i++];
    EXPECT_TRUE(text::is_valid_utf8(line)) << step.request;
    std::string error;
    auto reply = json::try_parse_strict(line, &error);
    ASSERT_TRUE(reply) << error << "\n" << line;
    EXPECT_EQ((*reply)["status"], step.status) << line;
    if (!step.message.empty()) {
      const Json& body = (*reply)["body"];
      ASSERT_TRUE(body.contains("error")) << line;
      EXPECT_NE(body["error"]["message"].get<std::string>().find(step.message), std::string::npos)
          << line;
    }
  }
  EXPECT_EQ(i, std::size(steps));
}

}  // namespace
}  // namespace loomaris
