// Readers of a version's rows: strict storage classes named by table and
// column, the fixed orders, and what the details row makes of its stored JSON.
#include <gtest/gtest.h>

#include <functional>

#include "json/canonical_writer.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/packs.hpp"
#include "lab/version_details.hpp"
#include "lab/version_rows.hpp"
#include "support/replies.hpp"

namespace loomaris {
namespace {

// The ids used by the tests below come from this script: pack 1, its version 1, and rows 1 and 2
// in the child tables. An UPDATE that matched no row would leave the data whole and its read would
// no longer fail, so changing those ids means changing the corruptions too.
void load_fixture(db::Connection& db) {
  db.exec(testing::read_file(testing::lab_golden_dir() / "rows_fixture.sql"));
}

// Stores a value the schema's types would not hold, as an older or damaged
// workspace may; the links it breaks do not matter to the readers.
void corrupt(db::Connection& db, const std::string& sql) {
  // SQLite ignores a change of foreign_keys while a transaction is open, so this must be called
  // outside one. The setting belongs to the connection, which is why the last statement switches
  // it back on for the reads that follow.
  db.exec("PRAGMA foreign_keys = OFF; " + sql + "; PRAGMA foreign_keys = ON");
}

// Each case damages one stored value and then runs the reader that selects it. Both the column
// number and the table-qualified name are part of the expected text, so moving a column within a
// reader's query can change what belongs here.
TEST(VersionRows, AValueOfTheWrongStorageClassFailsTheReadNamingTableAndColumn) {
  struct Case {
    // The values are picked to survive SQLite's column affinity. 'lots' is no number, so a REAL
    // column keeps it as TEXT, and 1.5 has no exact integer form, so an INTEGER column keeps it as
    // REAL. A text such as '12' would be converted on the way in and prove nothing. The bytes c3
    // 28 do have the TEXT class, but c3 opens a two-byte sequence that 28 cannot finish, so the
    // UTF-8 check is what catches them.
    const char* corruption;
    // The rows a reader returns are dropped, since what counts is the error it raises. The
    // captureless lambdas give readers with different return types one common signature.
    std::function<void(db::Connection&)> read;
    // This is the full remainder of the error text after the common prefix added at the
    // comparison, not just the start of it.
    const char* message;
  } cases[] = {
      {"UPDATE tech_pack_bom_lines SET wastage_pct = 'lots' WHERE id = 1",
       [](db::Connection& db) { lab::load_version_bom_lines(db, 1); },
       "column 14 (tech_pack_bom_lines.wastage_pct) holds TEXT, expected REAL"},
      {"UPDATE tech_pack_construction_ops SET op_no = 1.5 WHERE id = 2",
       [](db::Connection& db) { lab::load_version_construction_ops(db, 1); },
       "column 1 (tech_pack_construction_ops.op_no) holds REAL, expected INTEGER"},
      {"UPDATE tech_pack_pom_values SET value = 'wide' WHERE size_label = 'S'",
       [](db::Connection& db) { lab::load_version_poms(db, 1); },
       "column 1 (tech_pack_pom_values.value) holds TEXT, expected REAL"},
      {"UPDATE tech_pack_colourways SET is_primary = 'yes' WHERE id = 2",
       [](db::Connection& db) { lab::load_version_colourways(db, 1); },
       "column 12 (tech_pack_colourways.is_primary) holds TEXT, expected INTEGER"},
      {"UPDATE tech_pack_callouts SET x = 'left' WHERE id = 2",
       [](db::Connection& db) { lab::load_version_callouts(db, 1); },
       "column 6 (tech_pack_callouts.x) holds TEXT, expected REAL"},
      {"UPDATE tech_pack_artwork_placements SET stitch_count_est = 'many' WHERE id = 1",
       [](db::Connection& db) { lab::load_version_artwork(db, 1); },
       "column 14 (tech_pack_artwork_placements.stitch_count_est) holds TEXT, expected INTEGER"},
      // A TEXT column turns numbers into text; a blob stays a blob.
      {"UPDATE tech_pack_qc_checkpoints SET stage = x'61' WHERE id = 2",
       [](db::Connection& db) { lab::load_version_qc_checkpoints(db, 1); },
       "column 1 (tech_pack_qc_checkpoints.stage) holds BLOB, expected TEXT"},
      {"UPDATE tech_pack_lab_tests SET requirement = CAST(x'c328' AS TEXT) WHERE id = 2",
       [](db::Connection& db) { lab::load_version_lab_tests(db, 1); },
       "column 3 (tech_pack_lab_tests.requirement) holds text that is not valid UTF-8"},
      {"UPDATE tech_pack_approvals SET actor_user_id = 'abc' WHERE id = 1",
       [](db::Connection& db) { lab::load_version_sign_offs(db, 1); },
       "column 3 (tech_pack_approvals.actor_user_id) holds TEXT, expected INTEGER"},
      {"UPDATE tech_pack_sample_schedule SET sort_order = 0.5 WHERE id = 2",
       [](db::Connection& db) { lab::load_version_sample_schedule(db, 1); },
       "column 6 (tech_pack_sample_schedule.sort_order) holds REAL, expected INTEGER"},
      {"UPDATE assets SET bytes = 'big' WHERE id = 1",
       [](db::Connection& db) { lab::load_version_asset_links(db, 1); },
       "column 9 (assets.bytes) holds TEXT, expected INTEGER"},
      {"UPDATE tech_pack_version_details SET pcs_per_carton = 'twelve' WHERE version_id = 1",
       [](db::Connection& db) { lab::load_version_details(db, 1); },
       "column 13 (tech_pack_version_details.pcs_per_carton) holds TEXT, expected INTEGER"},
      {"UPDATE tech_pack_versions SET version_no = 'one' WHERE id = 2",
       [](db::Connection& db) { lab::list_pack_versions(db, 1); },
       "column 2 (tech_pack_versions.version_no) holds TEXT, expected INTEGER"},
      {"UPDATE tech_packs SET locked = 'no' WHERE id = 1",
       [](db::Connection& db) { lab::load_tech_pack(db, 1); },
       "column 7 (tech_packs.locked) holds TEXT, expected INTEGER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.corruption);
    // A new workspace for each case keeps one corruption from reaching the next. Otherwise a
    // reader could stop at damage left by an earlier case and name the wrong column.
    testing::TestWorkspace fresh;
    auto& db = fresh.core().db;
    load_fixture(db);
    corrupt(db, c.corruption);
    EXPECT_EQ(testing::failure_text([&] { c.read(db); }),
              std::string("500 internal: database error: ") + c.message);
  }
}

// The same damage as in the version_no case above, but read through the router. The reply carries
// the failure as status 500, and its message starts at "database error:", without the "500
// internal: " that the thrown error's text has in front.
TEST(VersionRows, TheRouteAnswersTheColumnErrorAsAnInternalFailure) {
  testing::TestWorkspace ws;
  load_fixture(ws.core().db);
  corrupt(ws.core().db, "UPDATE tech_pack_versions SET version_no = 'one' WHERE id = 2");
  auto reply = ws.call("GET", "/api/v1/tech-packs/1/versions");
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(testing::error_message(reply),
            "database error: column 2 (tech_pack_versions.version_no) holds TEXT, expected "
            "INTEGER");
}

// The ids of the rows a reader answers, in its order.
template <auto Load>
std::vector<int64_t> ids_of(db::Connection& db, int64_t version_id) {
  // The reader is a template argument, so each instantiation is a plain function of one type even
  // though the readers return different row types. That lets them share a table of function
  // pointers. A reader used here must return something iterable whose rows have an id.
  std::vector<int64_t> ids;
  for (const auto& row : Load(db, version_id)) ids.push_back(row.id);
  return ids;
}

// Rows of every sort-ordered reader come by sort_order, then id, whatever the
// insertion order; a row of another version with the lowest sort order never shows.
TEST(VersionRowOrder, BySortOrderThenIdAndOnlyTheVersionsOwn) {
  // Each case supplies just enough columns for an insert to be accepted. For construction ops the
  // text tag has to become an integer op_no: "a" gives 1 * 10 + 97 = 107 and "b" gives 108, so
  // each row still gets a number of its own.
  struct Case {
    const char* table;
    const char* columns;  // the required columns besides version_id and sort_order
    const char* values;   // their values, with ?3 for a per-row text
    std::vector<int64_t> (*ids)(db::Connection&, int64_t);
  } cases[] = {
      {"tech_pack_colourways", "name", "?3", ids_of<lab::load_version_colourways>},
      {"tech_pack_poms", "code, name", "?3, 'n'", ids_of<lab::load_version_poms>},
      {"tech_pack_bom_lines", "line_code, group_name, component", "?3, 'g', 'c'",
       ids_of<lab::load_version_bom_lines>},
      {"tech_pack_construction_ops", "op_no, operation", "length(?3) * 10 + unicode(?3), 'op'",
       ids_of<lab::load_version_construction_ops>},
      {"tech_pack_callouts", "callout_code, view, feature", "?3, 'front', 'f'",
       ids_of<lab::load_version_callouts>},
      {"tech_pack_qc_checkpoints", "stage, checkpoint", "?3, 'c'",
       ids_of<lab::load_version_qc_checkpoints>},
      {"tech_pack_lab_tests", "test_name, requirement", "?3, 'r'",
       ids_of<lab::load_version_lab_tests>},
      {"tech_pack_sample_schedule", "milestone", "?3", ids_of<lab::load_version_sample_schedule>},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    testing::TestWorkspace ws;
    auto& db = ws.core().db;
    int64_t pack = testing::insert_pack(db);
    int64_t mine = testing::insert_version(db, pack, 1, true);
    // The second version sits in the same pack, so a reader that filtered by pack instead of by
    // version would let its row through.
    int64_t other = testing::insert_version(db, pack, 2, false);
    std::string insert = std::string("INSERT INTO ") + c.table + " (version_id, sort_order, " +
                         c.columns + ") VALUES (?1, ?2, " + c.values + ")";
    // Rows a and c share sort_order 1 and so test the tie on id, while b and d are inserted after
    // a but must come before it. Row x, at -9, would lead the list if the version filter were
    // lost.
    struct Row {
      int64_t version;
      int64_t sort_order;
      const char* tag;
    } rows[] = {{mine, 1, "a"}, {mine, -1, "b"}, {other, -9, "x"}, {mine, 1, "c"}, {mine, 0, "d"}};
    std::vector<int64_t> ids;
    for (const auto& r : rows) {
      // The parameters are numbered, so the one bound tag fills ?3 wherever it stands, including
      // both places in the op_no expression.
      db.execute(insert, r.version, r.sort_order, std::string(r.tag));
      ids.push_back(db.last_insert_rowid());
    }
    // b (-1), d (0), then a and c (1) by id.
    EXPECT_EQ(c.ids(db, mine), (std::vector<int64_t>{ids[1], ids[4], ids[0], ids[3]}));
    // A version id that does not exist gives an empty list and no error.
    EXPECT_EQ(c.ids(db, 999), std::vector<int64_t>{});
  }
}

// These three readers do not fit the shared table: artwork and approvals are inserted here without
// a sort_order, and asset links need asset rows to point at.
TEST(VersionRowOrder, ArtworkApprovalsAndAssetLinksKeepTheirOwnOrders) {
  testing::TestWorkspace ws;
  auto& db = ws.core().db;
  int64_t pack = testing::insert_pack(db);
  int64_t v = testing::insert_version(db, pack, 1, false);
  // Placement 7 is written before placement 3, so the expected order 3, 7 cannot come from the
  // order of insertion.
  db.execute(
      "INSERT INTO tech_pack_artwork_placements (id, version_id, technique) VALUES (7, ?1, 'b'), "
      "(3, ?1, 'a')",
      v);
  // The approval with the lower id has the later time, so sorting by created_at would give 6, 5
  // and fail.
  db.execute(
      "INSERT INTO tech_pack_approvals (id, version_id, stage, decision, actor_role, created_at) "
      "VALUES (5, ?1, 's', 'approved', 'CEO', '2030-01-01'), (6, ?1, 's', 'rejected', 'CEO', "
      "'2020-01-01')",
      v);
  // The assets go in before the links that refer to them, as foreign key enforcement requires.
  db.exec(
      "INSERT INTO assets (id, kind, path) VALUES (1, 'reference', 'a'), (2, 'reference', 'b')");
  db.execute(
      "INSERT INTO tech_pack_assets (id, version_id, asset_id, role, sort_order) VALUES "
      "(10, ?1, 1, 'cover_render', 1), (11, ?1, 1, 'reference', 0), (12, ?1, 2, 'detail', 1)",
      v);
  EXPECT_EQ(ids_of<lab::load_version_artwork>(db, v), (std::vector<int64_t>{3, 7}));
  // By id, whatever their times say.
  EXPECT_EQ(ids_of<lab::load_version_sign_offs>(db, v), (std::vector<int64_t>{5, 6}));
  // Link 11 has sort_order 0 and leads; 10 and 12 both have 1 and follow by id.
  EXPECT_EQ(ids_of<lab::load_version_asset_links>(db, v), (std::vector<int64_t>{11, 10, 12}));
  auto link_rows = lab::load_version_asset_links(db, v);
  // One asset linked twice answers twice.
  EXPECT_EQ(link_rows[0].asset_id, link_rows[1].asset_id);
  // A link whose asset row is gone is left out.
  db.exec("PRAGMA foreign_keys = OFF; DELETE FROM assets WHERE id = 2; PRAGMA foreign_keys = ON");
  // Links 11 and 10 remain, both to asset 1. Link 12 still has its row, because enforcement was
  // off during the delete, but its asset can no longer be found.
  EXPECT_EQ(lab::load_version_asset_links(db, v).size(), 2u);
}

// A stored text that is not what its column holds fails the read, naming the
// version and the column, instead of being sealed as empty.
TEST(VersionDetailsRead, StoredJsonReadsAsWhatItHoldsOrFailsNamingItsColumn) {
  // The good cases also fix what reading preserves: a list keeps its stored order, object keys
  // come out sorted, 2.0 stays 2.0 and does not become 2, and a JSON null is a valid production
  // ratio.
  struct Case {
    const char* key_features_json;
    const char* production_ratio_json;
    std::vector<std::string> key_features;
    const char* production_ratio;
    const char* failure;  // the start of the error text, or "" when the row reads
  } cases[] = {
      {R"(["b","a"])", R"({"S":1,"M":2})", {"b", "a"}, R"({"M":2,"S":1})", ""},
      {"[]", "null", {}, "null", ""},
      {"[]", "[1,2.0]", {}, "[1,2.0]", ""},
      {"[1,2]", "{}", {}, "", "key_features_json does not hold a JSON list of texts"},
      {R"({"a":1})", "{}", {}, "", "key_features_json does not hold a JSON list of texts"},
      {"not json", "{}", {}, "", "key_features_json does not hold a JSON list of texts"},
      {"[]", "not json", {}, "", "production_ratio_json does not parse"},
      {"[]", R"({"S":1} x)", {}, "", "production_ratio_json does not parse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.key_features_json << " / " << c.production_ratio_json);
    testing::TestWorkspace ws;
    auto& db = ws.core().db;
    int64_t v = testing::insert_version(db, testing::insert_pack(db), 1, false);
    // The same text is bound to key_features_json and care_symbols_json. One expected list
    // therefore serves both, and when that text is bad the error must name key_features_json.
    db.execute(
        "INSERT INTO tech_pack_version_details (version_id, key_features_json, care_symbols_json, "
        "production_ratio_json) VALUES (?1, ?2, ?2, ?3)",
        v, std::string(c.key_features_json), std::string(c.production_ratio_json));
    if (*c.failure) {
      std::string text = testing::failure_text([&] { lab::load_version_details(db, v); });
      std::string expected =
          "500 internal: database error: tech pack version " + std::to_string(v) + ": " + c.failure;
      // Just the start is compared, so detail may follow it, such as a parser's own words. The
      // full text is printed on a mismatch.
      EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
      continue;
    }
    auto details = lab::load_version_details(db, v);
    // The result may be empty, so this stops the test before the dereferences below.
    ASSERT_TRUE(details);
    EXPECT_EQ(details->key_features, c.key_features);
    EXPECT_EQ(details->care_symbols, c.key_features);
    EXPECT_EQ(json::to_compact(details->production_ratio), c.production_ratio);
  }
}

TEST(VersionDetailsRead, FlagsAndNumbers) {
  testing::TestWorkspace ws;
  auto& db = ws.core().db;
  int64_t pack = testing::insert_pack(db);
  // Any stored value but 0 reads as true, so 2 counts as set. The flag also gives each version its
  // own number in the pack, 1 to 3.
  for (int64_t flag : {0, 1, 2}) {
    SCOPED_TRACE(flag);
    int64_t v = testing::insert_version(db, pack, flag + 1, false);
    db.execute(
        "INSERT INTO tech_pack_version_details (version_id, artwork_none_confirmed, "
        "shrinkage_max_pct) VALUES (?1, ?2, 3)",
        v, flag);
    auto details = lab::load_version_details(db, v);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->artwork_none_confirmed, flag != 0);
    // The 3 is written as an integer and must still read as the number 3.0. The season label is
    // left out of the insert and reads as absent.
    EXPECT_EQ(details->shrinkage_max_pct, 3.0);
    EXPECT_FALSE(details->season_label);
  }
}

}  // namespace
}  // namespace loomaris
