// Every GET of the route table answers while another program (the sqlite3
// shell in BEGIN IMMEDIATE) holds the workspace's write lock: at once, and
// with the reply it gives once the lock is let go. The table is walked as the
// router holds it, so a new GET row is covered as soon as it is declared; its
// variable segments are filled with the ids of a workspace seeded with one
// record of each kind (a row naming a kind not seeded fails here, to be
// seeded). The GETs run locked first, on a workspace none of them has read
// yet, so what they would keep (a take-over, a cache, a mirror) is worked out
// for the reply and kept by the reads that follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "api/router.hpp"
#include "support/fixed_clock.hpp"
#include "support/replies.hpp"
#include "support/shell_write_lock.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using std::chrono::steady_clock;

// GET rows that write by nature and so wait their turn like any change: the
// invoice is a file and its row made together. (The other write a read cannot
// do without, a pack's first working version, is not due on this workspace;
// the Lab's own test waits for it.)
const std::vector<std::string_view> kWritesToAnswer = {"sales/orders/{}/invoice"};

// GET rows that refuse on this workspace, and why: they still answer at once
// and alike, locked or not.
const std::vector<std::string_view> kRefusedHere = {
    // No licence service: the recipient was never dispatched.
    "rfq-packets/{}/recipients/{}/thread",
};

struct Fixture {
  // One moment for both passes: the replies carry the day and change times.
  test::FixedClock clock{"2026-12-20T10:00:00"};
  testing::TestWorkspace ws;
  // The id for each pattern up to and including its variable segment, and
  // the query of a row that reads one (a season's figures, the acting user).
  std::map<std::string, std::string> ids;
  std::map<std::string, std::string> queries;

  Json made(const std::string& path, Json body, int status = 201) {
    ApiReply reply = ws.call("POST", "/api/v1/" + path, std::move(body));
    if (reply.status != status) {
      ADD_FAILURE() << "POST " << path << ": " << reply.status << " " << reply.body.dump();
    }
    return reply.body;
  }

  static std::string id_of(const Json& value) {
    if (!value.is_number_integer()) {
      ADD_FAILURE() << "no id in a reply";
      return "0";
    }
    return std::to_string(value.get<int64_t>());
  }
  static int64_t number(const std::string& id) { return static_cast<int64_t>(std::stoll(id)); }

