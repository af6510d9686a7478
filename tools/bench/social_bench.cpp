// The social calendar of a busy year (2,000 custom days beside the twelve
// built-in ones, each with its post of the year, a fifth of them with a
// picture, a tenth scheduled and due) through its route, the body written as
// the hosts send it, against its floor in the same run: one SQL query stepping
// through the same rows and reading every column.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "api/open_workspace.hpp"
#include "api/router.hpp"
#include "core_state_of.hpp"
#include "json/reply_body.hpp"

using namespace loomaris;

namespace {

constexpr int kCustomDays = 2000;
constexpr int kYear = 2030;

// Cycles through five entries by remainder, and "draft" stands twice, so 2,000 days give 400
// ideas, 800 drafts, 400 approved and 400 scheduled posts. The index must not be negative.
const char* status_of(int i) {
  static const char* statuses[] = {"idea", "draft", "draft", "approved", "scheduled"};
  return statuses[i % 5];
}

// The function-local static is filled on the first call and then shared, so both benchmarks read
// the same rows. Each calls this before its timing loop, which keeps the inserts out of the
// measured time.
SharedCore& social_workspace() {
  static SharedCore core = [] {
    auto dir = std::filesystem::temp_directory_path() / "loomaris-bench-social";
    // A folder left by an earlier run would add its rows to the new ones, so it goes before the
    // workspace is opened.
    std::filesystem::remove_all(dir);
    CoreState c = api::open_workspace(dir);
    // One transaction spans all the inserts; without it SQLite would commit each statement on its
    // own and the setup would be far slower.
    db::Transaction tx(c.db);
    for (int i = 0; i < kCustomDays; ++i) {
      // Days stop at 28 so that the date exists in every month. For i = 13 this gives month 2, day
      // 14 and the date 2030-02-14. The zero padding matters because the raw query cuts year,
      // month and day out of the text at fixed positions.
      const int month = i % 12 + 1;
      const int day = i % 28 + 1;
      const std::string date = std::to_string(kYear) + "-" + (month < 10 ? "0" : "") +
                               std::to_string(month) + "-" + (day < 10 ? "0" : "") +
                               std::to_string(day);
      c.db.execute(
          "INSERT INTO social_days (key, name, idea_seed, custom, custom_date, prompt) VALUES "
          "('custom-' || ?1, ?2, ?3, 1, ?4, ?3)",
          i, "Showroom event " + std::to_string(i),
          "Show the new drop on the rack — warm light, one price tag ◆", date);
      // Read at once: the asset insert below would replace the last row id, and both the asset and
      // the post need the day's.
      const int64_t day_id = c.db.last_insert_rowid();
      std::optional<int64_t> image;
      // Remainder 0 is also the "idea" status, so the pictures belong to idea posts and none to a
      // scheduled one. Only the row is written, no image file.
      if (i % 5 == 0) {
        c.db.execute(
            "INSERT INTO assets (kind, owner_type, owner_id, path, original_name) VALUES "
            "('design_render', 'social_day', ?1, ?2, ?3)",
            day_id, (dir / "generations" / ("job-" + std::to_string(i) + ".png")).string(),
            "job-" + std::to_string(i) + ".png");
        image = c.db.last_insert_rowid();
      }
      const std::string status = status_of(i);
      // A scheduled post counts as approved too, so remainders 3 and 4 both get an approval time.
      // The scheduled time lies in the past, which makes those posts match the due half of the raw
      // query.
      const bool approved = status == "approved" || status == "scheduled";
      c.db.execute(
          "INSERT INTO social_posts (day_id, year, idea, text, image_asset_id, status, "
          "scheduled_for, platform_label, approved_by_user_id, approved_at) VALUES (?1, ?2, ?3, "
          "?4, ?5, ?6, ?7, ?8, NULL, ?9)",
          day_id, kYear, "An angle for event " + std::to_string(i),
          "Doors open at ten — the whole Eid range on the rails, sizes S to XXL. Joy Bangla!",
          image, status,
          status == "scheduled" ? std::optional<std::string>("2025-01-01T10:00") : std::nullopt,
          i % 2 ? std::optional<std::string>("Facebook") : std::nullopt,
          approved ? std::optional<std::string>("2029-12-01 10:00:00") : std::nullopt);
    }
    // The commit comes while this function still holds the database, before the state is handed to
    // the shared core.
    tx.commit();
    return SharedCore(std::move(c));
  }();
  return core;
}

void BM_RouteGetSocialCalendar2k(benchmark::State& state) {
  SharedCore& core = social_workspace();
  size_t bytes = 0;
  for (auto _ : state) {
    // One iteration covers both the route and the writing of the reply as text, since a host pays
    // for both.
    ApiReply reply =
        api::route_api_request(core, "GET", "/api/v1/social/days?year=2030", std::nullopt);
    if (reply.status != 200) {
      // SkipWithError only marks the run as failed; the loop has to be left by hand.
      state.SkipWithError("GET /social/days failed");
      break;
    }
    std::string body = json::body_text(reply);
    bytes = body.size();
    benchmark::DoNotOptimize(body);
  }
  state.counters["body_bytes"] = static_cast<double>(bytes);
  state.counters["posts"] =
      static_cast<double>(state_of(core).db.query_int64("SELECT count(*) FROM social_posts"));
}
BENCHMARK(BM_RouteGetSocialCalendar2k)->Unit(benchmark::kMillisecond);

// The floor: every row the calendar reads, every column read.
void BM_RawSocialCalendarQuery2k(benchmark::State& state) {
  CoreState& core = state_of(social_workspace());
  for (auto _ : state) {
    // A checksum rather than a count: integers add their value, texts their length and other types
    // one. Its purpose is to make each column read have a visible result.
    size_t cells = 0;
    auto read_all = [&cells](db::Statement& st) {
      while (st.step()) {
        for (int i = 0; i < st.column_count(); ++i) {
          // The type is asked for each cell because UNION ALL pairs the two halves by position:
          // column 1 is the day's text key in the first half and the post's integer day_id in the
          // second.
          switch (st.column_type(i)) {
            case db::ColumnType::Integer:
              cells += static_cast<size_t>(st.get_int64(i));
              break;
            case db::ColumnType::Text:
              cells += st.get_text(i).size();
              break;
            default:
              ++cells;
          }
        }
      }
    };
    // The calendar's days with their posts and pictures, then the due posts
    // with their days and pictures: the rows the route reads, in one query.
    auto days = core.db.cached(
        "SELECT * FROM (SELECT d.id, d.key, d.name, d.month, d.day, d.date_note, d.idea_seed, "
        "d.custom, d.custom_date, d.prompt, p.id, p.day_id, p.year, p.idea, p.text, "
        "p.image_asset_id, p.gen_job_id, p.status, p.scheduled_for, p.platform_label, "
        "p.approved_by_user_id, p.approved_at, p.posted_at, p.posted_by_user_id, p.created_at, "
        "p.updated_at, a.id, a.kind, a.path, a.original_name FROM social_days d LEFT JOIN "
        "social_posts p ON p.day_id = d.id AND p.year = ?1 LEFT JOIN assets a ON a.id = "
        "p.image_asset_id WHERE d.custom = 0 OR substr(d.custom_date, 1, 4) = ?2 ORDER BY (CASE "
        "WHEN d.custom = 1 THEN substr(d.custom_date, 6, 2) * 100 + substr(d.custom_date, 9, 2) "
        "ELSE COALESCE(d.month, 12) * 100 + COALESCE(d.day, 15) END), d.id) "
        "UNION ALL SELECT * FROM (SELECT p.id, p.day_id, p.year, p.idea, p.text, "
        "p.image_asset_id, p.gen_job_id, p.status, p.scheduled_for, p.platform_label, "
        "p.approved_by_user_id, p.approved_at, p.posted_at, p.posted_by_user_id, p.created_at, "
        "p.updated_at, d.id, d.key, d.name, d.month, d.day, d.date_note, d.idea_seed, d.custom, "
        "d.custom_date, d.prompt, a.id, a.kind, a.path, a.original_name FROM social_posts p "
        "JOIN social_days d ON d.id = p.day_id LEFT JOIN assets a ON a.id = p.image_asset_id "
        "WHERE p.status = 'scheduled' AND p.scheduled_for IS NOT NULL AND date(p.scheduled_for) "
        "<= date('now') ORDER BY p.scheduled_for, p.id)");
    // The year is bound twice, as an integer for p.year and as text for the substr comparison,
    // because SQLite does not find the integer 2030 equal to the text '2030' there. In the sort
    // key, 2030-02-14 becomes 214, and a day without month and day counts as 1215.
    days.bind(1, int64_t{kYear});
    days.bind(2, std::to_string(kYear));
    read_all(days);
    benchmark::DoNotOptimize(cells);
  }
}
BENCHMARK(BM_RawSocialCalendarQuery2k)->Unit(benchmark::kMillisecond);

}  // namespace
