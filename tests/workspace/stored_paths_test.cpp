// The one reading of a stored path that names a file directly inside a
// folder of the workspace (board, generations, exports): rows keep the
// absolute paths of the folder they were written in, so a path of an older
// folder of the workspace names its file here, and nothing outside this
// workspace is ever named.
#include <gtest/gtest.h>

#include "base/workspace_folder.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::TempDir;
using namespace std::string_view_literals;

TEST(StoredPaths, AFileDirectlyInsideAFolderOfThisWorkspace) {
  TempDir dir;
  const fs::path ws = dir.path() / "ws";
  fs::create_directories(ws / "board");
  const fs::path board = ws / "board";
  const std::string w = ws.string();
  const struct {
    std::string stored;
    std::optional<fs::path> file;
  } cases[] = {
      {w + "/board/a.png", board / "a.png"},
      {w + "/board/./sub/../a.png", board / "a.png"},
      {"board/a.png", board / "a.png"},  // relative to the workspace
      // Written under the folder the workspace had before a restore or a move.
      {"/media/usb/loomaris-2026/board/a.png", board / "a.png"},
      {"/home/nadia/.local/share/old/board/mood-1.webp", board / "mood-1.webp"},
      // Anything else.
      {"/media/usb/loomaris-2026/generations/a.png", std::nullopt},
      {"/media/usb/loomaris-2026/a.png", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {w + "/board/sub/a.png", std::nullopt},
      {w + "/board/../loomaris.db", std::nullopt},
      {w + "/loomaris.db", std::nullopt},
      {w + "/board", std::nullopt},
      {w + "/board/", std::nullopt},
      {w + "/board/..", std::nullopt},
      {"/media/usb/old/board/..", std::nullopt},
      {"../board/a.png", std::nullopt},
      {"board", std::nullopt},
      {"", std::nullopt},
      {w + std::string("/board/a.png\0/../../loomaris.db"sv), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(workspace_folder_file_of(ws, "board", c.stored), c.file) << c.stored;
  }
  EXPECT_EQ(workspace_folder_file_of(ws, "generations", "/old/place/generations/x.png"),
            ws / "generations" / "x.png");

  // A folder that is a link would lead out of the workspace.
  TempDir elsewhere;
  fs::remove(board);
  fs::create_directory_symlink(elsewhere.path(), board);
  for (const std::string& stored : {w + "/board/a.png", std::string("/old/place/board/a.png")}) {
    EXPECT_EQ(workspace_folder_file_of(ws, "board", stored), std::nullopt) << stored;
  }
}

}  // namespace
}  // namespace loomaris