  Fixture() {
    auto& db = ws.core().db;
    const Json ceo = made("users", {{"username", "nadia"},
                                    {"role", "CEO"},
                                    {"password", "ceo-password-1"},
                                    {"must_change", false}});
    const std::string user = id_of(ceo["id"]);
    const std::string season =
        id_of(made("seasons", {{"name", "Eid 2027"}, {"showroom_date", "2027-03-01"}})["id"]);
    const std::string category = id_of(made("categories", {{"name", "Women"}})["id"]);
    const Json style_body = {{"season_id", number(season)},
                             {"code", "DR-1"},
                             {"name", "Wrap dress"},
                             {"category_id", number(category)},
                             {"target_price", 2500}};
    const std::string style = id_of(made("styles", style_body)["id"]);
    const Json chart_body = {{"name", "Women's dress"},
                             {"unit", "cm"},
                             {"sizes", {"S", "M", "L"}},
                             {"poms",
                              {{{"code", "A"},
                                {"name", "Bust"},
                                {"base_size", "M"},
                                {"base_value", 88},
                                {"grade", 4},
                                {"tolerance", 1}}}}};
    const std::string chart = id_of(made("size-charts", chart_body)["id"]);
    const std::string pack = id_of(made(
        "styles/" + style + "/tech-pack",
        {{"size_set", {"S", "M", "L"}}, {"base_size", "M"}, {"chart_id", number(chart)}})["id"]);
    made("tech-packs/" + pack + "/versions", Json::object());
    // Approved for bulk, which issues the version quotation packets go out with.
    made("tech-packs/" + pack + "/approve", {{"for", "bulk"}, {"actor_id", number(user)}}, 200);
    const int64_t frozen = db.query_int64(
        "SELECT id FROM tech_pack_versions WHERE tech_pack_id = ?1 AND issued_at IS NOT NULL "
        "ORDER BY version_no DESC LIMIT 1",
        number(pack));
    // The pack's next working version, made by its first view.
    EXPECT_EQ(ws.call("GET", "/api/v1/tech-packs/" + pack).status, 200);
    const std::string exported = id_of(made("tech-packs/" + pack + "/exports/pdf",
                                            {{"version_id", frozen}})["export"]["asset_id"]);
    const std::string sheet = id_of(made("styles/" + style + "/cost-sheets",
                                         {{"currency", "BDT"}, {"version_id", frozen}})["id"]);
    const Json vendor = made("vendors", {{"name", "Dhaka Stitch"}, {"kind", "Factory"}});
    const int64_t vendor_id = vendor["id"].get<int64_t>();
    made("vendors/" + id_of(vendor["id"]) + "/qc", {{"result", "pass"}, {"note", "clean"}}, 200);
    const std::string packet = id_of(
        made("tech-packs/" + pack + "/rfq-packets",
             {{"version_id", frozen}, {"packet_type", "bulk"}, {"quantity_total", 600}})["id"]);
    const Json with_recipient =
        made("rfq-packets/" + packet + "/recipients", {{"vendor_ids", {vendor_id}}}, 200);
    const std::string recipient = id_of(with_recipient["recipients"][0]["id"]);
    const std::string order = id_of(made("production/orders", {{"vendor_id", vendor_id},
                                                               {"version_id", frozen},
                                                               {"order_kind", "bulk"},
                                                               {"quantity_total", 12},
                                                               {"unit_cost_minor", 40000},
                                                               {"currency", "BDT"},
                                                               {"due_date", "2027-01-05"}})["id"]);
    // The order taken to completion, which records its stock receipt.
    const Json acting = {{"actor_id", number(user)}};
    for (const char* status : {"in_production", "qc_pending"}) {
      Json body = acting;
      body["status"] = status;
      made("production/orders/" + order + "/transition", body, 200);
    }
    Json qc = acting;
    qc.update({{"stage", "final"}, {"result", "pass"}});
    made("production/orders/" + order + "/qc", qc, 200);
    for (const char* status : {"shipped", "completed"}) {
      Json body = acting;
      body["status"] = status;
      made("production/orders/" + order + "/transition", body, 200);
    }
    made("stock/grn", {{"season_id", number(season)},
                       {"style_id", number(style)},
                       {"colourway", "Sand"},
                       {"size_label", "M"},
                       {"qty", 10}});
    const std::string stock =
        std::to_string(db.query_int64("SELECT id FROM stock_items ORDER BY id LIMIT 1"));
    const Json sale = made("sales/orders", {{"customer_name", "Rina"},
                                            {"channel", "facebook"},
                                            {"pay_state", "cod_due"},
                                            {"lines",
                                             {{{"style_id", number(style)},
                                               {"colourway", "Sand"},
                                               {"unit_price_minor", 250000},
                                               {"sizes", {{{"size_label", "M"}, {"qty", 2}}}}}}}});
    const std::string sale_id = id_of(sale["sales_order"]["id"]);
    const std::string campaign =
        id_of(made("marketing/campaigns", {{"season_id", number(season)},
                                           {"style_id", number(style)},
                                           {"name", "Eid drop"}})["campaign"]["id"]);
    const std::string job = id_of(made("jobs", {{"kind", "design"},
                                                {"core", "LMR·D1"},
                                                {"payload", {{"prompt", "an Eid poster"}}}})["id"]);
    made("rnd/experiments", {{"title", "Ecru colourway"}});
    // A one-pixel PNG on the board.
    made("studio/board", {{"kind", "reference"},
                          {"name", "dot.png"},
                          {"data_base64",
                           "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQI"
                           "AX8jx0gAAAABJRU5ErkJggg=="}});

    ids = {
        {"categories/{}", category},
        {"cost-sheets/{}", sheet},
        {"exports/{}", exported},
        {"jobs/{}", job},
        {"marketing/campaigns/{}", campaign},
        {"production/orders/{}", order},
        {"rfq-packets/{}", packet},
        {"rfq-packets/{}/recipients/{}", recipient},
        {"sales/orders/{}", sale_id},
        {"size-charts/{}", chart},
        {"stock/{}", stock},
        {"styles/{}", style},
        {"tech-packs/{}", pack},
        {"tech-packs/{}/versions/{}", std::to_string(frozen)},
        {"users/{}", user},
        {"vendors/{}", id_of(vendor["id"])},
    };
    const std::string of_season = "season=" + season;
    queries = {
        {"planner/plan", of_season},
        {"rnd/review", "season_id=" + season},
        {"sales/kpis", of_season},
        {"sales/orders", of_season},
        {"sales/sell-through", of_season},
        {"stock", of_season},
        {"styles", of_season},
        {"team/members", "actor=" + user},
        {"users/me/can", "actor=" + user + "&module=tech_packs&verb=edit"},
    };
  }

