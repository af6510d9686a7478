/*
 * Builds the two social lists of the inbox as JSON text: drafts that have words, and the scheduled
 * posts that are due. The drafts are read with their days in one joined query, filtered and
 * written row by row; the due list comes from the calendar's own writer. Both share one
 * transaction and one value of today. A listed post whose day is gone fails the whole read.
 */
#include "social/inbox_posts.hpp"

#include "base/core_error.hpp"
#include "db/db_clock.hpp"
#include "db/record_table.hpp"
#include "json/stream_writer.hpp"
#include "social/calendar.hpp"
#include "social/days.hpp"
#include "social/post_view.hpp"
#include "social/posts.hpp"
#include "text/unicode.hpp"

namespace loomaris::social {

namespace {

// `inbox_entry` fills this by position, so a field added or moved here must be added or moved
// there as well; two neighbours of the same type would otherwise swap without a compile error.
struct InboxPost {
  int64_t post_id = 0;
  int64_t day_id = 0;
  std::string day_key;
  std::string day_name;
  int64_t year = 0;
  std::optional<std::string> date;
  std::string date_display;
  std::optional<std::string> idea;
  std::string text;
  std::optional<std::string> platform_label;
  bool seven_day_warning = false;
  std::string created_at;
  std::string updated_at;
};

struct InboxPostTable {
  using Record = InboxPost;
  static constexpr auto fields = std::tuple{
      db::field("post_id", &InboxPost::post_id),
      db::field("day_id", &InboxPost::day_id),
      db::field("day_key", &InboxPost::day_key),
      db::field("day_name", &InboxPost::day_name),
      db::field("year", &InboxPost::year),
      db::field("date", &InboxPost::date),
      db::field("date_display", &InboxPost::date_display),
      db::field("idea", &InboxPost::idea),
      db::field("text", &InboxPost::text),
      db::field("platform_label", &InboxPost::platform_label),
      db::field("seven_day_warning", &InboxPost::seven_day_warning),
      db::field("created_at", &InboxPost::created_at),
      db::field("updated_at", &InboxPost::updated_at),
  };
};

// The query selects the post's columns first, so this count is also the index of the day's first
// column, its id.
constexpr int kPostColumns = static_cast<int>(db::column_names<SocialPostTable>().size());

const std::string& drafts_sql() {
  // The left join keeps a draft whose day is gone, so that it is reported and not silently
  // dropped. The draft left untouched longest comes first.
  static const std::string sql = "SELECT " + db::qualified_column_list<SocialPostTable>("p") +
                                 ", " + db::qualified_column_list<SocialDayTable>("d") +
                                 " FROM social_posts p LEFT JOIN social_days d ON d.id = p.day_id"
                                 " WHERE p.status = 'draft' ORDER BY p.updated_at, p.id";
  return sql;
}

// The date is worked out for the post's own year, not the current one: a 2027 post on a fixed day
// of 21 February gets "2027-02-21".
InboxPost inbox_entry(const SocialDay& day, const SocialPost& post, std::string_view today) {
  return InboxPost{post.id,
                   day.id,
                   day.key,
                   day.name,
                   post.year,
                   social_day_date(day, post.year),
                   social_day_date_label(day),
                   post.idea,
                   post.text,
                   post.platform_label,
                   seven_day_warning(day, post, today),
                   post.created_at,
                   post.updated_at};
}

std::string draft_posts(db::Connection& db, std::string_view today) {
  json::StreamWriter out;
  out.begin_array();
  db::Statement st = db.cached(drafts_sql());
  while (st.step()) {
    SocialPost post = db::read_row<SocialPostTable>(st);
    // The database's trim() removes spaces only; a text of tabs is no words either.
    if (text::is_blank(post.text)) continue;
    // A null id means that the join found no day. The blank test comes first, so a draft without
    // words is skipped even when its day is missing.
    if (st.is_null(kPostColumns)) throw CoreError::not_found("social day", post.day_id);
    const SocialDay day = db::read_row_from<SocialDayTable>(st, kPostColumns);
    db::write_json<InboxPostTable>(out, inbox_entry(day, post, today));
  }
  out.end_array();
  return out.take();
}

}  // namespace

InboxPosts read_inbox_posts(db::Connection& db) {
  // Covers the reading of today and both lists, so they describe the same state of the database.
  // Writing the due list can also store finished generation jobs, and those changes are kept only
  // if the commit below is reached.
  db::Transaction tx(db);
  const std::string today = db::db_today(db);
  InboxPosts posts;
  // The drafts are finished first, so their query is no longer being stepped when the due list
  // starts to write to the same table.
  posts.social_posts = draft_posts(db, today);
  json::StreamWriter due;
  write_due_social_posts(due, db, today);
  posts.due_social_posts = due.take();
  tx.commit();
  return posts;
}

}  // namespace loomaris::social
