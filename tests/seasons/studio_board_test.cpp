// The studio board: saving, type sniffing, size limits, listing with data URLs,
// deleting, and stored paths that point outside the board folder.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "json/canonical_writer.hpp"
#include "seasons/studio_board.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"
#include "text/base64.hpp"

namespace loomaris {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::TestWorkspace;

// Gives exactly size bytes: the 8-byte PNG signature and then the fill, so png(20) has 12 fill
// bytes. A size below 8 would cut the signature. It is no image that could be drawn, but the board
// looks at the leading bytes alone.
std::string png(size_t size, char fill = 'x') {
  std::string bytes = "\x89PNG\r\n\x1a\n";
  bytes.resize(size, fill);
  return bytes.substr(0, size);
}

// A file that cannot be opened reads as an empty string, so a missing file fails the comparison
// with the expected bytes.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the bytes are written out
// before the caller goes on.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Sets data_base64 last, so it replaces one already in extra. With no extra members the request
// leaves kind and name to their defaults.
ApiReply save(TestWorkspace& ws, const std::string& bytes, Json extra = Json::object()) {
  extra["data_base64"] = text::base64_encode(bytes);
  return ws.call("POST", "/api/v1/studio/board", extra);
}

TEST(StudioBoard, SaveWritesTheFileUnderThePattern) {
  TestWorkspace ws;
  auto saved = save(ws, png(5000));
  ASSERT_EQ(saved.status, 201) << json::to_compact(saved.body);
  EXPECT_EQ(saved.body["kind"], "reference");
  EXPECT_EQ(saved.body["name"], "file");
  EXPECT_EQ(saved.body["mime"], "image/png");
  EXPECT_EQ(saved.body["bytes"], 5000);
  fs::path path = saved.body["path"].get<std::string>();
  // The stored path is absolute and normalised, and paths compare by their text, so the expected
  // folder is put in the same form.
  EXPECT_EQ(path.parent_path(), fs::absolute(ws.dir() / "board").lexically_normal());
  // The file name is made of the kind, 14 digits, the size in bytes and an extension that follows
  // the sniffed type.
  EXPECT_TRUE(
      std::regex_match(path.filename().string(), std::regex(R"(reference-\d{14}-5000\.png)")))
      << path;
  EXPECT_EQ(read_file(path), png(5000));

  // The text is 13 bytes long, which is the 13 in the pattern. The given name "Ideas" appears in
  // the reply but not in the file name.
  auto mood = save(ws, "%PDF-1.7 tiny", Json{{"kind", "moodboard"}, {"name", "Ideas"}});
  EXPECT_EQ(mood.body["name"], "Ideas");
  EXPECT_TRUE(std::regex_match(fs::path(mood.body["path"].get<std::string>()).filename().string(),
                               std::regex(R"(moodboard-\d{14}-13\.pdf)")));
}

TEST(StudioBoard, SameKindAndSizeInOneSecondGetTheirOwnFiles) {
  TestWorkspace ws;
  // Kind, size and type are equal, so saves within one second would get the same name from the
  // pattern. The different fill bytes show whether a later save overwrote an earlier file.
  auto first = save(ws, png(64, 'a'));
  auto second = save(ws, png(64, 'b'));
  auto third = save(ws, png(64, 'c'));
  ASSERT_EQ(third.status, 201);
  std::set<std::string> paths{first.body["path"], second.body["path"], third.body["path"]};
  EXPECT_EQ(paths.size(), 3u);
  EXPECT_EQ(read_file(first.body["path"].get<std::string>()), png(64, 'a'));
  EXPECT_EQ(read_file(second.body["path"].get<std::string>()), png(64, 'b'));
  EXPECT_EQ(read_file(third.body["path"].get<std::string>()), png(64, 'c'));
}

TEST(StudioBoard, TypeIsSniffedFromTheLeadingBytes) {
  TestWorkspace ws;
  const char* refused = "only PNG, JPEG, WebP images or PDF files can be saved to the board";
  struct Case {
    // Bytes with a NUL inside are built with an explicit length, as a plain literal would end at
    // the first NUL. The WebP case needs 13 bytes: the same 12-byte header with nothing after it
    // is refused. Three bytes suffice for JPEG and four for PDF.
    std::string bytes;
    const char* mime;  // null when refused
    const char* ext;
  } cases[] = {
      {png(20), "image/png", "png"},
      {std::string("\xFF\xD8\xFF", 3), "image/jpeg", "jpg"},
      {std::string("RIFF\0\0\0\0WEBPV", 13), "image/webp", "webp"},
      {std::string("RIFF\0\0\0\0WEBP", 12), nullptr, nullptr},
      {"%PDF", "application/pdf", "pdf"},
      {std::string("\xFF\xD8", 2), nullptr, nullptr},
      {"\x89PN", nullptr, nullptr},
      {"GIF89a......", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - &cases[0]));
    auto r = save(ws, c.bytes);
    if (c.mime) {
      ASSERT_EQ(r.status, 201) << c.mime;
      EXPECT_EQ(r.body["mime"], c.mime);
      EXPECT_EQ(fs::path(r.body["path"].get<std::string>()).extension(), std::string(".") + c.ext);
    } else {
      EXPECT_EQ(r.status, 400) << c.bytes.size();
      EXPECT_EQ(testing::error_message(r), refused);
    }
  }
}

