// The pack list's readiness figures are kept in the workspace between lists:
// after each kind of change they depend on, the next list shows the figures
// of the readiness check run afresh (GET …/validate), lists in between answer
// the same bytes, a new start reads the kept figures, and a kept row that
// differs from the pack in any one input is worked out again.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "json/reply_body.hpp"
#include "json/strict_reader.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/pack_builder.hpp"
#include "lab/working_version.hpp"
#include "support/replies.hpp"
#include "support/shell_write_lock.hpp"

namespace loomaris {
namespace {

struct Figures {
  size_t blockers = 0;
  size_t warnings = 0;
  bool operator==(const Figures&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Figures& f) {
  return out << f.blockers << " blocker(s), " << f.warnings << " warning(s)";
}

class ListFigures : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& db = ws.core().db;
    pack = testing::insert_pack(db);
    testing::fill_version(db, pack, lab::create_first_working_version(db, pack));
    // A second pack, listed beside it and left alone.
    other = testing::insert_pack(db);
    testing::fill_version(db, other, lab::create_first_working_version(db, other));
  }

  Figures listed(int64_t id) {
    ApiReply reply = ws.call("GET", "/api/v1/tech-packs");
    EXPECT_EQ(reply.status, 200);
    for (const auto& row : reply.body["tech_packs"]) {
      if (row["id"] == id) return {row["blockers"], row["warnings"]};
    }
    ADD_FAILURE() << "pack " << id << " is not listed";
    return {};
  }
  Figures checked(int64_t id) {
    ApiReply reply = ws.call("GET", "/api/v1/tech-packs/" + std::to_string(id) + "/validate");
    EXPECT_EQ(reply.status, 200);
    const Json& v = reply.body["validation"];
    return {v["blockers"].size(), v["warnings"].size()};
  }
  void put(const std::string& path, const std::string& body) {
    ApiReply reply = ws.call("PUT", "/api/v1/tech-packs/" + std::to_string(pack) + path,
                             json::parse_strict(body));
    ASSERT_EQ(reply.status, 200) << testing::error_message(reply);
  }

  testing::TestWorkspace ws;
  int64_t pack = 0;
  int64_t other = 0;
};

TEST_F(ListFigures, EachChangeTheyDependOnShowsInTheNextList) {
  auto& db = ws.core().db;
  const std::string sizes_and_one_more = R"({"size_set":["XS","S","M","5XL"]})";
  const struct {
    const char* name;
    std::function<void()> change;
    Figures expected;
  } steps[] = {
      {"the filled pack", [] {}, {0, 0}},
      // Two findings of the colourway that has neither standard nor lab dip.
      {"a section saved",
       [&] { put("/colourways", R"({"colourways":[{"name":"Plain"}]})"); },
       {0, 2}},
      // The header edit seals nothing new: each POM now misses a size.
      {"the pack's size set edited", [&] { put("", sizes_and_one_more); }, {2, 2}},
      {"the version's chart copied",
       [&] {
         db.exec(
             "INSERT INTO size_charts (id, name, sizes_json, poms_json, version) VALUES (5, "
             "'Mens', '[]', '[]', 3); UPDATE tech_pack_versions SET chart_id = 5, chart_version "
             "= 3 WHERE id = (SELECT current_version_id FROM tech_packs WHERE id = 1)");
       },
       {2, 2}},
      {"the chart moved on", [&] { db.exec("UPDATE size_charts SET version = 4"); }, {2, 3}},
      {"the chart archived", [&] { db.exec("UPDATE size_charts SET archived = 1"); }, {2, 2}},
      {"the section emptied again", [&] { put("/colourways", R"({"colourways":[]})"); }, {2, 1}},
  };
  ASSERT_EQ(pack, 1);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.change();
    EXPECT_EQ(listed(pack), s.expected);
    EXPECT_EQ(checked(pack), s.expected);
    EXPECT_EQ(listed(other), (Figures{0, 0}));
  }
}

TEST_F(ListFigures, ListsInBetweenAnswerTheSameBytes) {
  const std::string first = json::body_text(ws.call("GET", "/api/v1/tech-packs"));
  EXPECT_EQ(json::body_text(ws.call("GET", "/api/v1/tech-packs")), first);
  EXPECT_EQ(json::body_text(ws.call("GET", "/api/v1/tech-packs?season=1&q=st")), first);
}

