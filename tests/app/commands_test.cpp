// The commands of the bridge, without a window: checks, messages and results.
#include <gtest/gtest.h>

#include <fstream>

#include "api/core_call.hpp"
#include "api/open_workspace.hpp"
#include "commands/asset_scope.hpp"
#include "commands/commands.hpp"
#include "json/strict_reader.hpp"
#include "support/workspace_fixture.hpp"

namespace fs = std::filesystem;
using namespace loomaris;

namespace {

// Stands in for the desktop's opener. Files and links land in one `opened` list, and the call is
// recorded before it answers, so a launch that fails is still counted. An empty answer means
// success; a text is the reason it failed, which the commands put after their own message.
class FakeLauncher : public app::Launcher {
 public:
  std::optional<std::string> open_file(const std::string& path) override {
    opened.push_back(path);
    return fail;
  }
  std::optional<std::string> open_url(const std::string& url) override {
    opened.push_back(url);
    return fail;
  }
  std::vector<std::string> opened;
  // Unset, both calls succeed. A test sets it to make every later launch fail with that text, so
  // set it after the cases that must open.
  std::optional<std::string> fail;
};

// Creates the parent folders and replaces what the file held. The stream is a temporary that
// closes at the end of its statement, so the bytes can be read by the next line.
void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// The workspace is a subfolder of the temporary folder, so a test can put files beside it that are
// outside the workspace. `ctx.core` stays unset; a test that needs the API opens one itself.
struct Fixture {
  Fixture() {
    workspace = dir.path() / "ws";
    fs::create_directories(workspace);
    // Captures this object and reads `workspace` when called, so a Fixture must stay where it was
    // built: a copy's context would still point at the first one.
    ctx.resolve_workspace = [this] { return workspace; };
    // The context shares this launcher with the test, so setting `fail` or clearing `opened` acts
    // on the very object the commands use.
    ctx.launcher = launcher;
  }
  app::CommandResult run(const std::string& name, Json args) {
    return app::dispatch_command(ctx, name, args);
  }
  loomaris::testing::TempDir dir;
  fs::path workspace;
  std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
  app::CommandContext ctx;
};

// Expected where the source exists but really lies outside the workspace; a missing source inside
// it gets a different text.
const char* kOutside = "only files created by Orvanta in its workspace can be saved this way";

}  // namespace

TEST(CopyExportFile, ChecksAndMessages) {
  Fixture f;
  write(f.workspace / "exports/a.pdf", "pdf");
  write(f.dir.path() / "outside.pdf", "x");
  // Leads from inside the workspace back to its parent. "link/outside.pdf" therefore starts with
  // the workspace's path as text yet names the file outside, and only a check that follows links
  // can refuse it.
  fs::create_directory_symlink(f.dir.path(), f.workspace / "link");
  // The three outside cases all name the same existing file: plainly, through "..", and through
  // the link. Their refusal thus cannot come from a missing file.
  struct Case {
    std::string source;
    std::string error;
  } cases[] = {
      {(f.workspace / "missing.pdf").string(),
       "the created file could not be found in the workspace"},
      {(f.dir.path() / "outside.pdf").string(), kOutside},
      {(f.workspace / "../outside.pdf").string(), kOutside},
      {(f.workspace / "link/outside.pdf").string(), kOutside},
  };
  for (const auto& c : cases) {
    auto r = f.run("copy_export_file",
                   {{"sourcePath", c.source}, {"destPath", (f.dir.path() / "d").string()}});
    EXPECT_FALSE(r.ok) << c.source;
    EXPECT_EQ(r.error, c.error) << c.source;
  }
  // Neither "new" nor "folder" exists yet, so the command has to create them before it copies.
  std::string dest = (f.dir.path() / "new/folder/copy.pdf").string();
  auto ok = f.run("copy_export_file",
                  {{"sourcePath", (f.workspace / "exports/a.pdf").string()}, {"destPath", dest}});
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.value, dest);
  // The second copy goes to a destination that now exists and must replace it: the file read back
  // holds "newer", not the first "pdf".
  write(f.workspace / "exports/a.pdf", "newer");
  ASSERT_TRUE(f.run("copy_export_file",
                    {{"sourcePath", (f.workspace / "exports/a.pdf").string()}, {"destPath", dest}})
                  .ok);
  std::ifstream in(dest);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "newer");

  // An exception from the resolver has to come back as a failed result, its text after a fixed
  // prefix, and not escape from the dispatch.
  f.ctx.resolve_workspace = []() -> fs::path { throw std::runtime_error("no home"); };
  EXPECT_EQ(f.run("copy_export_file", {{"sourcePath", "/x"}, {"destPath", "/y"}}).error,
            "workspace folder unavailable: no home");
  EXPECT_EQ(f.run("copy_export_file", {{"sourcePath", 5}, {"destPath", "/y"}}).ok, false);
}

