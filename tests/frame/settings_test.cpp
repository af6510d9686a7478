// The settings table (every key once, with its type, default and writer) and
// the typed reads and writes: the texts they store, what an unset or odd
// value reads as, which reads fail and which fall back, the key written once.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "base/core_error.hpp"
#include "frame/settings.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::settings {
namespace {

using loomaris::testing::TestWorkspace;
using loomaris::testing::workspace_sqlite;

// A workspace whose settings table starts empty (the schema seeds one marker).
struct EmptySettings {
  TestWorkspace ws;
  // The member ws is built before this body runs, so the seeded row is already there to delete.
  // Without the delete, rows() would also show the marker, and the test of the unset marker would
  // find it set.
  EmptySettings() { db().exec("DELETE FROM app_settings"); }
  db::Connection& db() { return ws.core().db; }
  // Inserts the row directly, not through the typed writers, so a test can plant texts such as
  // "true" or "not a number" that a write_flag or write_integer call has no way to pass.
  void store(const std::string& key, const std::string& value) {
    db().execute("INSERT INTO app_settings (key, value) VALUES (?1, ?2)", key, value);
  }
  // Every stored row as the sqlite3 shell prints it.
  std::string rows() {
    // ORDER BY makes the expected text independent of the order of the writes. An empty table
    // gives an empty string.
    return workspace_sqlite(ws.dir(), "SELECT key, value FROM app_settings ORDER BY key;");
  }
};

TEST(SettingTable, HoldsEveryKeyOnceWithItsTypeDefaultAndWriter) {
  using enum SettingType;
  // The rows are compared by index, so their order counts as well as their content. Rows that end
  // early take the defaults SettingRow gives its last members; a change to those defaults shows
  // here as a mismatch in write or unreadable.
  const std::vector<SettingRow> expected = {
      {"session.enabled", Flag, "0", "people"},
      {"team.pay_visible.{}", Flag, "0", "people"},
      {"machine_id", Text, std::nullopt, "people", WriteRule::Once},
      {"marketing.templates_seeded", Marker, std::nullopt, "marketing"},
      {"update.last_attempt_at", Integer, "0", "workspace", WriteRule::Replace,
       Unreadable::ReadsAsDefault},
      {"update.available", Text, std::nullopt, "workspace", WriteRule::Replace,
       Unreadable::ReadsAsDefault},
      {"update.current", Text, std::nullopt, "workspace", WriteRule::Replace,
       Unreadable::ReadsAsDefault},
      {"update.last_ok_at", Text, std::nullopt, "workspace", WriteRule::Replace,
       Unreadable::ReadsAsDefault},
      {"brand_name", Text, std::nullopt, "", WriteRule::Replace, Unreadable::ReadsAsDefault},
  };
  // This must be an ASSERT: the loop below indexes kSettingTable up to expected.size(), and would
  // run past its end if the table were shorter.
  ASSERT_EQ(kSettingTable.size(), expected.size());
  std::set<std::string_view> keys;
  for (size_t i = 0; i < expected.size(); ++i) {
    const SettingRow& row = kSettingTable[i];
    const SettingRow& want = expected[i];
    SCOPED_TRACE(want.key);
    // insert() returns false in second when the key is already in the set, so a repeated key is
    // reported by name even if the expected list repeats it too.
    EXPECT_TRUE(keys.insert(row.key).second) << "twice: " << row.key;
    EXPECT_EQ(row.key, want.key);
    EXPECT_EQ(row.type, want.type);
    EXPECT_EQ(row.default_value, want.default_value);
    EXPECT_EQ(row.written_by, want.written_by);
    EXPECT_EQ(row.write, want.write);
    EXPECT_EQ(row.unreadable, want.unreadable);
  }
}

TEST(SettingTable, AFreshWorkspaceHoldsOnlyTheTemplatesMarker) {
  TestWorkspace ws;
  EXPECT_EQ(workspace_sqlite(ws.dir(), "SELECT key, value FROM app_settings ORDER BY key;"),
            "marketing.templates_seeded|1\n");
  // The typed read must agree with the raw row: the seeded text is enough for the marker to count
  // as set.
  EXPECT_TRUE(read_marker(ws.core().db, kTemplatesSeeded));
}

TEST(SettingReads, AnUnsetKeyReadsAsItsDefault) {
  EmptySettings s;
  EXPECT_FALSE(read_flag(s.db(), kSignInEnabled));
  // The extra argument is the member number that takes the place of {} in the key, here giving
  // team.pay_visible.7.
  EXPECT_FALSE(read_flag(s.db(), kPayVisibleGrant, 7));
  EXPECT_FALSE(read_marker(s.db(), kTemplatesSeeded));
  EXPECT_EQ(read_integer(s.db(), kUpdateLastAttemptAt), 0);
  // The text keys have no default in the table, so unset reads as nullopt. That keeps it apart
  // from a stored empty text, which reads as "".
  for (TextSetting text :
       {kMachineId, kUpdateAvailable, kUpdateCurrent, kUpdateLastOkAt, kBrandName}) {
    EXPECT_EQ(read_text(s.db(), text), std::nullopt) << text.row().key;
  }
  EXPECT_EQ(s.rows(), "");  // reading stores nothing
}

TEST(SettingReads, StoredTextsReadByTheirType) {
  struct Case {
    std::string key;
    std::string stored;
    std::function<void(db::Connection&)> check;
  };
  // A flag is true for the exact text "1"; "true" and "1 " read as false without an error. An
  // integer may use the whole int64_t range: -9223372036854775808 is read, while
  // 9223372036854775808 is one past the maximum and gives the default 0, as does text that is no
  // number.
  const std::vector<Case> cases = {
      {"session.enabled", "1", [](auto& db) { EXPECT_TRUE(read_flag(db, kSignInEnabled)); }},
      {"session.enabled", "true", [](auto& db) { EXPECT_FALSE(read_flag(db, kSignInEnabled)); }},
      {"session.enabled", "1 ", [](auto& db) { EXPECT_FALSE(read_flag(db, kSignInEnabled)); }},
      {"team.pay_visible.7", "1",
       [](auto& db) {
         EXPECT_TRUE(read_flag(db, kPayVisibleGrant, 7));
         // The whole key has to match: a grant stored for member 7 must not be found for 17, which
         // ends in the same digit.
         EXPECT_FALSE(read_flag(db, kPayVisibleGrant, 17));
       }},
      {"team.pay_visible.-3", "1",
       [](auto& db) { EXPECT_TRUE(read_flag(db, kPayVisibleGrant, -3)); }},
      // Seeded once means a row at all, whatever its text.
      {"marketing.templates_seeded", "",
       [](auto& db) { EXPECT_TRUE(read_marker(db, kTemplatesSeeded)); }},
      {"update.last_attempt_at", "-9223372036854775808",
       [](auto& db) { EXPECT_EQ(read_integer(db, kUpdateLastAttemptAt), INT64_MIN); }},
      {"update.last_attempt_at", "not a number",
       [](auto& db) { EXPECT_EQ(read_integer(db, kUpdateLastAttemptAt), 0); }},
      {"update.last_attempt_at", "9223372036854775808",
       [](auto& db) { EXPECT_EQ(read_integer(db, kUpdateLastAttemptAt), 0); }},
      {"machine_id", "odd one", [](auto& db) { EXPECT_EQ(read_text(db, kMachineId), "odd one"); }},
      {"update.available", "", [](auto& db) { EXPECT_EQ(read_text(db, kUpdateAvailable), ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " = '" + c.stored + "'");
    // Built anew for each case, because several cases store the same key and a row left from the
    // one before would get in the way.
    EmptySettings s;
    s.store(c.key, c.stored);
    c.check(s.db());
  }
}

TEST(SettingReads, AnUnreadableValueFailsOrFallsBackAsItsRowSays) {
  // A case with fails set expects the read to throw CoreError. The others carry their own
  // EXPECT_EQ inside the lambda, which checks the value the read falls back to: 0 for the integer,
  // nullopt for the texts.
  struct Case {
    std::string key;
    std::function<void(db::Connection&)> read;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"session.enabled", [](auto& db) { read_flag(db, kSignInEnabled); }, true},
      {"team.pay_visible.2", [](auto& db) { read_flag(db, kPayVisibleGrant, 2); }, true},
      {"machine_id", [](auto& db) { read_text(db, kMachineId); }, true},
      {"marketing.templates_seeded", [](auto& db) { read_marker(db, kTemplatesSeeded); }, true},
      {"update.last_attempt_at",
       [](auto& db) { EXPECT_EQ(read_integer(db, kUpdateLastAttemptAt), 0); }, false},
      {"update.current", [](auto& db) { EXPECT_EQ(read_text(db, kUpdateCurrent), std::nullopt); },
       false},
      {"brand_name", [](auto& db) { EXPECT_EQ(read_text(db, kBrandName), std::nullopt); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EmptySettings s;
    // A blob keeps its storage class in a TEXT column: no text to read.
    s.db().execute("INSERT INTO app_settings (key, value) VALUES (?1, X'FF00')", c.key);
    if (c.fails) {
      // These keys have no ReadsAsDefault in their table row, so the error must reach the caller.
      // For session.enabled, falling back would make a damaged row look like a plain "0".
      EXPECT_THROW(c.read(s.db()), CoreError);
    } else {
      EXPECT_NO_THROW(c.read(s.db()));
    }
  }
}

TEST(SettingWrites, StoreTheTextsTheReadsExpect) {
  EmptySettings s;
  write_flag(s.db(), kSignInEnabled, true);
  write_flag(s.db(), kPayVisibleGrant, 7, true);
  write_flag(s.db(), kPayVisibleGrant, 8, false);
  write_marker(s.db(), kTemplatesSeeded);
  write_integer(s.db(), kUpdateLastAttemptAt, -12);
  write_text(s.db(), kUpdateAvailable, "");
  write_text(s.db(), kBrandName, "Loomaris Atelier");
  // The rows come back in key order, not in the order written. False is stored as "0" and not by
  // leaving the row out, and an empty text still makes a row, so both stay distinct from an unset
  // key.
  EXPECT_EQ(s.rows(),
            "brand_name|Loomaris Atelier\n"
            "marketing.templates_seeded|1\n"
            "session.enabled|1\n"
            "team.pay_visible.7|1\n"
            "team.pay_visible.8|0\n"
            "update.available|\n"
            "update.last_attempt_at|-12\n");
  // A second write replaces the text.
  write_flag(s.db(), kSignInEnabled, false);
  // The quote is a digit separator, so the stored text is 21600.
  write_integer(s.db(), kUpdateLastAttemptAt, 21'600);
  EXPECT_FALSE(read_flag(s.db(), kSignInEnabled));
  EXPECT_EQ(read_integer(s.db(), kUpdateLastAttemptAt), 21'600);
  // Pins the key text itself: the number replaces the {} of the table's key, with no padding.
  EXPECT_EQ(member_key(kPayVisibleGrant, 42), "team.pay_visible.42");
}

TEST(SettingWrites, TheMachineIdIsWrittenOnce) {
  EmptySettings s;
  write_text(s.db(), kMachineId, "LMR-AAAA-BBBB-CCCC");
  // A try block is used instead of EXPECT_THROW because the error's code is checked too.
  // ADD_FAILURE covers the case where the second write returns normally.
  try {
    write_text(s.db(), kMachineId, "LMR-1111-2222-3333");
    ADD_FAILURE() << "a second machine id was written";
  } catch (const CoreError& e) {
    EXPECT_EQ(e.code(), "conflict");
  }
  // The refused write must also leave the first value in place; an error raised after replacing
  // the text would pass the check above and fail here.
  EXPECT_EQ(read_text(s.db(), kMachineId), "LMR-AAAA-BBBB-CCCC");
}

TEST(SettingWrites, EraseDropsOnlyItsKeyAndNeedsNoTable) {
  EmptySettings s;
  write_text(s.db(), kMachineId, "LMR-AAAA-BBBB-CCCC");
  write_text(s.db(), kBrandName, "Loomaris");
  // The write-once rule refuses a second write but not an erase, so the machine id's row can be
  // removed while its neighbour stays.
  erase_text(s.db(), kMachineId);
  EXPECT_EQ(s.rows(), "brand_name|Loomaris\n");
  // Nothing here creates app_settings in this new in-memory database, and the erase must still
  // return without an error.
  db::Connection bare = db::Connection::open_in_memory();
  EXPECT_NO_THROW(erase_text(bare, kMachineId));
}

}  // namespace
}  // namespace loomaris::settings