// The second body has a bad kind and no data, and the complaint is about the kind, so that check
// comes first. A kind that is no string passes it and reaches the data check. Empty base64 is
// valid but decodes to 0 bytes, so the size check refuses it.
TEST(StudioBoard, BodyChecksRunInOrder) {
  TestWorkspace ws;
  struct Case {
    Json body;
    const char* message;
  } cases[] = {
      {Json::array(), "request body must be a JSON object"},
      {Json{{"kind", "Moodboard"}}, "kind must be reference or moodboard"},
      {Json{{"kind", 3}}, "data_base64 is required"},
      {Json{{"data_base64", 12}}, "data_base64 is required"},
      {Json{{"data_base64", "iVBORw0"}}, "data_base64 is not valid base64"},
      {Json{{"data_base64", "iVBO Rw=="}}, "data_base64 is not valid base64"},
      {Json{{"data_base64", "iVB="}}, "data_base64 is not valid base64"},
      {Json{{"data_base64", ""}}, "file must be between 1 byte and 20 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - &cases[0]));
    auto r = ws.call("POST", "/api/v1/studio/board", c.body);
    EXPECT_EQ(r.status, 400) << json::to_compact(c.body);
    EXPECT_EQ(testing::error_message(r), c.message);
  }
  // The folder is made when a file is saved, so refused requests alone leave none behind.
  EXPECT_FALSE(fs::exists(ws.dir() / "board"));
}

TEST(StudioBoard, TwentyMebibytesIsTheLimit) {
  TestWorkspace ws;
  // 20971520 is 20 × 1024 × 1024. Exactly that many bytes are still accepted, and one more is
  // refused.
  auto at_limit = save(ws, png(20971520));
  ASSERT_EQ(at_limit.status, 201);
  EXPECT_EQ(fs::file_size(at_limit.body["path"].get<std::string>()), 20971520u);
  auto over = save(ws, png(20971521));
  EXPECT_EQ(over.status, 400);
  EXPECT_EQ(testing::error_message(over), "file must be between 1 byte and 20 MB");
}

TEST(StudioBoard, ListIsNewestFirstWithSmallImagesInline) {
  TestWorkspace ws;
  // 3145728 is 3 × 1024 × 1024, the largest image sent inline. The next save is one byte larger
  // and must be listed without a data URL.
  std::string small = png(3145728, 's');
  ASSERT_EQ(save(ws, small).status, 201);
  ASSERT_EQ(save(ws, png(3145729)).status, 201);
  ASSERT_EQ(save(ws, "%PDF-1.4", Json{{"kind", "moodboard"}}).status, 201);
  ASSERT_EQ(save(ws, std::string("\xFF\xD8\xFF", 3), Json{{"kind", "moodboard"}}).status, 201);

  auto list = ws.call("GET", "/api/v1/studio/board");
  ASSERT_EQ(list.status, 200);
  const Json& files = list.body["files"];
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0]["id"], 4);
  // The three bytes FF D8 FF encode to the four characters "/9j/" with no padding.
  EXPECT_EQ(files[0]["data_url"], "data:image/jpeg;base64,/9j/");
  EXPECT_TRUE(files[1]["data_url"].is_null());  // a PDF
  EXPECT_TRUE(files[2]["data_url"].is_null());  // above 3 MiB
  EXPECT_EQ(files[3]["data_url"], "data:image/png;base64," + text::base64_encode(small));
  EXPECT_EQ(files[3].size(), 8u);

  EXPECT_EQ(ws.call("GET", "/api/v1/studio/board?kind=moodboard").body["files"].size(), 2u);
  // The filter compares case and gives an empty list for a kind it does not know, whereas a save
  // with that kind is refused.
  EXPECT_EQ(ws.call("GET", "/api/v1/studio/board?kind=Moodboard").body["files"].size(), 0u);

  // A file removed by hand only loses its data URL.
  fs::remove(files[0]["path"].get<std::string>());
  EXPECT_TRUE(ws.call("GET", "/api/v1/studio/board").body["files"][0]["data_url"].is_null());
}

