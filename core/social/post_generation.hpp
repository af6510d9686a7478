// Asking the Vodururu Zaze (LMR·L1) for a post's idea, its words or a rewrite
// of its words: a "copy" job is queued and linked to the post, and the reply
// comes at once. The job's words reach the post at its next view (the
// take-over, take_over.hpp); until then the post is unchanged. A newer job
// replaces the link; the older one still runs but never reaches the post.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::social {

// POST /social/posts/{day id}/generate — social edit guard — 400 invalid id,
// body, year, purpose, nothing to rewrite; 403 module, denied; 404 day, user;
// 409 posted (conflict), scheduled (invalid transition).
ApiReply handle_post_social_posts_generate(CoreState& core, std::string_view id_segment,
                                           const std::optional<Json>& body);

}  // namespace loomaris::social
