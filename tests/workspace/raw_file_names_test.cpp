// A file whose name cannot be read as text (a byte 0xFF in it) is backed up
// under the name's bytes, in an archive the ZIP tools read and unpack under
// the same bytes, and a restore brings it back under them. And a staged
// restore that cannot go in leaves no copy of the workspace behind at each
// start that tries it.
#include <gtest/gtest.h>

#include <sstream>

#include "api/open_workspace.hpp"
#include "base/digest.hpp"
#include "frame/program_hold.hpp"
#include "json/strict_reader.hpp"
#include "workspace/backup.hpp"
#include "workspace/file_bytes.hpp"
#include "workspace/restore_staging.hpp"
#include "workspace/zip_reader.hpp"
#include "workspace_test_util.hpp"

namespace loomaris::workspace {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::run_command;
using loomaris::testing::shell_quote;
using loomaris::testing::TempDir;
using loomaris::testing::TestWorkspace;
using test::slurp;
using test::spit;

const std::string kRawName = "bad-\xff-name.pdf";

std::string hex_of(std::string_view bytes) {
  return hex_lower(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Each member as Python's zipfile reads it: the name's bytes in hex, whether
// it is flagged as UTF-8, and the system it says it was made on.
std::string zipfile_names(const fs::path& zip) {
  const std::string script =
      "import sys, zipfile\n"
      "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
      "    utf8 = i.flag_bits & 0x800\n"
      "    raw = i.filename.encode('utf-8' if utf8 else 'cp437')\n"
      "    print(raw.hex(), 1 if utf8 else 0, i.create_system)\n";
  return run_command("python3 -c " + shell_quote(script) + " " + shell_quote(zip.string()) +
                     " 2>&1");
}

TEST(RawFileNames, AreBackedUpAndRestoredUnderTheirBytes) {
  TestWorkspace ws;
  const fs::path dir = ws.dir();
  // No row can name a file whose name is not text: it lies where no row governs.
  spit(dir / "notes" / kRawName, "%PDF-1.7 under a name that is not text");
  spit(dir / "exports" / "été.pdf", "%PDF-1.7 under a UTF-8 name");
  test::name_in_a_row(ws.core().db, "exports/été.pdf");
  const ApiReply made = ws.call("POST", "/api/v1/settings/backups", Json::object());
  ASSERT_EQ(made.status, 201) << made.body;
  EXPECT_EQ(made.body["backup"]["file_count"], 2);
  const fs::path zip = made.body["backup"]["path"].get<std::string>();
  EXPECT_EQ(test::third_party_archive_faults(zip), "");

  // The UTF-8 names say so; the other is its bytes, unflagged, made on Unix.
  std::ostringstream expected;
  expected << hex_of("manifest.json") << " 1 0\n"
           << hex_of("loomaris.db") << " 1 0\n"
           << hex_of("files/exports/été.pdf") << " 1 0\n"
           << hex_of("files/notes/" + kRawName) << " 0 3\n";
  EXPECT_EQ(zipfile_names(zip), expected.str());
  // unzip lists it under its bytes; 7z unpacks it under them, readable by
  // its owner, as it does a member Info-ZIP's zip makes of such a name.
  // (Debian's unzip drops such a byte when it unpacks, from either.)
  EXPECT_NE(run_command("unzip -Z1 " + shell_quote(zip.string()))
                .find("\nfiles/notes/" + kRawName + "\n"),
            std::string::npos);
  TempDir out;
  int status = -1;
  const std::string unpacked = run_command(
      "7z x -o" + shell_quote(out.path().string()) + " " + shell_quote(zip.string()) + " 2>&1",
      &status);
  ASSERT_EQ(status, 0) << unpacked;
  EXPECT_EQ(slurp(out.path() / "files" / "notes" / kRawName),
            "%PDF-1.7 under a name that is not text");
  EXPECT_EQ(
      fs::status(out.path() / "files" / "notes" / kRawName).permissions() & fs::perms::owner_read,
      fs::perms::owner_read);
  // The manifest, which is text, lists it readably.
  const Json manifest = json::parse_strict(slurp(out.path() / "manifest.json"));
  EXPECT_EQ(manifest["files"],
            (Json{"exports/\xC3\xA9t\xC3\xA9.pdf", "notes/bad-\xEF\xBF\xBD-name.pdf"}));

  // Gone and restored: the same name's bytes and content are back.
  fs::remove(dir / "notes" / kRawName);
  const ApiReply staged = ws.call("POST", "/api/v1/settings/restore",
                                  Json{{"file_name", made.body["backup"]["file_name"]}});
  ASSERT_EQ(staged.status, 200) << staged.body;
  EXPECT_EQ(slurp(dir / "pending-restore" / "files" / "notes" / kRawName),
            "%PDF-1.7 under a name that is not text");
  ws.close();
  CoreState reopened = api::open_workspace(dir);
  EXPECT_FALSE(fs::exists(dir / "pending-restore"));
  EXPECT_EQ(slurp(dir / "notes" / kRawName), "%PDF-1.7 under a name that is not text");
}

TEST(RawFileNames, ARestoreThatCannotGoInLeavesNoSafetyCopyBehindItsStarts) {
  TempDir dir;
  {
    CoreState core = api::open_workspace(dir.path());
    spit(dir.path() / "notes" / kRawName, "raw");
    spit(dir.path() / "exports" / "a.pdf", "a");
    test::name_in_a_row(core.db, "exports/a.pdf");
    const Json made = create_backup(core.db, dir.path(), "1.0", core.program->name());
    stage_restore_file(dir.path(), made["file_name"], ReadOnlyFile(made["path"].get<std::string>()),
                       core.program->name(), api::schema_areas());
  }
  // A folder where the backup has a file: the restore cannot go in.
  fs::remove(dir.path() / "exports" / "a.pdf");
  fs::create_directories(dir.path() / "exports" / "a.pdf" / "in the way");
  for (int start = 0; start < 10; ++start) {
    CoreState core = api::open_workspace(dir.path());
  }
  EXPECT_LE(test::safety_copies(dir.path()).size(), 1u);
  EXPECT_TRUE(fs::exists(dir.path() / "pending-restore" / "marker.json"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "exports" / "a.pdf"));

  // Once the way is clear, the next start applies it, with one safety copy.
  fs::remove_all(dir.path() / "exports" / "a.pdf");
  { CoreState core = api::open_workspace(dir.path()); }
  EXPECT_FALSE(fs::exists(dir.path() / "pending-restore"));
  EXPECT_EQ(slurp(dir.path() / "exports" / "a.pdf"), "a");
  EXPECT_EQ(test::safety_copies(dir.path()).size(), 1u);
}

}  // namespace
}  // namespace loomaris::workspace