// A kept row is read as it stands after a start: marked with figures no
// check gives, the driver lists them.
TEST_F(ListFigures, ANewStartReadsTheKeptFigures) {
  ASSERT_EQ(listed(pack), (Figures{0, 0}));
  ws.core().db.execute(
      "UPDATE tech_pack_readiness_figures SET blockers = 7, warnings = 9 WHERE tech_pack_id = ?1",
      pack);
  std::vector<std::string> lines =
      testing::run_driver(ws.dir(), R"({"method":"GET","path":"/api/v1/tech-packs"})"
                                    "\n");
  ASSERT_EQ(lines.size(), 1u);
  Json rows = json::parse_strict(lines[0])["body"]["tech_packs"];
  ASSERT_EQ(rows.size(), 2u);
  for (const Json& row : rows) {
    const bool marked = row["id"] == pack;
    EXPECT_EQ(row["blockers"], marked ? 7 : 0);
    EXPECT_EQ(row["warnings"], marked ? 9 : 0);
  }
}

// Each input of the kept row, changed alone, no longer matches the pack: the
// check runs again, and its figures replace the row's.
TEST_F(ListFigures, AKeptRowThatDiffersInAnyInputIsWorkedOutAgain) {
  auto& db = ws.core().db;
  db.exec(
      "INSERT INTO size_charts (id, name, sizes_json, poms_json, version) VALUES (5, 'Mens', "
      "'[]', '[]', 3); UPDATE tech_pack_versions SET chart_id = 5, chart_version = 3 WHERE id = "
      "(SELECT current_version_id FROM tech_packs WHERE id = 1)");
  ASSERT_EQ(pack, 1);
  const Figures truth = checked(pack);
  const char* const changes[] = {
      "rules = rules + 1",
      "version_id = version_id + 100",
      "snapshot_hash = snapshot_hash || '0'",
      "pack_size_set_json = '[]'",
      "pack_measurement_condition = 'washed'",
      "version_size_set_json = '[\"S\"]'",
      "chart_id = NULL",
      "copied_chart_version = 2",
      "chart_version_now = NULL",
      "chart_archived_now = 1",
      "chart_name_now = 'Womens'",
  };
  for (const char* change : changes) {
    SCOPED_TRACE(change);
    ASSERT_EQ(listed(pack), truth);
    db.exec(std::string("UPDATE tech_pack_readiness_figures SET blockers = 7, warnings = 9, ") +
            change + " WHERE tech_pack_id = 1");
    EXPECT_EQ(listed(pack), truth);
    EXPECT_EQ(db.query_int64("SELECT blockers * 1000 + warnings FROM "
                             "tech_pack_readiness_figures WHERE tech_pack_id = 1"),
              static_cast<int64_t>(truth.blockers * 1000 + truth.warnings));
  }
}

// Another program holds the write lock (the sqlite3 shell in BEGIN
// IMMEDIATE): the list and the view answer at once with the figures of the
// check, a view shows a pack as it stands where its starter backfill would
// write, and nothing is kept meanwhile. The first list and view after the
// lock is let go keep what they work out.
TEST_F(ListFigures, ListAndViewAnswerWhileAnotherProgramHoldsTheWriteLock) {
  using std::chrono::steady_clock;
  put("/colourways", R"({"colourways":[{"name":"Plain"}]})");
  const Figures truth = checked(pack);
  ASSERT_EQ(truth, (Figures{0, 2}));
  // A pack whose working version is empty: its first view seeds the starter content.
  const int64_t empty = testing::insert_pack(ws.core().db);
  lab::create_first_working_version(ws.core().db, empty);
  auto kept = [&] {
    return ws.core().db.query_int64("SELECT count(*) FROM tech_pack_readiness_figures");
  };
  auto seeded = [&] {
    return ws.core().db.query_int64(
        "SELECT count(*) FROM tech_pack_sample_schedule WHERE version_id = (SELECT "
        "current_version_id FROM tech_packs WHERE id = ?1)",
        empty);
  };
  ASSERT_EQ(kept(), 0);
  ASSERT_EQ(seeded(), 0);

  testing::ShellWriteLock shell(ws.dir() / "loomaris.db");
  const auto start = steady_clock::now();
  EXPECT_EQ(listed(pack), truth);
  EXPECT_EQ(listed(other), (Figures{0, 0}));
  for (int64_t id : {pack, empty}) {
    ApiReply view = ws.call("GET", "/api/v1/tech-packs/" + std::to_string(id));
    ASSERT_EQ(view.status, 200) << testing::error_message(view);
    if (id == pack) {
      EXPECT_EQ(view.body["validation"]["blockers"].size(), truth.blockers);
      EXPECT_EQ(view.body["validation"]["warnings"].size(), truth.warnings);
    } else {
      EXPECT_EQ(view.body["schedule"], Json::array());
    }
  }
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(kept(), 0);
  EXPECT_EQ(seeded(), 0);

  shell.release();
  EXPECT_EQ(listed(pack), truth);
  EXPECT_EQ(kept(), 3);
  ASSERT_EQ(ws.call("GET", "/api/v1/tech-packs/" + std::to_string(empty)).status, 200);
  EXPECT_GT(seeded(), 0);
}