  // Finished text jobs whose words a post and a campaign's copy await (the
  // job worker writes only the jobs table): showing them takes the jobs over.
  void await_finished_jobs() {
    auto& db = ws.core().db;
    db.exec(
        "INSERT INTO jobs (kind, core, payload_json, status, result_json) VALUES "
        "('text', 'LMR·L1', '{\"purpose\":\"text\"}', 'done', '{\"text\":\"Eid Mubarak\"}'),"
        "('text', 'LMR·L1', '{}', 'done', '{\"text\":\"The Eid drop is here\"}')");
    const int64_t words = db.last_insert_rowid();
    db.execute(
        "INSERT INTO social_posts (day_id, year, text, status, gen_job_id) VALUES "
        "((SELECT min(id) FROM social_days), CAST(strftime('%Y', 'now') AS INTEGER), 'old', "
        "'draft', ?1), ((SELECT max(id) FROM social_days), CAST(strftime('%Y', 'now') AS "
        "INTEGER), 'as it was', 'draft', NULL)",
        words - 1);
    db.execute(
        "INSERT INTO marketing_copies (campaign_id, channel_id, text, gen_job_id) VALUES "
        "(?1, (SELECT min(id) FROM marketing_channels), 'old', ?2)",
        number(ids.at("marketing/campaigns/{}")), words);
  }

  // The request path of a row: each "{}" filled with the seeded id of the
  // pattern up to it, then the row's query.
  std::string path_of(std::string_view pattern) {
    std::string path;
    size_t at = 0;
    while (at <= pattern.size()) {
      size_t slash = pattern.find('/', at);
      if (slash == std::string_view::npos) slash = pattern.size();
      const std::string_view part = pattern.substr(at, slash - at);
      if (part == "{}") {
        const std::string up_to(pattern.substr(0, slash));
        auto id = ids.find(up_to);
        if (id == ids.end()) {
          ADD_FAILURE() << "no seeded id for " << up_to << " (GET " << pattern << ")";
          return {};
        }
        path += "/" + id->second;
      } else {
        path += "/" + std::string(part);
      }
      at = slash + 1;
    }
    auto query = queries.find(std::string(pattern));
    return "/api/v1" + path + (query == queries.end() ? "" : "?" + query->second);
  }
};

struct Answer {
  int status = 0;
  std::string body;
};

