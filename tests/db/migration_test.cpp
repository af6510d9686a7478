/*
 * Builds first-version databases, opens the workspace on them and checks what the move to version
 * 2 leaves behind. Typically make_v1 writes the base schema and some rows and lets go of the file,
 * open_once starts the workspace, which does the move, and the sqlite3 shell reads the result from
 * outside the process. Two packs are compared in full detail, a table of small documents covers
 * the reading rules, and further tests cover dangling rows, packs that already have versions, a
 * failure half-way and the copy made beforehand.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "api/open_workspace.hpp"
#include "api/schema_table.hpp"
#include "db/migrations.hpp"
#include "db_support.hpp"
#include "lab/legacy_pack_migration.hpp"
#include "lab/letter_code.hpp"
#include "text/number_text.hpp"

namespace loomaris {
namespace {

using testing::db_file;
using testing::dump;
using testing::golden;
using testing::kTableInfoQuery;
using testing::open_once;
using testing::read_text_file;
using testing::sqlite_shell;
using testing::TempDir;

// A first-version database: the base script and what the test puts in it.
void make_v1(const std::filesystem::path& db, const std::string& rows) {
  db::Connection c = db::Connection::open(db);
  db::create_first_version(c, api::schema_areas());
  c.exec(rows);
}

std::string backup_of(const std::filesystem::path& db) {
  return db.string() + ".pre-v2-backup";
}

// Covers both spellings of a measurement: Chest gives values by size label, Length a bare list
// that follows the size set in order. Length also has no code, and the fabric carries outer spaces
// that must survive.
const char* const kRichPack =
    R"({"poms":[{"name":"Chest","code":"A","values":{"S":20,"M":21.5}},)"
    R"({"name":"Length","vals":[28,29,30,31]}],"fabric":" Cotton twill ",)"
    R"("composition":"100% cotton","gsm":180,"wash":"Cold wash","ratio":{"S":1,"M":2},)"
    R"("notes":"keep ৳"})";

// Expected canonical text for pack 1, with sorted object keys. legacy_pack keeps the old
// document's values, so gsm is still 180 there, while the typed bom entry has 180.0. Length's 28,
// 29, 30, 31 land on S, M, L, XL, and its missing code becomes B, the second letter. The base size
// of the POMs is the entry at half the count: 4 / 2 = index 2, which is L.
const char* const kRichSnapshot =
    R"({"approvals":[],"artwork":[],"base_size":null,"bom":[{"component":" Cotton twill ",)"
    R"("composition":"100% cotton","group":"main fabric","gsm":180.0,"line_code":"F-01"}],)"
    R"("callouts":[],"chart":{"id":1,"name":"Men tops","version":1},"colourways":[],)"
    R"("compliance_mode":null,"construction":[],"details":{"care_text_en":"Cold wash",)"
    R"("production_ratio":{"M":2,"S":1}},"format":"loomaris-tech-pack","lab_tests":[],)"
    R"("legacy_pack":{"composition":"100% cotton","fabric":" Cotton twill ","gsm":180,)"
    R"("notes":"keep ৳","poms":[{"code":"A","name":"Chest","values":{"M":21.5,"S":20}},)"
    R"({"name":"Length","vals":[28,29,30,31]}],"ratio":{"M":2,"S":1},"wash":"Cold wash"},)"
    R"("lifecycle_status":"Draft","measurement_condition":null,"measurement_unit":"in",)"
    R"("poms":[{"base_size":"L","code":"A","method":"","name":"Chest","unit":"in",)"
    R"("values":{"M":21.5,"S":20.0}},{"base_size":"L","code":"B","method":"","name":"Length",)"
    R"("unit":"in","values":{"L":30.0,"M":29.0,"S":28.0,"XL":31.0}}],)"
    R"("provenance":"legacy_pack_json","qc_checkpoints":[],"schedule":[],)"
    R"("size_set":["S","M","L","XL"],"source":"ai","style":{"category_id":null,)"
    R"("code":"FX-PNJ-003","id":1,"lead_days":30,"moq_per_colour":50,"name":"Panjabi",)"
    R"("season_id":1,"target_price":2500.0},"version_label":"v1","version_no":1})";

// An unreadable pack document still yields a full snapshot: the lists are empty and legacy_pack is
// null, while status, source and style come from the table columns.
const char* const kBadJsonSnapshot =
    R"({"approvals":[],"artwork":[],"base_size":null,"bom":[],"callouts":[],"chart":null,)"
    R"("colourways":[],"compliance_mode":null,"construction":[],"details":{"care_text_en":null,)"
    R"("production_ratio":{}},"format":"loomaris-tech-pack","lab_tests":[],"legacy_pack":null,)"
    R"("lifecycle_status":"Issued for Proto","measurement_condition":null,)"
    R"("measurement_unit":"in","poms":[],"provenance":"legacy_pack_json","qc_checkpoints":[],)"
    R"("schedule":[],"size_set":[],"source":"human","style":{"category_id":null,)"
    R"("code":"FX-PNJ-003","id":1,"lead_days":30,"moq_per_colour":50,"name":"Panjabi",)"
    R"("season_id":1,"target_price":2500.0},"version_label":"v1","version_no":1})";

// The pack JSON is pasted into a single-quoted SQL literal, so kRichPack must not contain a single
// quote. The revision notes include near misses, such as the lower-case pack created, which must
// end as plain notes.
std::string rich_fixture_rows() {
  return std::string(R"SQL(
    INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027');
    INSERT INTO styles (id, season_id, code, name, target_price, moq_per_colour, lead_days)
      VALUES (1, 1, 'FX-PNJ-003', 'Panjabi', 2500, 50, 30);
    INSERT INTO size_charts (id, name, sizes_json, poms_json) VALUES (1, 'Men tops', '["S","M","L","XL"]', '[]');
    INSERT INTO tech_packs (id, style_id, chart_id, source, status, size_set_json, pack_json, updated_at)
      VALUES (1, 1, 1, 'ai', 'Draft', '["S","M","L","XL"]', ')SQL") +
         kRichPack + R"SQL(', '2025-01-02 03:04:05');
    INSERT INTO tech_packs (id, style_id, source, status, size_set_json, pack_json, locked)
      VALUES (2, 1, 'human', 'Issued for Proto', 'also bad', 'not json', 1);
    INSERT INTO tech_pack_revisions (tech_pack_id, version, note) VALUES
      (1, 'v0', 'Pack created'), (1, 'v0', 'Pack locked'), (1, 'v0', 'Pack unlocked'),
      (1, 'v0', 'Status changed to Issued for Proto'), (1, 'v0', 'pack created'),
      (1, 'v0', 'Pack locked again'), (2, 'v0', 'Status changed');
  )SQL";
}

TEST(Migration, VersionOneMovesToTwoWithCopyAndSealedSnapshots) {
  TempDir tmp;
  std::filesystem::path db = db_file(tmp.path());
  make_v1(db, rich_fixture_rows());
  std::string v1_dump = dump(db);

  open_once(tmp.path());

  // The copy is the version-1 database as it was.
  ASSERT_TRUE(std::filesystem::exists(backup_of(db)));
  // Compared as SQL dumps, so the copy must hold the same schema and rows but need not match byte
  // for byte.
  EXPECT_EQ(dump(backup_of(db)), v1_dump);
  EXPECT_EQ(sqlite_shell(backup_of(db), "PRAGMA integrity_check"), "ok\n");

  EXPECT_EQ(sqlite_shell(db, "SELECT value FROM schema_meta"), "2\n");
  // A migrated workspace ends with exactly the columns of a new one.
  EXPECT_EQ(sqlite_shell(db, kTableInfoQuery), golden("table_info.txt"));
  EXPECT_EQ(sqlite_shell(db, "PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(sqlite_shell(db, "PRAGMA foreign_key_check"), "");

  // quote() keeps NULL apart from empty text. Pack 2 is locked and has an issued status, yet its
  // version gets NULL for issued_at and locked_at: the move does not make up times.
  EXPECT_EQ(sqlite_shell(db,
                         "SELECT id, tech_pack_id, version_no, version_label, "
                         "lifecycle_status, source, quote(chart_id), quote(chart_version), "
                         "quote(chart_name), quote(base_size), size_set_json, change_summary, "
                         "quote(issued_at), quote(locked_at) FROM tech_pack_versions"),
            "1|1|1|v1|Draft|ai|1|1|'Men tops'|NULL|[\"S\",\"M\",\"L\",\"XL\"]|Migrated from "
            "the Phase 0 pack record|NULL|NULL\n"
            "2|2|1|v1|Issued for Proto|human|NULL|NULL|NULL|NULL|[]|Migrated from the Phase 0 "
            "pack record|NULL|NULL\n");
  EXPECT_EQ(sqlite_shell(db, "SELECT snapshot_json FROM tech_pack_versions ORDER BY id"),
            std::string(kRichSnapshot) + "\n" + kBadJsonSnapshot + "\n");
  // The seal is the SHA-256 of exactly the stored bytes.
  for (int id : {1, 2}) {
    std::string file = (tmp.path() / "snapshot.json").string();
    // writefile is a function of the sqlite3 shell. It stores the bare bytes, without the newline
    // that a printed SELECT would add and that would change the hash.
    sqlite_shell(db, "SELECT writefile('" + file +
                         "', CAST(snapshot_json AS BLOB)) FROM "
                         "tech_pack_versions WHERE id = " +
                         text::int_to_text(id));
    // The output starts with 64 hex digits, followed by the file name, so only the first 64
    // characters are compared.
    std::string sum = testing::run_command("sha256sum " + testing::shell_quote(file));
    EXPECT_EQ(sqlite_shell(db, "SELECT snapshot_hash FROM tech_pack_versions WHERE id = " +
                                   text::int_to_text(id)),
              sum.substr(0, 64) + "\n");
  }

  // Ordering by v.id shows the order of insertion. Chest's values come from an object and arrive
  // in key order, M before S; Length's come from a list and keep the order of the sizes.
  EXPECT_EQ(sqlite_shell(db,
                         "SELECT p.code, p.name, p.method, p.unit, p.base_size, p.graded, "
                         "p.sort_order, v.size_label, v.value FROM tech_pack_poms p JOIN "
                         "tech_pack_pom_values v ON v.pom_id = p.id ORDER BY v.id"),
            "A|Chest||in|L|1|0|M|21.5\nA|Chest||in|L|1|0|S|20.0\n"
            "B|Length||in|L|1|1|S|28.0\nB|Length||in|L|1|1|M|29.0\n"
            "B|Length||in|L|1|1|L|30.0\nB|Length||in|L|1|1|XL|31.0\n");
  // The fabric becomes line F-01, and the composition fills both specification and composition.
  // Pack 2 has no readable fabric and gets no line.
  EXPECT_EQ(sqlite_shell(db,
                         "SELECT version_id, line_code, group_name, component, "
                         "specification, composition, gsm, placement, unit, sort_order FROM "
                         "tech_pack_bom_lines"),
            "1|F-01|main fabric| Cotton twill |100% cotton|100% cotton|180.0|||0\n");
  EXPECT_EQ(sqlite_shell(db,
                         "SELECT version_id, care_text_en, production_ratio_json FROM "
                         "tech_pack_version_details"),
            "1|Cold wash|{\"M\":2,\"S\":1}\n");
  // The pack rows keep everything but gain their pointer and creation time.
  EXPECT_EQ(sqlite_shell(db,
                         "SELECT id, current_version_id, locked, draft_version_no, "
                         "created_at = updated_at, pack_json = 'not json' FROM tech_packs"),
            "1|1|0|1|1|0\n2|2|1|1|1|1\n");
  EXPECT_EQ(sqlite_shell(db, "SELECT count(*) FROM size_charts WHERE updated_at = ''"), "0\n");
  // Old revisions are tied to the one version made for their pack, though their own version text
  // said v0.
  EXPECT_EQ(sqlite_shell(db,
                         "SELECT tech_pack_id, version_id, event_type, note FROM "
                         "tech_pack_revisions ORDER BY id"),
            "1|1|created|Pack created\n1|1|locked|Pack locked\n1|1|unlocked|Pack unlocked\n"
            "1|1|status_changed|Status changed to Issued for Proto\n1|1|note|pack created\n"
            "1|1|note|Pack locked again\n2|2|status_changed|Status changed\n");

  // Later starts leave the database and the copy alone.
  std::string v2_dump = dump(db);
  std::string copy_bytes = read_text_file(backup_of(db));
  open_once(tmp.path());
  EXPECT_EQ(dump(db), v2_dump);
  EXPECT_EQ(read_text_file(backup_of(db)), copy_bytes);
}

// One pack per case, all moved in one start; each case reads back its version.
TEST(Migration, LegacyDocumentsAreReadAsDescribed) {
  struct Case {
    // Wins over the sizes in the pack document as soon as it yields a text label: a 1 and an M
    // give M, and the document's X is ignored. Empty or unreadable, it gives way to the document's
    // sizes. Entries that are not text are dropped from either.
    const char* size_set_json;
    // Under values an object is matched by label and a list by position; vals is read when values
    // is missing or is neither. An empty object therefore still hides vals. Entries that are not
    // numbers are skipped but keep their place: [20,null,22,23] over S, M, L gives S=20 and L=22,
    // and the 23 has no size.
    const char* pack_json;
    const char* sizes;    // the version's size_set_json
    // A missing code becomes the letter of the entry's place in the document, so after the skipped
    // 5 Rise is B while its sort order is 0. A code already taken is replaced by the first free
    // letter: A, A, B ends as A, B, C. A chest list adds a POM called Chest, unless one of that
    // name exists in any letter case. An entry with neither name nor code is dropped, but an empty
    // code is enough to keep it.
    const char* poms;     // base size, then code:name:sort[label=value,...] per POM
    // No line is expected for a blank fabric. A gsm given as text is not converted and comes out
    // NULL, and an empty composition stays empty while a missing one is NULL.
    const char* bom;      // component|detail|composition|gsm, or empty
    // A blank wash becomes NULL, and a ratio that is not an object becomes {}. With neither wash
    // nor ratio there is no row.
    const char* details;  // care text|ratio, or empty
  } cases[] = {
      {R"([1,"M"])", R"({"sizes":["X"]})", R"(["M"])", "", "", ""},
      {"[]", R"({"sizes":["S","M"]})", R"(["S","M"])", "", "", ""},
      {"nope", R"({"sizes":["S","M",3,"L"]})", R"(["S","M","L"])", "", "", ""},
      {R"(["S","M","L"])", R"({"poms":[{"name":"Waist","values":{"S":20,"M":"21","L":22}}]})",
       R"(["S","M","L"])", "M A:Waist:0[L=22.0,S=20.0]", "", ""},
      {R"(["S","M","L"])", R"({"poms":[{"name":"Hip","values":[20,null,22,23]}]})",
       R"(["S","M","L"])", "M A:Hip:0[S=20.0,L=22.0]", "", ""},
      {R"(["S"])", R"({"poms":[{"name":"Hem","values":{},"vals":[1]}]})", R"(["S"])", "S A:Hem:0[]",
       "", ""},
      {R"(["S","M"])", R"({"poms":[{"name":"Hem","values":"x","vals":[1,2]}]})", R"(["S","M"])",
       "M A:Hem:0[S=1.0,M=2.0]", "", ""},
      {"[]", R"({"poms":[{"name":"Waist"},{},{"code":""},{"name":"Hip","code":"H"}]})", "[]",
       " A:Waist:0[] ::1[] H:Hip:2[]", "", ""},
      {"[]", R"({"poms":[5,{"name":"Rise"}]})", "[]", " B:Rise:0[]", "", ""},
      {R"(["S","M","L"])", R"({"poms":[{"name":"Waist","code":"B"}],"chest":[36,38]})",
       R"(["S","M","L"])", "M B:Waist:0[] A:Chest:1[S=36.0,M=38.0]", "", ""},
      {R"(["S"])", R"({"poms":[{"name":"CHEST"}],"chest":[36]})", R"(["S"])", "S A:CHEST:0[]", "",
       ""},
      {"[]",
       R"({"poms":[{"name":"x","code":"A"},{"name":"y","code":"A"},{"name":"z","code":"B"}]})",
       "[]", " A:x:0[] B:y:1[] C:z:2[]", "", ""},
      {"[]", R"({"poms":[{"code":""},{"code":""}]})", "[]", " ::0[] A::1[]", "", ""},
      // A repeated size label keeps its first value instead of failing the move.
      {R"(["S","M","S"])", R"({"poms":[{"name":"Chest","values":[1,2,3]}]})", R"(["S","M","S"])",
       "M A:Chest:0[S=1.0,M=2.0]", "", ""},
      {R"(["S","S"])", R"({"chest":[36,38]})", R"(["S","S"])", "S A:Chest:0[S=36.0]", "", ""},
      {"[]", R"({"fabric":"   ","composition":"x","gsm":5})", "[]", "", "", ""},
      {"[]", R"({"fabric":"Twill","composition":"","gsm":"180"})", "[]", "", "Twill|||NULL", ""},
      {"[]", R"({"fabric":"Twill","gsm":150})", "[]", "", "Twill||NULL|150.0", ""},
      {"[]", R"({"wash":"Hand wash","ratio":[1]})", "[]", "", "", "Hand wash|{}"},
      {"[]", R"({"wash":"  ","ratio":{"S":1,"M":2}})", "[]", "", "", R"(NULL|{"M":2,"S":1})"},
      {"[]", "[1,2]", "[]", "", "", ""},
  };
  TempDir tmp;
  std::filesystem::path db = db_file(tmp.path());
  std::string rows =
      "INSERT INTO seasons (id, name) VALUES (1, 'S');"
      "INSERT INTO styles (id, season_id, code, name) VALUES (1, 1, 'C', 'N');";
  {
    db::Connection c = db::Connection::open(db);
    db::create_first_version(c, api::schema_areas());
    c.exec(rows);
    for (const Case& k : cases) {
      // No id is given, so the packs are numbered from 1 in the order of the cases, which the
      // counter in the reading loop relies on.
      c.execute("INSERT INTO tech_packs (style_id, size_set_json, pack_json) VALUES (1, ?1, ?2)",
                std::string(k.size_set_json), std::string(k.pack_json));
    }
  }
  CoreState core = api::open_workspace(tmp.path());
  int64_t pack = 0;
  for (const Case& k : cases) {
    ++pack;
    SCOPED_TRACE(k.pack_json);
    int64_t version =
        core.db.query_int64("SELECT current_version_id FROM tech_packs WHERE id = ?1", pack);
    EXPECT_EQ(core.db.query_opt_text("SELECT size_set_json FROM tech_pack_versions WHERE id = ?1",
                                     version),
              k.sizes);
    // A NULL base size would blank the whole string through ||, so an expectation that starts with
    // a space also shows that the base size is empty text, not NULL.
    EXPECT_EQ(core.db.query_opt_text(
                  "SELECT ifnull((SELECT base_size FROM tech_pack_poms WHERE version_id = ?1 "
                  "LIMIT 1) || ' ' || group_concat(code || ':' || name || ':' || sort_order || '[' "
                  "|| ifnull((SELECT group_concat(size_label || '=' || value, ',') FROM (SELECT * "
                  "FROM tech_pack_pom_values v WHERE v.pom_id = p.id ORDER BY v.id)), '') || ']', "
                  "' '), '') FROM (SELECT * FROM tech_pack_poms WHERE version_id = ?1 ORDER BY "
                  "sort_order) p",
                  version),
              k.poms);
    // A pack without a line gives no row, which the outer ifnull turns into empty text; the inner
    // ones keep a NULL column from blanking the others.
    EXPECT_EQ(
        core.db.query_opt_text("SELECT ifnull((SELECT component || '|' || specification || '|' || "
                               "ifnull(composition, 'NULL') || '|' || ifnull(gsm, 'NULL') FROM "
                               "tech_pack_bom_lines WHERE version_id = ?1), '')",
                               version),
        k.bom);
    EXPECT_EQ(core.db.query_opt_text(
                  "SELECT ifnull((SELECT ifnull(care_text_en, 'NULL') || '|' || "
                  "production_ratio_json FROM tech_pack_version_details WHERE version_id = ?1), "
                  "'')",
                  version),
              k.details);
  }
}

// Rows left dangling while foreign keys were off: the pack still moves. A
// missing chart stays in the snapshot only, since the version row may not
// reference it; otherwise the move would fail at every start.
TEST(Migration, MissingStyleOrChartRowStillMoves) {
  TempDir tmp;
  std::filesystem::path db = db_file(tmp.path());
  // Foreign keys have to be off on this connection, or the inserts naming style 99 and chart 42
  // would be refused.
  make_v1(db,
          "PRAGMA foreign_keys = OFF;"
          "INSERT INTO tech_packs (id, style_id) VALUES (1, 99);"
          "INSERT INTO tech_packs (id, style_id, chart_id) VALUES (2, 99, 42);");
  open_once(tmp.path());
  EXPECT_EQ(sqlite_shell(db, "SELECT value FROM schema_meta"), "2\n");
  // json_type gives the word null for a style key that is present with a JSON null; an absent key
  // would print as nothing.
  EXPECT_EQ(sqlite_shell(db,
                         "SELECT tech_pack_id, version_label, json_type(snapshot_json, '$.style'), "
                         "json_extract(snapshot_json, '$.chart'), quote(chart_id), "
                         "quote(chart_version), quote(chart_name) FROM tech_pack_versions "
                         "ORDER BY id"),
            "1|v1|null||NULL|NULL|NULL\n"
            "2|v1|null|{\"id\":42,\"name\":null,\"version\":null}|NULL|NULL|NULL\n");
  // The pack row keeps its dangling chart 42; only the new version row drops the reference.
  EXPECT_EQ(sqlite_shell(db, "SELECT current_version_id, chart_id FROM tech_packs ORDER BY id"),
            "1|\n2|42\n");
}

// The probe reads by id: the index on (tech_pack_id, version_no) would hand out
// version 1 (id 7) first.
TEST(Migration, PackWithAVersionOnlyGetsItsFirstVersionAsPointer) {
  TempDir tmp;
  std::filesystem::path db = db_file(tmp.path());
  {
    db::Connection c = db::Connection::open(db);
    db::create_first_version(c, api::schema_areas());
    // Adds the version-2 tables ahead of the move, so that a pack can already own versions when it
    // runs.
    db::create_version2_tables(c, api::schema_areas());
    c.exec(R"SQL(
      INSERT INTO seasons (id, name) VALUES (1, 'S');
      INSERT INTO styles (id, season_id, code, name) VALUES (1, 1, 'C', 'N');
      INSERT INTO tech_packs (id, style_id, pack_json) VALUES (1, 1, '{"fabric":"Silk"}');
      INSERT INTO tech_pack_versions (id, tech_pack_id, version_no, version_label, lifecycle_status, source)
        VALUES (7, 1, 1, 'v1', 'Draft', 'ai'), (3, 1, 2, 'v2', 'Draft', 'ai');
      INSERT INTO tech_pack_revisions (tech_pack_id, version, note) VALUES (1, 'v0', 'Pack created');
    )SQL");
  }
  open_once(tmp.path());
  EXPECT_EQ(sqlite_shell(db, "SELECT current_version_id FROM tech_packs"), "3\n");
  // A pack that has versions is not converted again: no third version appears, and its Silk fabric
  // gives no BOM line.
  EXPECT_EQ(sqlite_shell(db, "SELECT count(*) FROM tech_pack_versions"), "2\n");
  EXPECT_EQ(sqlite_shell(db, "SELECT count(*) FROM tech_pack_bom_lines"), "0\n");
  // The old revision stays unlinked, and its Pack created is a plain note here, unlike in a pack
  // that gets its first version in the move.
  EXPECT_EQ(sqlite_shell(db, "SELECT quote(version_id), event_type FROM tech_pack_revisions"),
            "NULL|note\n");
}

TEST(Migration, FailureHalfWayLeavesVersionOneAsItWas) {
  TempDir tmp;
  std::filesystem::path db = db_file(tmp.path());
  // The first pack moves cleanly; the second one's style code is not text,
  // which stops the move after the first pack's rows were written.
  make_v1(db, rich_fixture_rows() +
                  "INSERT INTO styles (id, season_id, code, name) VALUES (2, 1, X'00', 'Bad');"
                  "INSERT INTO tech_packs (id, style_id) VALUES (3, 2);");
  std::string before = dump(db);
  try {
    open_once(tmp.path());
    ADD_FAILURE() << "the move succeeded";
  } catch (const CoreError& e) {
    EXPECT_EQ(e.kind(), CoreErrorKind::Sql) << e.display();
  }
  // Equal dumps mean that the rows of the packs moved first and the new tables were all rolled
  // back.
  EXPECT_EQ(dump(db), before);
  EXPECT_EQ(sqlite_shell(db, "SELECT value FROM schema_meta"), "1\n");
  // The copy is made before the move, so it is there even though the move failed.
  EXPECT_EQ(dump(backup_of(db)), before);

  // Once the data is mended, the next start moves it.
  sqlite_shell(db, "UPDATE styles SET code = 'OK' WHERE id = 2");
  open_once(tmp.path());
  EXPECT_EQ(sqlite_shell(db,
                         "SELECT value FROM schema_meta; SELECT count(*) FROM "
                         "tech_pack_versions"),
            "2\n3\n");
}

TEST(Migration, PreMigrationCopyIsTakenOnceAndSafely) {
  {
    // An existing copy is never overwritten.
    TempDir tmp;
    std::filesystem::path db = db_file(tmp.path());
    make_v1(db, "");
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the start.
    std::ofstream(backup_of(db)) << "an older copy";
    open_once(tmp.path());
    EXPECT_EQ(read_text_file(backup_of(db)), "an older copy");
    EXPECT_EQ(sqlite_shell(db, "SELECT value FROM schema_meta"), "2\n");
  }
  {
    // A single quote in the path.
    TempDir tmp;
    // The quote would end an SQL string early if the path were pasted in unescaped.
    std::filesystem::path dir = tmp.path() / "it's here";
    std::filesystem::create_directories(dir);
    make_v1(db_file(dir), "");
    open_once(dir);
    EXPECT_EQ(sqlite_shell(backup_of(db_file(dir)), "SELECT value FROM schema_meta"), "1\n");
  }
  {
    // A copy cut short (the file size limit stands in for a full disk) stops the
    // start and leaves no file behind, so the next start takes a whole copy.
    TempDir tmp;
    std::filesystem::path db = db_file(tmp.path());
    // hex() doubles 100000 random bytes to 200000 characters, so the database is well above the
    // size limit set below.
    make_v1(db, "INSERT INTO app_settings VALUES ('filler', hex(randomblob(100000)));");
    std::string before = dump(db);
    int status = 0;
    // Ignoring XFSZ lets a write beyond the limit fail with an error instead of killing the
    // process, so the program's own clean-up is put to the test. The limit holds only for this
    // shell and its children, not for the test itself. The echo supplies one empty line and then
    // end of input, so the program does not wait for more.
    testing::run_command("trap '' XFSZ; ulimit -f 64; echo '' | " + std::string(LOOMARIS_BIN_DIR) +
                             "/loomaris-api " + testing::shell_quote(tmp.path().string()) + " 2>&1",
                         &status);
    EXPECT_NE(status, 0);
    EXPECT_FALSE(std::filesystem::exists(backup_of(db)));
    EXPECT_EQ(sqlite_shell(db, "SELECT value FROM schema_meta"), "1\n");
    open_once(tmp.path());
    // A failed EXPECT_EQ would print both dumps, each over 200000 characters; this form prints
    // only the message.
    EXPECT_TRUE(dump(backup_of(db)) == before) << "the copy is not the whole database";
  }
  {
    // A file that is not a database stops the start with SQLite's error and stays as it is.
    TempDir tmp;
    std::filesystem::path db = db_file(tmp.path());
    std::string junk(4096, 'x');
    std::ofstream(db, std::ios::binary) << junk;
    try {
      open_once(tmp.path());
      ADD_FAILURE() << "opened a file that is not a database";
    } catch (const CoreError& e) {
      EXPECT_EQ(e.display(), "database error: file is not a database");
    }
    EXPECT_EQ(read_text_file(db), junk);
    EXPECT_FALSE(std::filesystem::exists(backup_of(db)));
  }
}

TEST(Migration, LetterCodesAndRevisionEvents) {
  // Letters count without a zero, as spreadsheet columns do: 26 is Z, 27 = 1 * 26 + 1 is AA, 52 =
  // 1 * 26 + 26 is AZ, and 703 = 1 * 676 + 1 * 26 + 1 is AAA.
  struct {
    int64_t n;
    const char* code;
  } codes[] = {{1, "A"},   {26, "Z"},  {27, "AA"},  {28, "AB"},
               {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
  for (const auto& c : codes) EXPECT_EQ(lab::letter_code(c.n), c.code) << c.n;
  struct {
    const char* note;
    const char* event;
  } events[] = {{"Pack created", "created"},
                {"Pack locked", "locked"},
                {"Pack unlocked", "unlocked"},
                {"Status changed", "status_changed"},
                {"Status changed: x", "status_changed"},
                {"status changed", "note"},
                {"PACK LOCKED", "note"},
                {"Pack unlocked.", "note"},
                {"", "note"}};
  // Created, locked and unlocked need the exact note, so an added full stop makes it a plain note;
  // Status changed only has to open the text. Letter case matters in both.
  for (const auto& e : events) EXPECT_EQ(lab::revision_event_for_note(e.note), e.event) << e.note;
}

}  // namespace
}  // namespace loomaris
