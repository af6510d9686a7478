// A link planted in place of a folder the system writes into (exports,
// backups, support, generations, board, the restore staging) is refused with
// a sentence that names it: nothing is written where it points.
#include <gtest/gtest.h>

#include <functional>
#include "ai/job_outputs.hpp"

#include "base/core_error.hpp"
#include "base/workspace_folder.hpp"
#include "text/base64.hpp"
#include "workspace/backup.hpp"
#include "workspace/restore_staging.hpp"
#include "workspace/support_bundle.hpp"
#include "workspace_test_util.hpp"

namespace loomaris::workspace {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::TempDir;
using loomaris::testing::TestWorkspace;
using test::slurp;
using test::spit;

// Each test puts a link or a plain file where the workspace expects a folder, runs the operation
// that writes there, and checks the error's words; where a link can be planted, its target must
// also stay empty. The first test mostly calls the writing functions directly, the second goes
// through the POST routes and checks status and code too, and the third calls workspace_subfolder
// alone. Every case builds its own TestWorkspace, so nothing planted for one case reaches the
// next.
TEST(PlantedLinks, NoWriteGoesThroughALinkedFolder) {
  struct Case {
    const char* folder;
    std::function<std::string(TestWorkspace&)> write;  // the error's text, empty when none
  };
  // Turns a CoreError into its display text and a write that went through into an empty string,
  // which then fails the searches for the expected words below. An exception of another type is
  // not caught here and fails the test.
  auto error_of = [](const std::function<void()>& write) {
    try {
      write();
      return std::string();
    } catch (const CoreError& e) {
      return e.display();
    }
  };
  // The PNG signature followed by 64 zero bytes. The zeros need the count constructor, since a
  // string built from a plain literal would stop at the first one.
  const std::string png = std::string("\x89PNG\r\n\x1a\n") + std::string(64, '\0');
  const std::vector<Case> cases = {
      {"backups",
       [&](TestWorkspace& ws) {
         return error_of([&] { create_backup(ws.core().db, ws.dir(), "1.0", test::kTestProgram); });
       }},
      {"support",
       [&](TestWorkspace& ws) {
         return error_of(
             [&] { create_support_bundle(ws.core().db, ws.dir(), "1.0", Json::object()); });
       }},
      {"generations",
       [&](TestWorkspace& ws) {
         return error_of([&] {
           Json payload = Json::object();
           ai::settle_output_path(payload, ws.dir(), true);
         });
       }},
      {"board",
       [&](TestWorkspace& ws) {
         ApiReply r = ws.call("POST", "/api/v1/studio/board",
                              Json{{"data_base64", text::base64_encode(png)}});
         // A route reports its error in the reply instead of throwing, so 201 is mapped to the
         // same empty string that error_of gives for a write that succeeded.
         return r.status == 201 ? std::string() : r.body["error"]["message"].get<std::string>();
       }},
      {"exports",
       [&](TestWorkspace& ws) {
         return error_of([&] { workspace_subfolder(ws.dir(), "exports"); });
       }},
      {"backups",  // where a restore is unpacked before it waits
       [&](TestWorkspace& ws) {
         return error_of([&] {
           // The archive is read from the workspace's top folder, because by now "backups" is the
           // planted link.
           stage_restore(ws.dir(), "b.zip", slurp(ws.dir() / "b.zip"), test::kTestProgram,
                         api::schema_areas());
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    TestWorkspace ws;
    {
      // Made while "backups" is still a real folder, then moved out of it, so that the restore
      // case has a sound archive to unpack.
      const fs::path backup =
          create_backup(ws.core().db, ws.dir(), "1.0", test::kTestProgram)["path"]
              .get<std::string>();
      fs::rename(backup, ws.dir() / "b.zip");
      // create_symlink fails on a name that is already taken, so the folder must go before the
      // link can stand in its place.
      fs::remove_all(ws.dir() / "backups");
    }
    TempDir outside;
    fs::create_symlink(outside.path(), ws.dir() / c.folder);
    const std::string error = c.write(ws);
    // Named by its path, or in the words of the request that writes there.
    EXPECT_TRUE(error.find("cannot write into " + (ws.dir() / c.folder).string() + ": ") !=
                    std::string::npos ||
                error.find(std::string(c.folder) + " folder could not be created: ") !=
                    std::string::npos)
        << error;
    EXPECT_NE(error.find("it is a link to another place, not a folder of the workspace"),
              std::string::npos)
        << error;
    EXPECT_TRUE(fs::is_empty(outside.path()));
  }
}

// Through the routes, a planted link or a file in a folder's place is a
// refused request (400, its sentence naming the folder and what to do), not
// an internal fault.
TEST(PlantedLinks, ARouteAnswersALinkedFolderWithItsSentence) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n") + std::string(64, '\0');
  struct Case {
    const char* folder;
    const char* path;
    Json body;
  };
  const std::vector<Case> cases = {
      {"backups", "/api/v1/settings/backups", Json{{"actor_id", 1}}},
      {"support", "/api/v1/settings/support-bundle", Json{{"actor_id", 1}}},
      {"board", "/api/v1/studio/board", Json{{"data_base64", text::base64_encode(png)}}},
  };
  const std::string linked =
      "it is a link to another place, not a folder of the workspace — replace the link with a "
      "folder";
  const std::string file =
      "it is a file, not a folder — move that file out of the workspace folder, and the folder "
      "is made again at the next try";
  // Three folders, each tried as a link and as a file: six runs.
  for (const bool as_link : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.folder) + (as_link ? " as a link" : " as a file"));
      TestWorkspace ws;
      // The backup and support requests act as actor_id 1, so that user has to exist first.
      ws.core().db.exec(
          "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES "
          "(1, 'nadia', 'CEO', 'x', 1)");
      TempDir outside;
      // On the file pass nothing points at the outside folder, so its emptiness check tells
      // something only on the link pass.
      if (as_link) {
        fs::create_symlink(outside.path(), ws.dir() / c.folder);
      } else {
        spit(ws.dir() / c.folder, "not a folder");
      }
      ApiReply reply = ws.call("POST", c.path, c.body);
      EXPECT_EQ(reply.status, 400) << reply.body.dump();
      EXPECT_EQ(reply.body["error"]["code"], "validation");
      const std::string message = reply.body["error"]["message"].get<std::string>();
      EXPECT_NE(message.find(c.folder), std::string::npos) << message;
      EXPECT_NE(message.find(as_link ? linked : file), std::string::npos) << message;
      EXPECT_TRUE(fs::is_empty(outside.path()));
    }
  }
}

TEST(PlantedLinks, AFileInPlaceOfAFolderIsNamed) {
  TestWorkspace ws;
  spit(ws.dir() / "exports", "not a folder");
  try {
    workspace_subfolder(ws.dir(), "exports");
    // Reached only if the call returns. It records a failure without throwing, so the catch below
    // does not see it.
    ADD_FAILURE() << "a file was taken for the folder";
  } catch (const CoreError& e) {
    EXPECT_EQ(e.kind(), CoreErrorKind::Validation);
    // Compared whole, not searched as in the tests above: the path, the reason and the advice must
    // all match exactly.
    EXPECT_EQ(e.display(), "cannot write into " + (ws.dir() / "exports").string() +
                               ": it is a file, not a folder — move that file out of the "
                               "workspace folder, and the folder is made again at the next try");
  }
}

}  // namespace
}  // namespace loomaris::workspace
