// The post view: the JSON in which every route shows the post of one day and
// year, with its picture, its generation job's state and two date flags.
// Building it runs the take-over of a finished generation job first, so the
// view may write the post's row.
//
// `seven_day_warning`: the post is late for its day. The day's date in the
// post's year, moved back seven days, is compared as text with a reference:
// the approval time of an approved post, the date to go out of a scheduled or
// posted one, today for any other (a date-time counts by its date). A day
// without a date in the year never carries it.
// `due`: a scheduled post whose date to go out is today ("due_today") or has
// passed ("overdue").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/record_table.hpp"
#include "db/sqlite.hpp"
#include "json/stream_writer.hpp"
#include "social/days.hpp"
#include "social/posts.hpp"
#include "social/take_over.hpp"

namespace loomaris::social {

// The post's picture: an assets row.
struct PostImage {
  int64_t id = 0;
  std::string kind;
  std::string path;
  std::optional<std::string> original_name;
};

struct PostImageTable {
  using Record = PostImage;
  static constexpr std::string_view table = "assets";
  static constexpr auto fields = std::tuple{
      db::field("id", &PostImage::id),
      db::field("kind", &PostImage::kind),
      db::field("path", &PostImage::path),
      db::field("original_name", &PostImage::original_name),
  };
};

// The 22 keys of the view. Without a post row: the day's id and idea seed, the
// year asked for, status "idea", empty text and nulls.
struct PostView {
  std::optional<int64_t> id;
  int64_t day_id = 0;
  int64_t year = 0;
  std::optional<std::string> idea;
  std::string idea_seed;
  std::string text;
  std::optional<int64_t> image_asset_id;
  std::optional<PostImage> image;
  std::optional<int64_t> gen_job_id;
  std::optional<std::string> gen_state;
  Json gen_error;
  std::string status{kPostIdea};
  std::optional<std::string> scheduled_for;
  std::optional<std::string> platform_label;
  bool seven_day_warning = false;
  std::optional<std::string> due;
  std::optional<int64_t> approved_by_user_id;
  std::optional<std::string> approved_at;
  std::optional<std::string> posted_at;
  std::optional<int64_t> posted_by_user_id;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
};

// The view's `image`: the picture's object, or null.
void write_post_image(json::StreamWriter& out, const PostView& view);

struct PostViewTable {
  using Record = PostView;
  static constexpr auto fields = std::tuple{
      db::field("id", &PostView::id),
      db::field("day_id", &PostView::day_id),
      db::field("year", &PostView::year),
      db::field("idea", &PostView::idea),
      db::field("idea_seed", &PostView::idea_seed),
      db::field("text", &PostView::text),
      db::field("image_asset_id", &PostView::image_asset_id),
      db::computed<PostView>("image", write_post_image),
      db::field("gen_job_id", &PostView::gen_job_id),
      db::field("gen_state", &PostView::gen_state),
      db::field("gen_error", &PostView::gen_error),
      db::field("status", &PostView::status),
      db::field("scheduled_for", &PostView::scheduled_for),
      db::field("platform_label", &PostView::platform_label),
      db::field("seven_day_warning", &PostView::seven_day_warning),
      db::field("due", &PostView::due),
      db::field("approved_by_user_id", &PostView::approved_by_user_id),
      db::field("approved_at", &PostView::approved_at),
      db::field("posted_at", &PostView::posted_at),
      db::field("posted_by_user_id", &PostView::posted_by_user_id),
      db::field("created_at", &PostView::created_at),
      db::field("updated_at", &PostView::updated_at),
  };
};

bool seven_day_warning(const SocialDay& day, const SocialPost& post, std::string_view today);
// "due_today", "overdue" or none.
std::optional<std::string> post_due(const SocialPost& post, std::string_view today);

// The picture of an asset id; none when the row is gone.
std::optional<PostImage> read_post_image(db::Connection& db, int64_t asset_id);

// The view of a day without a post row in `year`.
PostView empty_post_view(const SocialDay& day, int64_t year);
// The view of a post already taken over, with its picture as read.
PostView make_post_view(const SocialDay& day, SocialPost post, GenerationState generation,
                        std::optional<PostImage> image, std::string_view today);
// The whole view of the day's post in `year` (or of the day without one):
// take-over, picture, flags. Database failures fail it.
PostView social_post_to_json(db::Connection& db, const SocialDay& day, int64_t year,
                             std::optional<SocialPost> post, std::string_view today);

void write_post_view(json::StreamWriter& out, const PostView& view);
// 200 {"post": view}.
ApiReply post_reply(const PostView& view);
// The view of the post as it now stands (read again), in its own year, today
// from the database's clock.
PostView current_post_view(db::Connection& db, const SocialDay& day, int64_t post_id);

}  // namespace loomaris::social
