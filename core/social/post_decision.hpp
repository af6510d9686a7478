// The approvals inbox's decision on a post, named by the post's own id:
// approve as the approve route does, or reject: back to draft with the
// approval and the date to go out cleared, the note kept in the audit row
// only. A posted post is refused either way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"
#include "social/post_view.hpp"

namespace loomaris::social {

enum class PostDecision { Approve, Reject };

// The post's view after the decision. Refusals: the approve guard's; not found
// "social post", "social day"; for an approval, the words it names not the
// post's (ai/shown_words.hpp), then approve_social_post's; conflict "this post
// is already marked posted" for a reject.
PostView decide_social_post(db::Connection& db, int64_t post_id, PostDecision decision,
                            const std::optional<std::string>& note,
                            const std::optional<std::string>& shown, std::optional<int64_t> actor);

// POST /approvals/social/{post id} — social approve guard — 400 invalid id,
// body, "missing or empty field: decision", "field 'decision' must be
// \"approve\" or \"reject\"", an approval's `text` not a string; 403; 404; 409.
ApiReply handle_post_approvals_social(CoreState& core, std::string_view id_segment,
                                      const std::optional<Json>& body);

}  // namespace loomaris::social
