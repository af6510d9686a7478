// The styles of many ids at once: each existing style once, ascending id,
// across the batches the read is cut into; unknown ids and repeats add nothing.
#include <gtest/gtest.h>

#include "seasons/styles.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

TEST(GetStyles, ManyIdsAcrossBatchesEachOnceInOrder) {
  testing::TestWorkspace ws;
  db::Connection& db = ws.core().db;
  db.exec(
      "INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027');"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
      "INSERT INTO styles (id, season_id, code, name) SELECT i, 1, 'ST-' || i, 'Tee' FROM n;");
  std::vector<int64_t> ids;
  for (int64_t id = 1300; id >= 1; --id) ids.push_back(id);  // 100 unknown, all descending
  ids.push_back(7);
  ids.push_back(1200);
  const std::vector<seasons::Style> styles = seasons::get_styles(db, ids);
  ASSERT_EQ(styles.size(), 1200u);
  for (size_t i = 0; i < styles.size(); ++i) {
    ASSERT_EQ(styles[i].id, static_cast<int64_t>(i + 1));
    EXPECT_EQ(styles[i].code, "ST-" + std::to_string(i + 1));
  }
  EXPECT_TRUE(seasons::get_styles(db, {}).empty());
  EXPECT_TRUE(seasons::get_styles(db, {0, -3, 5000}).empty());
}

}  // namespace
}  // namespace loomaris
