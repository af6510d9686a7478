/*
 * Reads and creates rows of social_posts through the one column list of SocialPostTable, so a post
 * found by id and one found by day and year come back as the same full record. The plain lookups
 * answer none for a missing row; the require form turns that into a not-found error and the ensure
 * form into an insert.
 */
#include "social/posts.hpp"

#include "base/core_error.hpp"

namespace loomaris::social {

std::optional<SocialPost> get_social_post(db::Connection& db, int64_t id) {
  static const std::string sql = db::select_from<SocialPostTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<SocialPostTable>, id);
}

std::optional<SocialPost> find_social_post_for_day(db::Connection& db, int64_t day_id,
                                                   int64_t year) {
  static const std::string sql =
      db::select_from<SocialPostTable>() + " WHERE day_id = ?1 AND year = ?2";
  return db.query_row(sql, db::read_row<SocialPostTable>, day_id, year);
}

SocialPost ensure_social_post(db::Connection& db, int64_t day_id, int64_t year) {
  if (std::optional<SocialPost> post = find_social_post_for_day(db, day_id, year)) {
    return std::move(*post);
  }
  // Only the two key columns are given: the status, the empty text and both times come from the
  // table's defaults, so the row is read back instead of being built here.
  db.execute("INSERT INTO social_posts (day_id, year) VALUES (?1, ?2)", day_id, year);
  // Taken straight after the insert, since another insert on this connection would replace it.
  const int64_t id = db.last_insert_rowid();
  std::optional<SocialPost> post = get_social_post(db, id);
  if (!post) throw CoreError::not_found("social post", id);
  return std::move(*post);
}

void refuse_posted(const SocialPost& post, std::string_view doing) {
  if (post.status != kPostPosted) return;
  throw CoreError::conflict("this post is marked posted — " + std::string(doing) +
                            " would rewrite the record of what went out");
}

SocialPost require_social_post_for_day(db::Connection& db, int64_t day_id, int64_t year) {
  std::optional<SocialPost> post = find_social_post_for_day(db, day_id, year);
  if (!post) throw CoreError::not_found("social post", day_id);
  return std::move(*post);
}

}  // namespace loomaris::social
