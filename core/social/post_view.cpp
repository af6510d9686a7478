/*
 * Builds the post as the routes show it and writes it as JSON. current_post_view reads the row,
 * social_post_to_json takes over a finished job and loads the picture, and make_post_view joins
 * these with the day and works out the warning and the due state. Days are compared as text, which
 * works because YYYY-MM-DD dates sort in calendar order. Because of the take-over, building a view
 * can write to the database.
 */
#include "social/post_view.hpp"

#include "base/core_error.hpp"
#include "base/dates.hpp"
#include "db/db_clock.hpp"
#include "text/unicode.hpp"

namespace loomaris::social {

namespace {

// A date-time keeps only its date: the first ten bytes, when the eleventh starts a character.
std::string_view date_part(std::string_view text) {
  if (text.size() > 10 && text::is_char_boundary(text, 10)) return text.substr(0, 10);
  return text;
}

}  // namespace

void write_post_image(json::StreamWriter& out, const PostView& view) {
  if (view.image) {
    db::write_json<PostImageTable>(out, *view.image);
  } else {
    out.null();
  }
}

// Warns when the reference day falls less than seven days before the post's date. For a date of
// 2025-12-25 the limit is 2025-12-18: the 18th gives no warning, the 19th does.
bool seven_day_warning(const SocialDay& day, const SocialPost& post, std::string_view today) {
  std::optional<std::string> date = social_day_date(day, post.year);
  if (!date) return false;
  std::optional<std::string> week_before = parse_iso_date(*date, -7);
  if (!week_before) return false;
  // The status picks the day that counts: the approval for an approved post, the day to go out for
  // a scheduled or posted one, today for the rest. When the stored value is not set there is no
  // warning.
  std::optional<std::string_view> reference;
  if (post.status == kPostApproved) {
    if (post.approved_at) reference = *post.approved_at;
  } else if (post.status == kPostScheduled || post.status == kPostPosted) {
    if (post.scheduled_for) reference = *post.scheduled_for;
  } else {
    reference = today;
  }
  // The time has to be cut off: as text, "2025-12-18 09:00:00" sorts after "2025-12-18" and would
  // warn on the last good day.
  return reference && date_part(*reference) > std::string_view(*week_before);
}

// Only a scheduled post can be due. With today 2025-03-05, "2025-03-04T18:00" is overdue,
// "2025-03-05T09:00" is due_today and a later day gives none.
std::optional<std::string> post_due(const SocialPost& post, std::string_view today) {
  if (post.status != kPostScheduled || !post.scheduled_for) return std::nullopt;
  const std::string_view day = date_part(*post.scheduled_for);
  if (day < today) return "overdue";
  if (day == today) return "due_today";
  return std::nullopt;
}

// None when the asset row is missing; the view then keeps the id without an image.
std::optional<PostImage> read_post_image(db::Connection& db, int64_t asset_id) {
  static const std::string sql = db::select_from<PostImageTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<PostImageTable>, asset_id);
}

PostView empty_post_view(const SocialDay& day, int64_t year) {
  PostView view;
  view.day_id = day.id;
  view.year = year;
  view.idea_seed = day.idea_seed;
  return view;
}

PostView make_post_view(const SocialDay& day, SocialPost post, GenerationState generation,
                        std::optional<PostImage> image, std::string_view today) {
  PostView view;
  // Both are worked out before the moves below empty the fields they read.
  view.seven_day_warning = seven_day_warning(day, post, today);
  view.due = post_due(post, today);
  view.id = post.id;
  view.day_id = day.id;
  view.year = post.year;
  view.idea = std::move(post.idea);
  view.idea_seed = day.idea_seed;
  view.text = std::move(post.text);
  view.image_asset_id = post.image_asset_id;
  view.image = std::move(image);
  view.gen_job_id = post.gen_job_id;
  view.gen_state = std::move(generation.gen_state);
  view.gen_error = std::move(generation.gen_error);
  view.status = std::move(post.status);
  view.scheduled_for = std::move(post.scheduled_for);
  view.platform_label = std::move(post.platform_label);
  view.approved_by_user_id = post.approved_by_user_id;
  view.approved_at = std::move(post.approved_at);
  view.posted_at = std::move(post.posted_at);
  view.posted_by_user_id = post.posted_by_user_id;
  view.created_at = std::move(post.created_at);
  view.updated_at = std::move(post.updated_at);
  return view;
}

PostView social_post_to_json(db::Connection& db, const SocialDay& day, int64_t year,
                             std::optional<SocialPost> post, std::string_view today) {
  if (!post) return empty_post_view(day, year);
  // Runs before the post is moved into the view, so the words of a finished job are already the
  // ones shown.
  GenerationState generation = post_take_over(db, *post);
  std::optional<PostImage> image;
  if (post->image_asset_id) image = read_post_image(db, *post->image_asset_id);
  return make_post_view(day, std::move(*post), std::move(generation), std::move(image), today);
}

void write_post_view(json::StreamWriter& out, const PostView& view) {
  db::write_json<PostViewTable>(out, view);
}

ApiReply post_reply(const PostView& view) {
  json::StreamWriter out;
  out.begin_object();
  out.key("post");
  write_post_view(out, view);
  out.end_object();
  return ok_text_reply(out.take());
}

PostView current_post_view(db::Connection& db, const SocialDay& day, int64_t post_id) {
  const std::string today = db::db_today(db);
  std::optional<SocialPost> post = get_social_post(db, post_id);
  if (!post) throw CoreError::not_found("social post", post_id);
  // Taken out first: the order in which arguments are evaluated is not fixed, so post->year inside
  // the call could read a post already moved away.
  const int64_t year = post->year;
  return social_post_to_json(db, day, year, std::move(post), today);
}

}  // namespace loomaris::social
