// The reads of one pack find its rows through an index: every statement the
// pack requests run is traced as SQLite runs it, and the sqlite3 shell's
// EXPLAIN QUERY PLAN of each must name no full scan of a table. Only the
// pack list's own query reads every pack.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "json/strict_reader.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/pack_builder.hpp"
#include "lab/starter/seed.hpp"
#include "lab/working_version.hpp"
#include "support/replies.hpp"
#include "support/statement_trace.hpp"

namespace loomaris {
namespace {

using testing::StatementTrace;

bool starts_with_word(const std::string& sql, std::string_view word) {
  return sql.size() >= word.size() &&
         std::equal(word.begin(), word.end(), sql.begin(),
                    [](char a, char b) { return a == std::toupper(b); });
}

// Statements with a plan: reads, changes and their lookups.
bool has_plan(const std::string& sql) {
  for (std::string_view word : {"SELECT", "UPDATE", "DELETE", "INSERT", "WITH"}) {
    if (starts_with_word(sql, word)) return true;
  }
  return false;
}

// The list is the one read of every pack.
bool reads_every_pack(const std::string& sql) {
  return sql.find("FROM tech_packs p JOIN styles s ON s.id = p.style_id") != std::string::npos;
}

// The plan lines of each statement, as the sqlite3 shell explains them on the
// workspace file; answers "statement\n  plan line" for each full scan.
std::string full_scans(const std::filesystem::path& workspace, const std::set<std::string>& texts) {
  std::ostringstream script;
  std::vector<const std::string*> explained;
  for (const auto& sql : texts) {
    if (!has_plan(sql) || reads_every_pack(sql)) continue;
    explained.push_back(&sql);
    script << "SELECT '@@@@';\nEXPLAIN QUERY PLAN " << sql << ";\n";
  }
  const std::string output = testing::workspace_sqlite(workspace, script.str());
  std::set<std::string> tables;
  std::istringstream names(
      testing::workspace_sqlite(workspace, "SELECT name FROM sqlite_master WHERE type = 'table'"));
  for (std::string name; std::getline(names, name);) tables.insert(name);
  std::string found;
  std::istringstream lines(output);
  std::string line;
  size_t index = 0;
  const std::string* current = nullptr;
  while (std::getline(lines, line)) {
    if (line == "@@@@") {
      current = index < explained.size() ? explained[index++] : nullptr;
      continue;
    }
    const size_t scan = line.find("SCAN ");
    if (scan == std::string::npos || !current) continue;
    // A scan of a list built inside the statement (a constant row, a
    // subquery, a table expression of its own WITH) is not a table's.
    std::string scanned = line.substr(scan + 5);
    scanned = scanned.substr(0, scanned.find(' '));
    if (!tables.contains(scanned)) continue;
    found += *current + "\n  " + line + "\n";
  }
  EXPECT_EQ(index, explained.size()) << output;
  return found;
}

class QueryPlans : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& db = ws.core().db;
    db.exec(
        "INSERT INTO users (id, username, role, password_hash) VALUES (7, 'nadia', 'Designer', "
        "'x')");
    // A pack of every section beside packs stocked as new ones are.
    pack = testing::insert_pack(db);
    testing::fill_version(db, pack, lab::create_first_working_version(db, pack));
    for (int i = 0; i < 3; ++i) {
      const int64_t other = testing::insert_pack(db);
      lab::seed_tech_pack_starter_content(db, other, "Linen shirt", std::nullopt, std::nullopt,
                                          std::nullopt);
    }
  }
  testing::TestWorkspace ws;
  int64_t pack = 0;
};

TEST_F(QueryPlans, OnePacksRequestsScanNoTable) {
  const std::string id = std::to_string(pack);
  std::string poms = R"({"actor_id":7,"poms":[)";
  for (int p = 0; p < 3; ++p) {
    poms += std::string(p ? "," : "") + R"({"code":"P)" + std::to_string(p) +
            R"(","name":"Chest","base_size":"M","graded":false,"values":{"XS":50,"S":50,"M":50}})";
  }
  poms += "]}";
  const struct {
    const char* name;
    const char* method;
    std::string path;
    std::optional<std::string> body;
  } requests[] = {
      {"the pack list", "GET", "/api/v1/tech-packs", std::nullopt},
      {"the pack view", "GET", "/api/v1/tech-packs/" + id, std::nullopt},
      {"the style's pack", "GET", "/api/v1/styles/1/tech-pack", std::nullopt},
      {"the readiness check", "GET", "/api/v1/tech-packs/" + id + "/validate", std::nullopt},
      {"the versions", "GET", "/api/v1/tech-packs/" + id + "/versions", std::nullopt},
      {"the revisions", "GET", "/api/v1/tech-packs/" + id + "/revisions", std::nullopt},
      {"the pack's quotation packets", "GET", "/api/v1/tech-packs/" + id + "/rfq-packets",
       std::nullopt},
      {"a POM save", "PUT", "/api/v1/tech-packs/" + id + "/poms", poms},
      {"a colourway save", "PUT", "/api/v1/tech-packs/" + id + "/colourways",
       R"({"actor_id":7,"colourways":[{"name":"Indigo"}]})"},
      {"a freeze", "POST", "/api/v1/tech-packs/" + id + "/versions", R"({"actor_id":7})"},
      {"the view after the freeze", "GET", "/api/v1/tech-packs/" + id, std::nullopt},
  };
  for (const auto& r : requests) {
    SCOPED_TRACE(r.name);
    std::set<std::string> texts;
    {
      StatementTrace trace(ws.core().db);
      std::optional<Json> body;
      if (r.body) body = json::parse_strict(*r.body);
      ApiReply reply = ws.call(r.method, r.path, body);
      ASSERT_LT(reply.status, 300) << testing::error_message(reply);
      texts = trace.take();
    }
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(full_scans(ws.dir(), texts), "");
  }
}

// The test sees a scan when there is one: without its index, a section read
// of one version goes through the whole table.
TEST_F(QueryPlans, ADroppedIndexIsSeen) {
  ws.core().db.exec("DROP INDEX tech_pack_colourways_version");
  std::set<std::string> texts;
  {
    StatementTrace trace(ws.core().db);
    ASSERT_EQ(ws.call("GET", "/api/v1/tech-packs/" + std::to_string(pack)).status, 200);
    texts = trace.take();
  }
  EXPECT_NE(full_scans(ws.dir(), texts).find("SCAN tech_pack_colourways"), std::string::npos);
}

}  // namespace
}  // namespace loomaris
