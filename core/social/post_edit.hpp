// Editing the post of a day and year by hand: its idea, its words, its label
// and its picture. The post is created on the first edit. Editing what was
// approved (idea, words, picture, or asking for it) sends it back to draft;
// words on an idea make it a draft; a posted post is never edited.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::social {

// PUT /social/posts/{day id} — social edit guard — 400 invalid id, body, year,
// "field 'idea' must be a string", "field 'text' must be a string", the
// picture's refusals; 403 module, denied; 404 day, user, asset, job; 409
// posted, "only an approved or scheduled post returns to draft — this post is {}".
ApiReply handle_put_social_posts(CoreState& core, std::string_view id_segment,
                                 const std::optional<Json>& body);

}  // namespace loomaris::social
