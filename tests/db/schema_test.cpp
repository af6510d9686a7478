/*
 * Checks the schema a workspace gets when it is opened: new, opened again, damaged, of the first
 * version, or of a version that isn't supported. Most tests open a workspace in a temporary
 * folder, change the database through the sqlite3 shell or a direct connection, open it again and
 * look at what the start put right or left alone. The expected structure and seeds are kept in
 * golden files, compared as plain text with the output of the queries below. Where a test needs an
 * older workspace, it builds one with create_first_version and closes that connection before the
 * full open.
 */
#include <gtest/gtest.h>

#include "api/open_workspace.hpp"
#include "api/schema_table.hpp"
#include "db/migrations.hpp"
#include "db_support.hpp"

namespace loomaris {
namespace {

using testing::db_file;
using testing::dump;
using testing::golden;
using testing::kTableInfoQuery;
using testing::open_once;
using testing::sqlite_shell;
using testing::TempDir;

// One row per index. The inner SELECT sorts by seqno before group_concat joins the names, so an
// index on (a, b) reads "a,b" and a changed column order shows up as a difference. "unique" is
// quoted because it is an SQL keyword.
const char* const kIndexQuery =
    "SELECT m.name, il.name, il.\"unique\", il.partial, (SELECT group_concat(name, ',') FROM "
    "(SELECT name FROM pragma_index_info(il.name) ORDER BY seqno)) FROM sqlite_master m, "
    "pragma_index_list(m.name) il WHERE m.type = 'table' ORDER BY m.name, il.name";
// Sorted by table and column name, so moving a foreign key within its table's declaration doesn't
// alter the output, while a changed ON DELETE or ON UPDATE action does.
const char* const kForeignKeyQuery =
    "SELECT m.name, f.\"from\", f.\"table\", f.\"to\", f.on_delete, f.on_update FROM "
    "sqlite_master m, pragma_foreign_key_list(m.name) f WHERE m.type = 'table' "
    "ORDER BY m.name, f.\"from\"";
// Four statements whose rows land in one text, so each row starts with its table's name to tell
// them apart. quote() prints NULL as the word NULL and an empty string as '', which the shell
// would otherwise both show as nothing.
const char* const kSeedQuery =
    "SELECT 'marketing_channels', id, key, name, seeded, quote(char_limit), sort_order FROM "
    "marketing_channels ORDER BY id; SELECT 'message_templates', id, name, text FROM "
    "message_templates ORDER BY id; SELECT 'social_days', id, key, name, quote(month), quote(day), "
    "quote(date_note), idea_seed, custom, quote(custom_date), quote(prompt) FROM social_days "
    "ORDER BY id; SELECT 'app_settings', key, value FROM app_settings ORDER BY key;";

// Goes through the built program rather than open_once, with a folder that doesn't exist yet and
// has a space in its name.
TEST(Schema, DriverCreatesCurrentWorkspaceInEmptyFolder) {
  TempDir tmp;
  std::filesystem::path dir = tmp.path() / "new workspace";
  // Starts at -1 so that a status never filled in can't pass for success. A shell pipeline reports
  // its last command's status, so this is the driver's result and not echo's.
  int status = -1;
  testing::run_command("echo '' | " + std::string(LOOMARIS_BIN_DIR) + "/loomaris-api " +
                           testing::shell_quote(dir.string()),
                       &status);
  ASSERT_EQ(status, 0);
  std::filesystem::path db = db_file(dir);
  EXPECT_EQ(sqlite_shell(db, "SELECT key, value FROM schema_meta"), "schema_version|2\n");
  // Adding or removing a table means changing this count as well as the golden files.
  EXPECT_EQ(sqlite_shell(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), "68\n");
  EXPECT_EQ(sqlite_shell(db, kTableInfoQuery), golden("table_info.txt"));
  EXPECT_EQ(sqlite_shell(db, kIndexQuery), golden("indexes.txt"));
  EXPECT_EQ(sqlite_shell(db, kForeignKeyQuery), golden("foreign_keys.txt"));
  EXPECT_EQ(sqlite_shell(db, kSeedQuery), golden("seeds.txt"));
  EXPECT_EQ(sqlite_shell(db, "PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(sqlite_shell(db, "PRAGMA foreign_key_check"), "");
  // A new file gets no pre-migration copy: there was nothing to keep.
  EXPECT_FALSE(std::filesystem::exists(db_file(dir).string() + ".pre-v2-backup"));
}

TEST(Schema, LaterStartsChangeNothing) {
  TempDir tmp;
  open_once(tmp.path());
  std::string first = dump(db_file(tmp.path()));
  // Makes sure the dump has real content; two empty dumps would also compare equal below.
  ASSERT_NE(first.find("CREATE TABLE rnd_match_requests"), std::string::npos);
  open_once(tmp.path());
  open_once(tmp.path());
  EXPECT_EQ(dump(db_file(tmp.path())), first);
}

// A start looks for the every-start tables and indexes before it runs their
// statements: one of them gone is made again, as a new workspace has it.
TEST(Schema, AMissingTableOrIndexIsMadeAgain) {
  TempDir tmp;
  open_once(tmp.path());
  std::filesystem::path db = db_file(tmp.path());
  const std::string first = dump(db);
  sqlite_shell(db,
               "DROP INDEX styles_season; DROP INDEX production_qc_checks_order; "
               "DROP TABLE rnd_decisions");
  // Proves the drops took effect, since otherwise the checks below would pass with nothing to
  // repair.
  ASSERT_NE(dump(db), first);
  open_once(tmp.path());
  // Compared through the sorted queries and not with the first dump, because objects made again
  // can come at another place in a dump.
  EXPECT_EQ(sqlite_shell(db, kTableInfoQuery), golden("table_info.txt"));
  EXPECT_EQ(sqlite_shell(db, kIndexQuery), golden("indexes.txt"));
}

// Two seeding rules side by side: channels and social days are put back by key when missing, with
// existing rows left as the user has them, while templates are not seeded again once the flag row
// exists, even with an empty value.
TEST(Schema, SeedsKeepUserEditsAndTemplatesComeOnce) {
  TempDir tmp;
  open_once(tmp.path());
  std::filesystem::path db = db_file(tmp.path());
  sqlite_shell(db,
               "UPDATE marketing_channels SET name = 'Our page' WHERE key = 'fb';"
               "DELETE FROM marketing_channels WHERE key = 'ig';"
               "DELETE FROM message_templates WHERE name = 'Customer — price reply';"
               "DELETE FROM social_days WHERE key = 'winter';"
               "UPDATE app_settings SET value = '' WHERE key = 'marketing.templates_seeded';");
  open_once(tmp.path());
  // The renamed fb row keeps its new name, and the deleted ig row returns with its seeded name in
  // its old place.
  EXPECT_EQ(sqlite_shell(db, "SELECT key, name FROM marketing_channels ORDER BY sort_order"),
            "fb|Our page\nig|Instagram Caption\nsms|SMS — 160 characters\n"
            "daraz|Daraz Description\nposter|Showroom Poster Headline\n");
  // A comparison in SQLite gives 1 or 0, so the sum counts matching rows: three templates remain
  // and the deleted one is not among them.
  EXPECT_EQ(sqlite_shell(db,
                         "SELECT count(*), sum(name = 'Customer — price reply') FROM "
                         "message_templates"),
            "3|0\n");
  EXPECT_EQ(sqlite_shell(db, "SELECT count(*) FROM social_days WHERE key = 'winter'"), "1\n");
}

TEST(Schema, TemplatesSeededFlagOfAnyValueStopsSeeding) {
  for (const char* value : {"0", "", "1"}) {
    TempDir tmp;
    std::filesystem::path db = db_file(tmp.path());
    {
      // The flag is written before the first full open, so the row being there is what has to hold
      // seeding back, whatever its value.
      db::Connection c = db::Connection::open(db);
      db::create_first_version(c, api::schema_areas());
      c.execute("INSERT INTO app_settings (key, value) VALUES ('marketing.templates_seeded', ?1)",
                std::string(value));
    }
    open_once(tmp.path());
    EXPECT_EQ(sqlite_shell(db, "SELECT count(*) FROM message_templates"), "0\n") << value;
    // The flag's value must survive the open too. For "" the shell prints a bare newline, while a
    // missing row would print nothing, so the two can't be confused.
    EXPECT_EQ(sqlite_shell(db,
                           "SELECT value FROM app_settings WHERE key = "
                           "'marketing.templates_seeded'"),
              std::string(value) + "\n");
  }
}

// Rows that the constraints of the schema must refuse, on a workspace holding a
// little of everything they refer to.
TEST(Schema, ConstraintsRefuseBadRows) {
  TempDir tmp;
  CoreState core = api::open_workspace(tmp.path());
  db::Connection& c = core.db;
  // Parents come before the rows that refer to them, as foreign keys are checked while inserting.
  // The ids are fixed so that the statements below can name them.
  c.exec(R"SQL(
    INSERT INTO users (id, username, role, password_hash) VALUES (1, 'ceo', 'CEO', 'x');
    INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027');
    INSERT INTO styles (id, season_id, code, name) VALUES (1, 1, 'FX-1', 'Panjabi');
    INSERT INTO tech_packs (id, style_id) VALUES (1, 1);
    INSERT INTO tech_pack_versions (id, tech_pack_id, version_no, version_label, lifecycle_status, source)
      VALUES (1, 1, 1, 'v1', 'Draft', 'human');
    INSERT INTO vendors (id, name) VALUES (1, 'Factory');
    INSERT INTO rfq_packets (id, packet_no, style_id, tech_pack_id, version_id, packet_type, snapshot_hash)
      VALUES (1, 'P-1', 1, 1, 1, 'sample', 'h');
    INSERT INTO rfq_recipients (id, rfq_packet_id, vendor_id, vendor_name_snapshot) VALUES (1, 1, 1, 'Factory');
    INSERT INTO production_orders (id, order_no, rfq_recipient_id, style_id, tech_pack_id, version_id, vendor_id, order_kind, quantity_total)
      VALUES (1, 'FX-1-PO-1', 1, 1, 1, 1, 1, 'sample', 10);
    INSERT INTO stock_items (id, season_id, style_id, colourway, size_label) VALUES (1, 1, 1, 'Navy', 'M');
    INSERT INTO sales_orders (id, order_no, season_id, customer_name, channel) VALUES (1, 'SO-1', 1, 'A', 'phone');
    INSERT INTO sales_order_lines (id, sales_order_id, style_id, colourway, unit_price_minor, qty, line_total_minor)
      VALUES (1, 1, 1, 'Navy', 100, 1, 100);
    INSERT INTO rnd_comp_items (id, name) VALUES (1, 'Rival');
    INSERT INTO workspace_session (id, user_id, token) VALUES (1, 1, 't');
  )SQL");
  // Value limits come first, then duplicates, then foreign keys. Each row is meant to break one
  // rule: the price of -1 uses slot 1, not the refused 0 or 5, and FX-1-PO-2 is a new order
  // number, so what it repeats is the sample order for recipient 1.
  const char* refused[] = {
      "UPDATE stock_items SET qty = -1 WHERE id = 1",
      "INSERT INTO sales_order_sizes (line_id, size_label, qty) VALUES (1, 'M', 0)",
      "INSERT INTO rnd_comp_prices (item_id, slot, price_minor, observed_on) VALUES (1, 0, 1, 'd')",
      "INSERT INTO rnd_comp_prices (item_id, slot, price_minor, observed_on) VALUES (1, 5, 1, 'd')",
      "INSERT INTO rnd_comp_prices (item_id, slot, price_minor, observed_on) VALUES (1, 1, -1, "
      "'d')",
      "INSERT INTO workspace_session (id, user_id, token) VALUES (2, 1, 't')",
      "INSERT INTO users (username, role, password_hash) VALUES ('ceo', 'Designer', 'x')",
      "INSERT INTO styles (season_id, code, name) VALUES (1, 'FX-1', 'Again')",
      "INSERT INTO tech_pack_versions (tech_pack_id, version_no, version_label, lifecycle_status, "
      "source) VALUES (1, 1, 'v1', 'Draft', 'human')",
      "INSERT INTO production_orders (order_no, rfq_recipient_id, style_id, tech_pack_id, "
      "version_id, vendor_id, order_kind, quantity_total) VALUES ('FX-1-PO-2', 1, 1, 1, 1, 1, "
      "'sample', 5)",
      "INSERT INTO styles (season_id, code, name) VALUES (99, 'FX-2', 'No season')",
      "DELETE FROM seasons WHERE id = 1",
  };
  for (const char* sql : refused) {
    try {
      c.exec(sql);
      ADD_FAILURE() << "accepted: " << sql;
    } catch (const CoreError& e) {
      // Checking the kind of error keeps a misspelt table or a syntax error in the list from
      // passing as a refusal.
      EXPECT_TRUE(e.is_constraint_failure()) << sql << ": " << e.display();
    }
  }
  // The partial index limits recipient orders only: a bulk order for the same
  // recipient and any number of direct orders are fine.
  c.exec(R"SQL(
    INSERT INTO production_orders (order_no, rfq_recipient_id, style_id, tech_pack_id, version_id, vendor_id, order_kind, quantity_total)
      VALUES ('FX-1-PO-3', 1, 1, 1, 1, 1, 'bulk', 5);
    INSERT INTO production_orders (order_no, style_id, tech_pack_id, version_id, vendor_id, order_kind, quantity_total)
      VALUES ('FX-1-PO-4', 1, 1, 1, 1, 'sample', 5);
    INSERT INTO production_orders (order_no, style_id, tech_pack_id, version_id, vendor_id, order_kind, quantity_total)
      VALUES ('FX-1-PO-5', 1, 1, 1, 1, 'sample', 5);
    INSERT INTO size_charts (name, sizes_json, poms_json) VALUES ('Chart', '[]', '[]');
  )SQL");
  // One order from the setup and the three just accepted; the refused FX-1-PO-2 left no row.
  EXPECT_EQ(c.query_int64("SELECT count(*) FROM production_orders"), 4);
  // Joins four column defaults into one text: "in", "{}", 1 and 0 give "in{}10". A NULL in any of
  // them would make the whole result NULL.
  EXPECT_EQ(c.query_opt_text("SELECT unit || ratios_json || version || archived FROM size_charts"),
            "in{}10");
}

TEST(Schema, MissingColumnsAreAppendedAndCaseIsIgnored) {
  TempDir tmp;
  std::filesystem::path db = db_file(tmp.path());
  {
    db::Connection c = db::Connection::open(db);
    db::create_first_version(c, api::schema_areas());
    // A vendors column added by hand in other letters, and a seasons table of
    // an older shape without its planning columns.
    c.exec("ALTER TABLE vendors ADD COLUMN City TEXT");
    c.exec(
        "DROP TABLE seasons; CREATE TABLE seasons (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
        "kind TEXT NOT NULL DEFAULT 'custom', showroom_date TEXT, status TEXT NOT NULL DEFAULT "
        "'active', snapshot_json TEXT, created_at TEXT NOT NULL DEFAULT (datetime('now')))");
  }
  open_once(tmp.path());
  // City stays where the hand-made ALTER put it, right after created_at, and no second city
  // follows. SQLite would refuse one as a duplicate, since column names ignore case.
  EXPECT_EQ(sqlite_shell(db, "SELECT group_concat(name, ' ') FROM pragma_table_info('vendors')"),
            "id name kind stage blacklisted created_at City source service_id country "
            "capabilities capacity sample_cost rate pay_basis synced_at\n");
  // ADD COLUMN puts new columns at the end, so the two missing ones follow created_at.
  EXPECT_EQ(sqlite_shell(db, "SELECT group_concat(name, ' ') FROM pragma_table_info('seasons')"),
            "id name kind showroom_date status snapshot_json created_at target_market "
            "unit_target\n");
}

// The version is matched as exact text: '2 ' with a trailing space is refused although '2' is
// current. A schema_meta table without its row is an error too, and isn't taken for a new
// workspace.
TEST(Schema, UnsupportedOrMissingVersionStopsAndChangesNothing) {
  struct Case {
    const char* sql;
    const char* message;
  } cases[] = {
      {"UPDATE schema_meta SET value = '3'", "unsupported schema version: 3"},
      {"UPDATE schema_meta SET value = ''", "unsupported schema version: "},
      {"UPDATE schema_meta SET value = '2 '", "unsupported schema version: 2 "},
      {"DELETE FROM schema_meta", "database error: schema_meta has no schema_version row"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    std::filesystem::path db = db_file(tmp.path());
    {
      db::Connection conn = db::Connection::open(db);
      db::create_first_version(conn, api::schema_areas());
      conn.exec(c.sql);
    }
    // Taken after the case's own change, so it is the state the failed open has to leave behind.
    std::string before = dump(db_file(tmp.path()));
    try {
      open_once(tmp.path());
      ADD_FAILURE() << "opened: " << c.sql;
    } catch (const CoreError& e) {
      EXPECT_EQ(e.display(), c.message);
    }
    EXPECT_EQ(dump(db_file(tmp.path())), before) << c.sql;
    // The version is refused before a pre-migration copy is made, so a failed start leaves no
    // extra file of that name.
    EXPECT_FALSE(std::filesystem::exists(db.string() + ".pre-v2-backup")) << c.sql;
  }
}

}  // namespace
}  // namespace loomaris
