// The moves of a post after it is written: approval (the CEO and the Project
// Manager), the date it goes out (whoever may edit), and marking it posted
// (approval work again). Each route names the post by its day and the body's
// year and never creates one.
//   draft --approve--> approved --schedule--> scheduled --mark posted--> posted
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "people/user.hpp"
#include "social/posts.hpp"

namespace loomaris::social {

// Approves a draft with words (blank by Unicode white space is no words), or
// refuses: validation "there is no post text to approve yet — write or generate
// the post first"; conflict "this post is already approved", "this post is
// already marked posted"; invalid transition "only a draft can be approved —
// this post is {} — write the post text first". Audit "social.post.approve".
void approve_social_post(db::Connection& db, const SocialPost& post, const people::User& user);

// POST /social/posts/{day id}/approve — social approve guard (actor required) —
// 400 invalid id, year, `text` not a string, no actor; 403 module, denied; 404
// day, post, user; 409 the words named not the post's (ai/shown_words.hpp),
// approve_social_post's.
ApiReply handle_post_social_posts_approve(CoreState& core, std::string_view id_segment,
                                          const std::optional<Json>& body);

// POST /social/posts/{day id}/schedule — social edit guard — 400 invalid id, body,
// year, "missing or empty field: scheduled_for", "field 'scheduled_for' must be
// an ISO date or datetime (YYYY-MM-DD) — got '{}'"; 403; 404 day, post, user;
// 409 posted, not approved.
ApiReply handle_post_social_posts_schedule(CoreState& core, std::string_view id_segment,
                                           const std::optional<Json>& body);

// POST /social/posts/{day id}/mark-posted — social approve guard — 400 invalid
// id, year, no actor; 403; 404 day, post, user; 409 already posted, new words
// taken over from the engine, not scheduled.
ApiReply handle_post_social_posts_mark_posted(CoreState& core, std::string_view id_segment,
                                              const std::optional<Json>& body);

}  // namespace loomaris::social
