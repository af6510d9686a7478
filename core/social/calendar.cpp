#include "social/calendar.hpp"

#include <algorithm>
#include <vector>

#include "base/core_error.hpp"
#include "db/db_clock.hpp"
#include "db/without_waiting.hpp"
#include "social/year_rule.hpp"

namespace loomaris::social {

namespace {

// A due post as the list shows it: its view and its day's key and name.
struct DuePost : PostView {
  std::string day_key;
  std::string day_name;
};

struct DuePostTable {
  using Record = DuePost;
  static constexpr auto fields =
      std::tuple_cat(PostViewTable::fields, std::tuple{db::field("day_key", &DuePost::day_key),
                                                       db::field("day_name", &DuePost::day_name)});
};

constexpr int kDayColumns = static_cast<int>(db::column_names<SocialDayTable>().size());
constexpr int kPostColumns = static_cast<int>(db::column_names<SocialPostTable>().size());

// A post and its picture read side by side from column `first` on; none when
// the join found no post.
std::optional<SocialPost> joined_post(const db::Statement& row, int first) {
  if (row.is_null(first)) return std::nullopt;
  return db::read_row_from<SocialPostTable>(row, first);
}
std::optional<PostImage> joined_image(const db::Statement& row, int first) {
  if (row.is_null(first)) return std::nullopt;
  return db::read_row_from<PostImageTable>(row, first);
}

// Every day with its post of the year and that post's picture, in id order.
const std::string& calendar_sql() {
  static const std::string sql =
      "SELECT " + db::qualified_column_list<SocialDayTable>("d") + ", " +
      db::qualified_column_list<SocialPostTable>("p") + ", " +
      db::qualified_column_list<PostImageTable>("a") +
      " FROM social_days d LEFT JOIN social_posts p ON p.day_id = d.id AND p.year = ?1"
      " LEFT JOIN assets a ON a.id = p.image_asset_id ORDER BY d.id";
  return sql;
}

const std::string& due_sql() {
  static const std::string sql =
      "SELECT " + db::qualified_column_list<SocialPostTable>("p") + ", " +
      db::qualified_column_list<SocialDayTable>("d") + ", " +
      db::qualified_column_list<PostImageTable>("a") +
      " FROM social_posts p LEFT JOIN social_days d ON d.id = p.day_id"
      " LEFT JOIN assets a ON a.id = p.image_asset_id"
      " WHERE p.status = 'scheduled' AND p.scheduled_for IS NOT NULL"
      " AND date(p.scheduled_for) <= date('now') ORDER BY p.scheduled_for, p.id";
  return sql;
}

// What the calendar reads of one day before its post is shown.
struct ShownDay {
  SocialDay day;
  int64_t sort_key = 0;
  std::optional<SocialPost> post;
  std::optional<PostImage> image;
};

// The shown days in calendar order: sort key, then id. The rows are read in id
// order and stay where they were read; only their order is sorted.
struct ShownDays {
  std::vector<ShownDay> rows;
  std::vector<size_t> order;
};

ShownDays read_shown_days(db::Connection& db, int64_t year) {
  ShownDays shown;
  // Room for every day at once: a row is large, and regrowing moves them all.
  shown.rows.reserve(static_cast<size_t>(db.query_int64("SELECT count(*) FROM social_days")));
  db::Statement st = db.cached(calendar_sql());
  st.bind(1, year);
  while (st.step()) {
    SocialDay day = db::read_row<SocialDayTable>(st);
    if (!social_day_shown_in(day, year)) continue;
    const int64_t key = social_day_sort_key(day);
    shown.rows.push_back({std::move(day), key, joined_post(st, kDayColumns),
                          joined_image(st, kDayColumns + kPostColumns)});
  }
  shown.order.resize(shown.rows.size());
  for (size_t i = 0; i < shown.order.size(); ++i) shown.order[i] = i;
  std::stable_sort(shown.order.begin(), shown.order.end(), [&](size_t a, size_t b) {
    return shown.rows[a].sort_key < shown.rows[b].sort_key;
  });
  return shown;
}

// The view of a post read with its picture: the take-over first (which never
// changes the picture).
PostView joined_post_view(db::Connection& db, const SocialDay& day, SocialPost post,
                          std::optional<PostImage> image, std::string_view today) {
  GenerationState generation = post_take_over(db, post);
  return make_post_view(day, std::move(post), std::move(generation), std::move(image), today);
}

}  // namespace

CalendarDay calendar_day(SocialDay day, int64_t year, PostView post) {
  CalendarDay entry;
  entry.date = social_day_date(day, year);
  entry.date_display = social_day_date_label(day);
  entry.sort_key = social_day_sort_key(day);
  static_cast<SocialDay&>(entry) = std::move(day);
  entry.post = std::move(post);
  return entry;
}

void write_due_social_posts(json::StreamWriter& out, db::Connection& db, std::string_view today) {
  // Read whole before any take-over writes to the same table.
  struct Due {
    SocialPost post;
    std::optional<SocialDay> day;
    std::optional<PostImage> image;
  };
  std::vector<Due> due;
  db::Statement st = db.cached(due_sql());
  while (st.step()) {
    Due row{db::read_row<SocialPostTable>(st), std::nullopt,
            joined_image(st, kPostColumns + kDayColumns)};
    if (!st.is_null(kPostColumns)) row.day = db::read_row_from<SocialDayTable>(st, kPostColumns);
    due.push_back(std::move(row));
  }
  out.begin_array();
  for (Due& row : due) {
    if (!row.day) throw CoreError::not_found("social day", row.post.day_id);
    DuePost entry;
    static_cast<PostView&>(entry) =
        joined_post_view(db, *row.day, std::move(row.post), std::move(row.image), today);
    entry.day_key = row.day->key;
    entry.day_name = row.day->name;
    db::write_json<DuePostTable>(out, entry);
  }
  out.end_array();
}

std::string build_social_calendar(db::Connection& db, int64_t year) {
  const std::string today = db::db_today(db);
  // Everything the reply lists is read before any take-over it shows is
  // kept, so the reply is the same whether the write lock was free or not.
  ShownDays shown = read_shown_days(db, year);
  json::StreamWriter due;
  write_due_social_posts(due, db, today);
  json::StreamWriter out;
  out.begin_object();
  out.key("days").begin_array();
  for (size_t at : shown.order) {
    ShownDay& row = shown.rows[at];
    PostView view =
        row.post ? joined_post_view(db, row.day, std::move(*row.post), std::move(row.image), today)
                 : empty_post_view(row.day, year);
    db::write_json<CalendarDayTable>(out, calendar_day(std::move(row.day), year, std::move(view)));
  }
  out.end_array();
  out.key("due_posts").raw(due.take());
  out.key("today").value(today);
  out.key("year").value(year);
  out.end_object();
  return out.take();
}

ApiReply handle_get_social_days(CoreState& core, std::string_view raw_query) {
  const int64_t year = query_year(core.db, raw_query);
  // One snapshot that never waits for another program's write lock; a
  // take-over it shows is kept only while the lock is free.
  return ok_text_reply(
      db::without_waiting(core.db, [&] { return build_social_calendar(core.db, year); }));
}

}  // namespace loomaris::social
