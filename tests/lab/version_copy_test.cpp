// Copying a version's rows, checked through the sqlite3 shell: every copied
// value keeps its storage class, links point at the copies, a link into
// nothing the copy holds becomes NULL, approvals stay behind.
#include <gtest/gtest.h>

#include "lab/lab_fixture.hpp"
#include "lab/version_copy.hpp"

namespace loomaris {
namespace {

// The sqlite3 shell's quoted output of a query on the workspace file.
std::string shell(const testing::TestWorkspace& ws, const std::string& sql) {
  return testing::run_command("sqlite3 -quote " +
                              testing::shell_quote((ws.dir() / "loomaris.db").string()) + " " +
                              testing::shell_quote(sql) + " 2>&1");
}

// Every column of the table but its ids and its link column, for one version.
std::string rows_of(const testing::TestWorkspace& ws, db::Connection& db, const std::string& table,
                    const std::string& link, int64_t version) {
  auto names = db.query_rows(
      "SELECT name FROM pragma_table_info(?1) ORDER BY cid",
      [](const db::Statement& r) { return r.get_text(0); }, table);
  std::string columns;
  for (const auto& n : names) {
    if (n == "id" || n == "version_id" || n == link) continue;
    columns += (columns.empty() ? "" : ", ") + n;
  }
  return shell(ws, "SELECT " + columns + " FROM " + table +
                       " WHERE version_id = " + std::to_string(version) + " ORDER BY rowid");
}

TEST(VersionCopy, EveryRowIsCopiedWithItsValuesAndItsLinksRemapped) {
  testing::TestWorkspace ws;
  auto& db = ws.core().db;
  db.exec(testing::read_file(testing::lab_golden_dir() / "rows_fixture.sql"));
  // A stored text in a REAL column travels as text; a link to a colourway of
  // another version has nothing to point at in the copy.
  db.exec(
      "INSERT INTO tech_pack_colourways (id, version_id, name) VALUES (50, 2, 'Other');"
      "UPDATE tech_pack_bom_lines SET gsm = 'heavy', colourway_id = 50 WHERE id = 2;");
  int64_t target = testing::insert_version(db, 1, 9, false);
  {
    db::Transaction tx(db);
    lab::copy_version_children(db, 1, target);
    tx.commit();
  }

  struct Table {
    const char* name;
    const char* link;
  } tables[] = {
      {"tech_pack_colourways", ""},
      {"tech_pack_poms", ""},
      {"tech_pack_bom_lines", "colourway_id"},
      {"tech_pack_construction_ops", "thread_bom_line_id"},
      {"tech_pack_callouts", "construction_op_id"},
      {"tech_pack_artwork_placements", ""},
      {"tech_pack_qc_checkpoints", ""},
      {"tech_pack_lab_tests", ""},
      {"tech_pack_sample_schedule", ""},
      {"tech_pack_assets", ""},
      {"tech_pack_version_details", ""},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.name);
    std::string source = rows_of(ws, db, t.name, t.link, 1);
    EXPECT_NE(source, "");
    EXPECT_EQ(rows_of(ws, db, t.name, t.link, target), source);
  }
  EXPECT_EQ(shell(ws, "SELECT gsm FROM tech_pack_bom_lines WHERE version_id = " +
                          std::to_string(target) + " AND line_code = 'T-01'"),
            "'heavy'\n");

  auto per_version = [&](const std::string& sql, int64_t version) {
    std::string text = sql;
    for (size_t at; (at = text.find("$V")) != std::string::npos;) {
      text.replace(at, 2, std::to_string(version));
    }
    return shell(ws, text);
  };
  const std::string pom_values =
      "SELECT p.code, v.size_label, v.value, v.display_value FROM tech_pack_pom_values v "
      "JOIN tech_pack_poms p ON p.id = v.pom_id WHERE p.version_id = $V ORDER BY v.id";
  // Each link named by the codes at both ends, both ends in the same version.
  const std::string links =
      "SELECT 'bom', b.line_code, c.name FROM tech_pack_bom_lines b JOIN tech_pack_colourways c "
      "ON c.id = b.colourway_id AND c.version_id = $V WHERE b.version_id = $V "
      "UNION ALL SELECT 'op', o.op_no, b.line_code FROM tech_pack_construction_ops o "
      "JOIN tech_pack_bom_lines b ON b.id = o.thread_bom_line_id AND b.version_id = $V "
      "WHERE o.version_id = $V "
      "UNION ALL SELECT 'callout', c.callout_code, o.op_no FROM tech_pack_callouts c "
      "JOIN tech_pack_construction_ops o ON o.id = c.construction_op_id AND o.version_id = $V "
      "WHERE c.version_id = $V "
      "UNION ALL SELECT 'callout_bom', c.callout_code, b.line_code FROM "
      "tech_pack_callout_bom_lines l "
      "JOIN tech_pack_callouts c ON c.id = l.callout_id AND c.version_id = $V "
      "JOIN tech_pack_bom_lines b ON b.id = l.bom_line_id AND b.version_id = $V ORDER BY 1, 2, 3";
  EXPECT_EQ(per_version(pom_values, target), per_version(pom_values, 1));
  EXPECT_EQ(per_version(links, 1),
            "'bom','F-01','Indigo \"Night\" — নীল'\n'callout','D-01',10\n"
            "'callout_bom','D-01','F-01'\n'callout_bom','D-01','T-01'\n'op',10,'T-01'\n");
  EXPECT_EQ(per_version(links, target), per_version(links, 1));
  EXPECT_EQ(per_version("SELECT quote(colourway_id) FROM tech_pack_bom_lines WHERE version_id = $V "
                        "AND line_code = 'T-01'",
                        target),
            "'NULL'\n");
  EXPECT_EQ(per_version("SELECT COUNT(*) FROM tech_pack_approvals WHERE version_id = $V", target),
            "0\n");
  // The source is untouched.
  EXPECT_EQ(per_version("SELECT COUNT(*) FROM tech_pack_bom_lines WHERE version_id = $V", 1),
            "2\n");
}

TEST(VersionCopy, AnEmptyVersionCopiesToNothing) {
  testing::TestWorkspace ws;
  auto& db = ws.core().db;
  int64_t pack = testing::insert_pack(db);
  int64_t source = testing::insert_version(db, pack, 1, true);
  int64_t target = testing::insert_version(db, pack, 2, false);
  lab::copy_version_children(db, source, target);
  EXPECT_EQ(shell(ws,
                  "SELECT (SELECT COUNT(*) FROM tech_pack_colourways) + (SELECT COUNT(*) FROM "
                  "tech_pack_version_details) + (SELECT COUNT(*) FROM tech_pack_assets)"),
            "0\n");
}

}  // namespace
}  // namespace loomaris
