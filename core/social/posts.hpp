// The social post of one day and one year: its record, its readers and its
// creation on first use. A post runs idea → draft → approved → scheduled →
// posted; once posted it is the record of what went out and nothing changes
// it again. UNIQUE (day_id, year) keeps one post per day and year.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/record_table.hpp"
#include "db/sqlite.hpp"

namespace loomaris::social {

// The status words of a post.
inline constexpr std::string_view kPostIdea = "idea";
inline constexpr std::string_view kPostDraft = "draft";
inline constexpr std::string_view kPostApproved = "approved";
inline constexpr std::string_view kPostScheduled = "scheduled";
inline constexpr std::string_view kPostPosted = "posted";

struct SocialPost {
  int64_t id = 0;
  int64_t day_id = 0;
  int64_t year = 0;
  std::optional<std::string> idea;
  std::string text;
  std::optional<int64_t> image_asset_id;  // an assets row (no declared reference)
  std::optional<int64_t> gen_job_id;      // the generation job whose words the post awaits
  std::string status;
  std::optional<std::string> scheduled_for;  // as the scheduler sent it
  std::optional<std::string> platform_label;
  std::optional<int64_t> approved_by_user_id;
  std::optional<std::string> approved_at;
  std::optional<std::string> posted_at;
  std::optional<int64_t> posted_by_user_id;
  std::string created_at;
  std::string updated_at;
};

// The social_posts table: the sixteen columns every reader of posts selects.
struct SocialPostTable {
  using Record = SocialPost;
  static constexpr std::string_view table = "social_posts";
  static constexpr auto fields = std::tuple{
      db::field("id", &SocialPost::id),
      db::field("day_id", &SocialPost::day_id),
      db::field("year", &SocialPost::year),
      db::field("idea", &SocialPost::idea),
      db::field("text", &SocialPost::text),
      db::field("image_asset_id", &SocialPost::image_asset_id),
      db::field("gen_job_id", &SocialPost::gen_job_id),
      db::field("status", &SocialPost::status),
      db::field("scheduled_for", &SocialPost::scheduled_for),
      db::field("platform_label", &SocialPost::platform_label),
      db::field("approved_by_user_id", &SocialPost::approved_by_user_id),
      db::field("approved_at", &SocialPost::approved_at),
      db::field("posted_at", &SocialPost::posted_at),
      db::field("posted_by_user_id", &SocialPost::posted_by_user_id),
      db::field("created_at", &SocialPost::created_at),
      db::field("updated_at", &SocialPost::updated_at),
  };
};

std::optional<SocialPost> get_social_post(db::Connection& db, int64_t id);
// The post of the day and year; never inserts.
std::optional<SocialPost> find_social_post_for_day(db::Connection& db, int64_t day_id,
                                                   int64_t year);
// The post of the day and year, inserted in "idea" with empty text when
// missing. Only the edit and generate routes create posts.
SocialPost ensure_social_post(db::Connection& db, int64_t day_id, int64_t year);
// A posted post is the record of what went out: conflict "this post is marked
// posted — {doing} would rewrite the record of what went out" ("editing it" …).
void refuse_posted(const SocialPost& post, std::string_view doing);
// The post of the day and year, which must exist: not found for "social post"
// with the day id (the routes name a post by its day).
SocialPost require_social_post_for_day(db::Connection& db, int64_t day_id, int64_t year);

}  // namespace loomaris::social