TEST(StudioBoard, DeleteRemovesFileAndRowAndIdsAreNotReused) {
  TestWorkspace ws;
  auto a = save(ws, png(10));
  auto b = save(ws, png(11));
  fs::path a_path = a.body["path"].get<std::string>();
  // Deletes the second file, which has the highest id so far.
  auto del = ws.call("DELETE", "/api/v1/studio/board/2", Json{{"ignored", true}});
  ASSERT_EQ(del.status, 200);
  EXPECT_EQ(json::to_compact(del.body), R"({"deleted":2})");
  EXPECT_FALSE(fs::exists(b.body["path"].get<std::string>()));
  // Id 2 was the highest and is free again, but the next save must get 3, so an old id can never
  // come to mean a newer file.
  EXPECT_EQ(save(ws, png(12)).body["id"], 3);

  // With the file already gone, the delete still succeeds and removes the row; the second try then
  // finds no row and answers 404.
  fs::remove(a_path);
  EXPECT_EQ(ws.call("DELETE", "/api/v1/studio/board/1").status, 200);
  auto missing = ws.call("DELETE", "/api/v1/studio/board/1");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(testing::error_message(missing), "board file not found: id 1");
  EXPECT_EQ(testing::error_message(ws.call("DELETE", "/api/v1/studio/board/one")),
            "invalid id: one");
}

TEST(StudioBoard, StoredPathsOutsideTheBoardFolderAreNeverTouched) {
  TestWorkspace ws;
  TempDir elsewhere;
  fs::path secret = elsewhere.path() / "secret.png";
  write_file(secret, png(40, 'S'));
  ASSERT_EQ(save(ws, png(10)).status, 201);  // creates the table and the folder
  fs::path board = fs::absolute(ws.dir() / "board").lexically_normal();
  // This file lies in the workspace folder but next to the board folder, so being inside the
  // workspace is not enough.
  fs::path beside = ws.dir() / "loomaris-notes.png";
  write_file(beside, png(40, 'N'));

  // In turn: a file in another folder, a climb out through "..", a relative path, the board folder
  // itself, and a text with a NUL in it. The last ends in board/x.png when read whole, but names
  // the other file when read up to the NUL.
  std::string hostile[] = {
      secret.string(),
      (board / ".." / "loomaris-notes.png").string(),
      "board/x.png",
      board.string(),
      std::string(secret.string()) + std::string("\0/../../", 8) + (board / "x.png").string(),
  };
  // The rows are inserted directly because a save chooses the path itself.
  for (const auto& path : hostile) {
    ws.core().db.execute(
        "INSERT INTO studio_board (kind, name, path, mime, bytes) VALUES ('reference', 'x', ?1, "
        "'image/png', 40)",
        path);
  }
  auto list = ws.call("GET", "/api/v1/studio/board");
  ASSERT_EQ(list.body["files"].size(), 6u);
  // The list is newest first, so indexes 0 to 4 are the inserted rows and the saved file is the
  // sixth.
  for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(list.body["files"][i]["data_url"].is_null()) << i;

  // Ids 2 to 6 are the inserted rows. Each delete succeeds and drops its row while leaving the
  // file or folder that the path names in place.
  for (int id = 2; id <= 6; ++id) {
    EXPECT_EQ(ws.call("DELETE", "/api/v1/studio/board/" + std::to_string(id)).status, 200);
  }
  EXPECT_EQ(read_file(secret), png(40, 'S'));
  EXPECT_EQ(read_file(beside), png(40, 'N'));
  EXPECT_TRUE(fs::is_directory(board));
  EXPECT_EQ(ws.call("GET", "/api/v1/studio/board").body["files"].size(), 1u);

  // The check itself.
  auto dir = std::optional<fs::path>(ws.dir());
  // The result is the normalised path when its parent is the board folder itself: sub/../a.png
  // gives a.png, while sub/a.png gives nothing. Without a workspace folder there is no result
  // either.
  EXPECT_EQ(seasons::board_file_of(dir, (board / "a.png").string()), board / "a.png");
  EXPECT_EQ(seasons::board_file_of(dir, (board / "sub" / ".." / "a.png").string()),
            board / "a.png");
  EXPECT_EQ(seasons::board_file_of(dir, (board / "sub" / "a.png").string()), std::nullopt);
  EXPECT_EQ(seasons::board_file_of(std::nullopt, (board / "a.png").string()), std::nullopt);
}

TEST(StudioBoard, NoWorkspaceFolderRefusesTheSave) {
  TestWorkspace ws;
  // Takes the folder away from the running core. The body is valid, so the 500 comes from the
  // missing folder and not from the request.
  ws.core().workspace_dir.reset();
  auto r = save(ws, png(10));
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(testing::error_message(r), "the workspace data directory is not available");
}

}  // namespace
}  // namespace loomaris