TEST(ReadsWithoutWaiting, EveryGetAnswersAtOnceWhileAnotherProgramHoldsTheWriteLock) {
  Fixture fixture;
  ASSERT_FALSE(::testing::Test::HasFailure()) << "the fixture was not seeded";
  std::vector<std::string> paths;
  std::vector<bool> refused_here;
  for (const RouteArea& area : api::route_areas()) {
    for (const RouteRow& row : area.rows) {
      if (row.method != "GET") continue;
      if (std::find(kWritesToAnswer.begin(), kWritesToAnswer.end(), row.pattern) !=
          kWritesToAnswer.end()) {
        EXPECT_EQ(row.get_effect, GetEffect::Writes) << row.pattern << " is a plain read";
        continue;
      }
      const std::string path = fixture.path_of(row.pattern);
      if (path.empty()) continue;
      paths.push_back(path);
      refused_here.push_back(std::find(kRefusedHere.begin(), kRefusedHere.end(), row.pattern) !=
                             kRefusedHere.end());
    }
  }
  ASSERT_GT(paths.size(), 60u);

  std::vector<Answer> locked;
  {
    testing::ShellWriteLock shell(fixture.ws.dir() / "loomaris.db");
    for (const std::string& path : paths) {
      SCOPED_TRACE(path);
      const auto start = steady_clock::now();
      ApiReply reply = fixture.ws.call("GET", path);
      EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(1));
      locked.push_back({reply.status, reply.body.dump()});
    }
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    ApiReply reply = fixture.ws.call("GET", paths[i]);
    EXPECT_EQ(locked[i].status, reply.status) << locked[i].body;
    EXPECT_EQ(locked[i].body, reply.body.dump());
    // The fixture reaches every row: a refusal here is a row left unseeded.
    EXPECT_EQ(reply.status < 300, !refused_here[i]) << reply.body.dump();
  }
}

// The reads that take a finished job's words over (the social calendar, the
// approvals inbox, a campaign's view) show the words at once while another
// program holds the write lock, and keep nothing; the same reads after the
// lock is let go give the same replies and keep the words.
TEST(ReadsWithoutWaiting, ATakeOverIsShownUnderTheLockAndKeptAfterIt) {
  Fixture fixture;
  ASSERT_FALSE(::testing::Test::HasFailure()) << "the fixture was not seeded";
  fixture.await_finished_jobs();
  auto& db = fixture.ws.core().db;
  auto awaiting = [&] {
    return db.query_int64("SELECT count(*) FROM social_posts WHERE gen_job_id IS NOT NULL") * 10 +
           db.query_int64("SELECT count(*) FROM marketing_copies WHERE gen_job_id IS NOT NULL");
  };
  auto texts = [&] {
    return db.query_opt_text(
        "SELECT group_concat(text, '|') FROM (SELECT text FROM social_posts UNION ALL SELECT "
        "text FROM marketing_copies)");
  };
  ASSERT_EQ(awaiting(), 11);
  const std::string campaign =
      "/api/v1/marketing/campaigns/" + fixture.ids.at("marketing/campaigns/{}");
  // Each read alone on the workspace as the jobs left it: the calendar and the
  // inbox show the post (due today), the campaign its copy.
  const struct {
    std::string path;
    const char* words;
  } reads[] = {
      {"/api/v1/social/days", "Eid Mubarak"},
      {"/api/v1/approvals/pending", "Eid Mubarak"},
      {campaign, "The Eid drop is here"},
  };
  for (const auto& read : reads) {
    SCOPED_TRACE(read.path);
    db.exec(
        "UPDATE social_posts SET text = 'old', status = 'scheduled', scheduled_for = "
        "date('now'), gen_job_id = (SELECT min(id) FROM jobs WHERE kind = 'text') WHERE text "
        "<> 'as it was';"
        "UPDATE marketing_copies SET text = 'old', gen_job_id = (SELECT max(id) FROM jobs)");
    ApiReply shown;
    {
      testing::ShellWriteLock shell(fixture.ws.dir() / "loomaris.db");
      const auto start = steady_clock::now();
      shown = fixture.ws.call("GET", read.path);
      EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(1));
      ASSERT_EQ(shown.status, 200) << shown.body.dump();
      EXPECT_NE(shown.body.dump().find(read.words), std::string::npos) << shown.body.dump();
      EXPECT_EQ(awaiting(), 11);
      EXPECT_EQ(texts(), "old|as it was|old");
    }
    ApiReply kept = fixture.ws.call("GET", read.path);
    EXPECT_EQ(kept.body.dump(), shown.body.dump());
    EXPECT_LT(awaiting(), 11);
    EXPECT_NE(texts()->find(read.words), std::string::npos) << *texts();
  }
}

}  // namespace
}  // namespace loomaris