TEST(OpenExportFile, ChecksAndMessages) {
  Fixture f;
  // Expected whenever the extension is not a document's, even if nothing is there: "setup.exe" is
  // never created and still gets this text, so the extension is judged before existence.
  // "gone.pdf" passes that check and gets the missing-file text.
  const char* kNotDoc = "only documents (PDF, ZIP, image, text) can be opened from Orvanta";
  write(f.dir.path() / "Report Final.PDF", "x");
  write(f.dir.path() / "photo.JPEG", "x");
  // This file exists, so its refusal comes from the double quote in its name and not from a
  // missing file.
  write(f.dir.path() / "q\"uote.pdf", "x");
  // Extensions match in either case, and the last one alone counts: "a.tar.gz" is judged by "gz".
  // A name that is just ".pdf" has no extension, and neither has "..".
  struct Case {
    std::string path;
    std::string error;  // empty: opened
  } cases[] = {
      {(f.dir.path() / "Report Final.PDF").string(), ""},
      {(f.dir.path() / "photo.JPEG").string(), ""},
      {(f.dir.path() / "noext").string(), kNotDoc},
      {(f.dir.path() / ".pdf").string(), kNotDoc},
      {(f.dir.path() / "a.tar.gz").string(), kNotDoc},
      {(f.dir.path() / "setup.exe").string(), kNotDoc},
      {(f.dir.path() / "..").string(), kNotDoc},
      {(f.dir.path() / "q\"uote.pdf").string(), "that file path cannot be opened safely"},
      {(f.dir.path() / "gone.pdf").string(), "that file no longer exists at the saved location"},
  };
  for (const auto& c : cases) {
    // The index is the distance from the first element, which works because the loop binds `c` by
    // reference; a copy would have an unrelated address.
    SCOPED_TRACE(::testing::Message() << "case " << (&c - &cases[0]));
    f.launcher->opened.clear();
    auto r = f.run("open_export_file", {{"path", c.path}});
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok) << c.path << ": " << r.error;
      EXPECT_TRUE(r.value.is_null());
      // The launcher gets the path exactly as the page sent it, with its spaces and capitals.
      EXPECT_EQ(f.launcher->opened, std::vector<std::string>{c.path});
    } else {
      EXPECT_EQ(r.error, c.error) << c.path;
      EXPECT_TRUE(f.launcher->opened.empty()) << c.path;
    }
  }
  // The photo passes every check, so the launcher's own failure is what gets reported.
  f.launcher->fail = "no viewer";
  EXPECT_EQ(f.run("open_export_file", {{"path", (f.dir.path() / "photo.JPEG").string()}}).error,
            "could not open the file in its viewer: no viewer");
}