// Every GET of the Lab's route table on a pack whose working version is open
// for edits answers at once while another program holds the write lock, with
// the same reply as when the lock is free (the readiness check used to wait
// 5 s for it and answer 503). A pack with no working version open for edits
// is the one case a write must come first: its check waits its turn and
// answers once the lock is let go, with the version made.
TEST_F(ListFigures, EveryLabGetAnswersWhileAnotherProgramHoldsTheWriteLock) {
  using std::chrono::steady_clock;
  auto& db = ws.core().db;
  const std::string id = std::to_string(pack);
  const std::string version = std::to_string(
      db.query_int64("SELECT current_version_id FROM tech_packs WHERE id = ?1", pack));
  const std::string style =
      std::to_string(db.query_int64("SELECT style_id FROM tech_packs WHERE id = ?1", pack));
  const std::string paths[] = {
      "/api/v1/tech-packs",
      "/api/v1/tech-packs/" + id,
      "/api/v1/tech-packs/" + id + "/validate",
      "/api/v1/tech-packs/" + id + "/revisions",
      "/api/v1/tech-packs/" + id + "/versions",
      "/api/v1/tech-packs/" + id + "/versions/" + version,
      "/api/v1/styles/" + style + "/tech-pack",
  };
  std::vector<std::string> free;
  for (const std::string& path : paths) {
    ApiReply reply = ws.call("GET", path);
    ASSERT_EQ(reply.status, 200) << path << " " << testing::error_message(reply);
    free.push_back(reply.body.dump());
  }
  testing::ShellWriteLock shell(ws.dir() / "loomaris.db");
  for (size_t i = 0; i < std::size(paths); ++i) {
    SCOPED_TRACE(paths[i]);
    const auto start = steady_clock::now();
    ApiReply reply = ws.call("GET", paths[i]);
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(1));
    ASSERT_EQ(reply.status, 200) << testing::error_message(reply);
    EXPECT_EQ(reply.body.dump(), free[i]);
  }
  shell.release();

  // A pack whose only version is sealed: its working version is yet to be made.
  const int64_t sealed = testing::insert_pack(db);
  db.execute("UPDATE tech_pack_versions SET issued_at = datetime('now') WHERE id = ?1",
             lab::create_first_working_version(db, sealed));
  auto versions = [&] {
    return db.query_int64("SELECT count(*) FROM tech_pack_versions WHERE tech_pack_id = ?1",
                          sealed);
  };

  testing::ShellWriteLock again(ws.dir() / "loomaris.db");
  std::thread let_go([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    again.release();
  });
  const auto start = steady_clock::now();
  ApiReply report = ws.call("GET", "/api/v1/tech-packs/" + std::to_string(sealed) + "/validate");
  const auto waited = steady_clock::now() - start;
  let_go.join();
  EXPECT_EQ(report.status, 200) << testing::error_message(report);
  EXPECT_GE(waited, std::chrono::milliseconds(400));
  EXPECT_EQ(versions(), 2);
}

}  // namespace
}  // namespace loomaris
