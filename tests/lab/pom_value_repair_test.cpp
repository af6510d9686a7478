// The start-up repair of size values whose display form reads as another
// number than the value stored beside it (left by an earlier quick edit): the
// display form stays and the number follows it, so the pack saves again; only
// working versions are touched, and a busy workspace is left for a later start.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "db/migrations.hpp"
#include "lab/schema.hpp"
#include "lab/section_fixture.hpp"
#include "support/shell_write_lock.hpp"

namespace loomaris {
namespace {

// One POM with a display form at each size: S typed as "20 1/2", M as "21 ½",
// and L as "22" (a plain decimal kept as typed).
constexpr std::string_view kPoms =
    R"({"poms":[{"code":"CH","name":"Chest","values":{"S":{"value":20.5,"display_value":"20 1/2"},"M":{"value":21.5,"display_value":"21 ½"}}}]})";

struct Bench {
  testing::SectionBench bench;
  Bench() {
    EXPECT_EQ(bench.outcome("poms", kPoms), "ok");
    // As the old quick edit left them: S's number changed under its old form,
    // M's display form is no measurement at all.
    bench.db().exec(
        "UPDATE tech_pack_pom_values SET value = 21 WHERE size_label = 'S'; UPDATE "
        "tech_pack_pom_values SET display_value = 'about 21' WHERE size_label = 'M'");
  }
  std::string values() {
    return bench.shell(
        "SELECT size_label || ' ' || value || ' ' || display_value FROM tech_pack_pom_values "
        "ORDER BY size_label");
  }
};

// The lab's start rows, as a start runs them: one transaction that never waits.
void repair_as_a_start_does(db::Connection& db) {
  const db::AreaSchema lab_area = lab::area_schema();
  db::keep_start_rows(db, std::span(&lab_area, 1));
}

constexpr const char* kStale = "'M 21.5 about 21'\n'S 21.0 20 1/2'\n";
constexpr const char* kRepaired = "'M 21.5 about 21'\n'S 20.5 20 1/2'\n";

TEST(PomValueRepair, TheNumberFollowsTheDisplayFormOfAWorkingVersion) {
  Bench b;
  ASSERT_EQ(b.values(), kStale);
  const std::string seal = b.bench.seal();
  repair_as_a_start_does(b.bench.db());
  EXPECT_EQ(b.values(), kRepaired);
  EXPECT_NE(b.bench.seal(), seal);  // the working version's snapshot holds the number
  // A second run finds nothing and writes nothing.
  const std::string resealed = b.bench.seal();
  repair_as_a_start_does(b.bench.db());
  EXPECT_EQ(b.values(), kRepaired);
  EXPECT_EQ(b.bench.seal(), resealed);
}

TEST(PomValueRepair, AFrozenVersionKeepsItsRows) {
  Bench b;
  b.bench.db().exec("UPDATE tech_pack_versions SET issued_at = datetime('now')");
  repair_as_a_start_does(b.bench.db());
  EXPECT_EQ(b.values(), kStale);
}

TEST(PomValueRepair, ABusyWorkspaceIsLeftForALaterStart) {
  Bench b;
  {
    testing::ShellWriteLock lock(b.bench.ws().dir() / "loomaris.db");
    EXPECT_NO_THROW(repair_as_a_start_does(b.bench.db()));
    EXPECT_EQ(b.values(), kStale);
  }
  repair_as_a_start_does(b.bench.db());
  EXPECT_EQ(b.values(), kRepaired);
}

// The driver's start repairs them: the values as the pack view then gives
// them save again.
TEST(PomValueRepair, AStartRepairsThem) {
  Bench b;
  const std::string pack = std::to_string(b.bench.pack());
  b.bench.ws().close();
  const std::string get = R"({"method":"GET","path":"/api/v1/tech-packs/)" + pack + R"("})";
  int status = 0;
  auto replies = testing::run_driver(b.bench.ws().dir(), get + "\n", &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_NE(replies[0].find("\"status\":200"), std::string::npos) << replies[0];
  EXPECT_EQ(b.values(), kRepaired);
}

}  // namespace
}  // namespace loomaris