// A path holding a NUL is refused by every command that takes one: the file
// system (and g_filename_to_uri) would stop at it, so "/etc/passwd\0.pdf"
// would open /etc/passwd after every check had read a PDF. The paths come as
// the page sends them, "\u0000" in the JSON of the message.
TEST(Commands, APathHoldingANulIsRefusedByEveryCommandThatTakesOne) {
  Fixture f;
  write(f.workspace / "exports/a.pdf", "pdf");
  write(f.dir.path() / "notes.pdf", "x");
  const std::string exported = (f.workspace / "exports/a.pdf").string();
  const std::string saved = (f.dir.path() / "copy.pdf").string();
  const std::string notes = (f.dir.path() / "notes.pdf").string();
  // A JSON text naming `path` with "\u0000" and `tail` after it.
  auto cut = [](const std::string& path, const std::string& tail) {
    // The parser turns the escape into one real NUL: "/a" and "/b" become a string of five
    // characters. `path` and `tail` go in unescaped, so neither may hold a quote or a backslash.
    return json::parse_strict("\"" + path + "\\u0000" + tail + "\"");
  };
  const std::string unsafe = "that file path cannot be opened safely";
  // The same reason as `refused`, behind the copy command's own prefix. The opening command has a
  // fixed text, and the path commands give the bare reason.
  const std::string copy_refused =
      "could not save the file there: a file path cannot hold a NUL "
      "character";
  const std::string refused = "a file path cannot hold a NUL character";
  struct Case {
    const char* command;
    Json args;
    std::string error;
  };
  // `notes` is a real document that would open by itself, so only the NUL can cause its refusal.
  // Both paths of a copy are tried, a NUL as the last character (the empty tail), and one in the
  // second entry of a list.
  const Case cases[] = {
      {"open_export_file", {{"path", cut("/etc/passwd", ".pdf")}}, unsafe},
      {"open_export_file", {{"path", cut(notes, ".pdf")}}, unsafe},
      {"open_export_file", {{"path", cut(f.dir.path().string() + "/run.sh", "x.txt")}}, unsafe},
      {"copy_export_file",
       {{"sourcePath", cut(exported, "/../../x")}, {"destPath", saved}},
       copy_refused},
      {"copy_export_file",
       {{"sourcePath", exported}, {"destPath", cut(saved, ".txt")}},
       copy_refused},
      {"plugin:path|normalize", {{"path", cut("/a", "/b")}}, refused},
      {"plugin:path|dirname", {{"path", cut("/a/b", "/c.pdf")}}, refused},
      {"plugin:path|basename", {{"path", cut("/a/b", ".pdf")}, {"ext", ".pdf"}}, refused},
      {"plugin:path|extname", {{"path", cut("/a/b", ".pdf")}}, refused},
      {"plugin:path|is_absolute", {{"path", cut("/a", "")}}, refused},
      {"plugin:path|join", {{"paths", {"/a", cut("b", "/c")}}}, refused},
      {"plugin:path|resolve", {{"paths", {cut("/etc/passwd", ".pdf")}}}, refused},
      {"plugin:path|resolve_directory",
       {{"directory", "download"}, {"path", cut("x", ".pdf")}},
       refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.command << " " << c.args.dump());
    f.launcher->opened.clear();
    auto r = f.run(c.command, c.args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(f.launcher->opened.empty());
  }
  // Nothing was copied to the place before the NUL.
  EXPECT_FALSE(fs::exists(saved));
  // The same paths without the NUL still pass.
  EXPECT_TRUE(f.run("open_export_file", {{"path", notes}}).ok);
  // Must stay after the check that `saved` is absent, since this copy creates it.
  EXPECT_TRUE(f.run("copy_export_file", {{"sourcePath", exported}, {"destPath", saved}}).ok);
  EXPECT_EQ(f.run("plugin:path|join", {{"paths", {"/a", "b/c"}}}).value, "/a/b/c");
}

TEST(OpenExternalUrl, ChecksAndMessages) {
  Fixture f;
  const char* kOnlyHttps = "only https links can be opened from Orvanta";
  // The scheme must be lower-case "https". White space is refused anywhere, also outside ASCII: C2
  // A0 is the UTF-8 no-break space and E3 80 80 the ideographic space. A double quote is refused
  // too.
  struct Case {
    std::string url;
    bool ok;
  } cases[] = {
      {"https://example.com/a?b=c", true}, {"http://example.com", false},
      {"HTTPS://example.com", false},      {"https://exa mple.com", false},
      {"https://a.com/\t", false},         {"https://a.com/\n", false},
      {"https://a.com/\xC2\xA0", false},   {"https://a.com/\xE3\x80\x80", false},
      {"https://a.com/\"", false},         {"ftp://a.com", false},
  };
  for (const auto& c : cases) {
    f.launcher->opened.clear();
    auto r = f.run("open_external_url", {{"url", c.url}});
    EXPECT_EQ(r.ok, c.ok) << c.url;
    if (!c.ok) {
      EXPECT_EQ(r.error, kOnlyHttps) << c.url;
    }
    // A refused link must never reach the launcher, and an accepted one reaches it once.
    EXPECT_EQ(f.launcher->opened.size(), c.ok ? 1u : 0u) << c.url;
  }
  f.launcher->fail = "no browser";
  EXPECT_EQ(f.run("open_external_url", {{"url", "https://a.com"}}).error,
            "could not open the link in your browser: no browser");
}

TEST(ApiCall, RepliesAndFailureTexts) {
  Fixture f;
  // `api_call` is answered by a core on a real workspace, opened here in the fixture's empty
  // folder.
  f.ctx.core = std::make_shared<SharedCore>(api::open_workspace(f.workspace));
  auto r = f.run("api_call", {{"method", "GET"}, {"path", "/api/v1/nothing-here"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error,
            "{\"code\":\"not_found\",\"message\":\"unknown route: GET /api/v1/nothing-here\"}");
  // A null body has to count as no body, with the same reply as the call above.
  auto with_null_body =
      f.run("api_call", {{"method", "GET"}, {"path", "/api/v1/nothing-here"}, {"body", nullptr}});
  EXPECT_EQ(with_null_body.error, r.error);
  EXPECT_EQ(f.run("api_call", {{"path", "/api/v1/x"}}).ok, false);
  // Nothing here has started an engine, so this is the resting status: no error, no restarts, not
  // running.
  auto status = f.run("sidecar_status", Json::object());
  ASSERT_TRUE(status.ok);
  EXPECT_EQ(status.value, (Json{{"last_error", nullptr}, {"restarts", 0}, {"running", false}}));
}

// With a text code and a text message, the whole error object is returned as compact JSON, keys
// sorted and extras kept. If the code is absent or not text (the 7), the message stands alone.
// With no message inside an "error" object, whatever the body's shape, the text is "API error" and
// the status.
TEST(ApiCall, FailureTextOfEachReplyShape) {
  struct Case {
    uint16_t status;
    const char* body;
    const char* text;
  } cases[] = {
      {404, R"({"error":{"message":"m","code":"c","extra":1}})",
       R"({"code":"c","extra":1,"message":"m"})"},
      {409, R"({"error":{"message":"taken","code":7}})", "taken"},
      {400, R"({"error":{"message":"only the message"}})", "only the message"},
      {500, R"({"error":{"code":"c"}})", "API error 500"},
      {503, R"({"error":"down"})", "API error 503"},
      {418, R"({"message":"not inside error"})", "API error 418"},
      {502, R"(["error"])", "API error 502"},
      {401, "null", "API error 401"},
  };
  for (const auto& c : cases) {
    ApiReply reply{c.status, json::parse_strict(c.body)};
    EXPECT_EQ(app::api_failure_text(reply), c.text) << c.body;
  }
}

// The grant is by full name, not by plugin: "plugin:dialog|open" is callable while
// "plugin:dialog|message" is not. The predicate and the dispatch are both checked, so that they
// cannot drift apart.
TEST(Bridge, OnlyTheGrantedCommandsAreCallable) {
  Fixture f;
  for (const char* name :
       {"plugin:dialog|message", "plugin:window|close", "exec", "plugin:dialog|ask"}) {
    EXPECT_FALSE(app::is_bridge_command(name)) << name;
    EXPECT_EQ(f.run(name, Json::object()).error, std::string("command ") + name + " not found");
  }
  for (const char* name :
       {"api_call", "plugin:dialog|open", "plugin:dialog|save", "plugin:path|join",
        "plugin:path|is_absolute", "plugin:path|resolve_directory"}) {
    EXPECT_TRUE(app::is_bridge_command(name)) << name;
  }
  // The parts are joined and then normalized: "/a/b/../c/d.txt" becomes "/a/c/d.txt".
  EXPECT_EQ(f.run("plugin:path|join", {{"paths", {"/a/b", "../c", "d.txt"}}}).value, "/a/c/d.txt");
  EXPECT_EQ(f.run("plugin:path|basename", {{"path", "/a/b.pdf"}, {"ext", ".pdf"}}).value, "b");
  EXPECT_EQ(f.run("plugin:path|extname", {{"path", "/a/b.tar.gz"}}).value, "gz");
  EXPECT_EQ(f.run("plugin:path|dirname", {{"path", "/a/b/c.pdf"}}).value, "/a/b");
  EXPECT_EQ(f.run("plugin:path|is_absolute", {{"path", "a/b"}}).value, false);
  EXPECT_EQ(f.run("plugin:path|resolve_directory", {{"directory", "appData"}}).value,
            f.workspace.string());
}

TEST(AssetScope, OnlyFilesDirectlyInsideGenerations) {
  Fixture f;
  write(f.workspace / "generations/img.png", "png");
  write(f.workspace / "generations/sub/deep.png", "png");
  write(f.workspace / "loomaris.db", "db");
  // Sits directly inside generations under a picture's name but leads to the database, so the
  // scope has to be decided on the link's target.
  fs::create_symlink(f.workspace / "loomaris.db", f.workspace / "generations/link.png");
  EXPECT_TRUE(
      app::generation_file_in_scope(f.workspace, (f.workspace / "generations/img.png").string()));
  // Each path fails for its own reason: too deep, outside, a link leading out, a climb by "..",
  // the folder itself, and a file that does not exist.
  for (const char* rel : {"generations/sub/deep.png", "loomaris.db", "generations/link.png",
                          "generations/../loomaris.db", "generations", "generations/none.png"}) {
    EXPECT_FALSE(app::generation_file_in_scope(f.workspace, (f.workspace / rel).string())) << rel;
  }
  // Recorded under the folder the workspace had before a move or a restore.
  const fs::path old_place = "/media/usb-stick/loomaris-before";
  // Just the "generations/img.png" end of the old path is used. It is looked up in the present
  // workspace, and the answer is the present file's canonical path, not the recorded one.
  EXPECT_EQ(
      app::generation_file_in_scope(f.workspace, (old_place / "generations/img.png").string()),
      fs::canonical(f.workspace / "generations/img.png"));
  // Moving the path over does not loosen the rules: depth, links and existence are checked as
  // before, and an old path through another folder is not mapped at all.
  for (const char* rel : {"generations/sub/deep.png", "generations/link.png", "exports/img.png",
                          "generations/none.png"}) {
    EXPECT_FALSE(app::generation_file_in_scope(f.workspace, (old_place / rel).string())) << rel;
  }
  EXPECT_EQ(app::media_type_for("/assets/index-x.js"), "text/javascript");
  EXPECT_EQ(app::media_type_for("/index.html"), "text/html");
  EXPECT_EQ(app::media_type_for("/a/swatch.JPG"), "image/jpeg");
}

// The bridge refuses a command message longer than a request may be, in the
// words every host uses, before reading it as JSON.
TEST(Commands, AMessageOverTheRequestLimitIsRefusedAsByEveryHost) {
  // The limit itself still passes and one byte more is refused. The bounds follow the constant,
  // but the "32 MB" in the text expected below is spelled out and must be changed along with it.
  const uint64_t limit = api::kMaxRequestBodyBytes;
  EXPECT_EQ(app::oversized_message_refusal(limit), std::nullopt);
  EXPECT_EQ(app::oversized_message_refusal(limit + 1),
            app::api_failure_text(api::body_too_large_reply()));
  EXPECT_EQ(app::oversized_message_refusal(limit + 1),
            "{\"code\":\"validation\",\"message\":\"the request body is too large — a request "
            "may carry at most 32 MB\"}");
}
