// The copy routes addressed by campaign and channel key: writing the words,
// approving, marking posted and attaching a picture. A copy is a draft until
// someone with approval rights approves it; only an approved copy is marked
// posted; a posted copy's words, picture and AI draft never change again. New
// words on an approved copy send it back to draft, so an approval always
// covers the words that were approved.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::marketing {

// PUT /marketing/campaigns/{id}/copies/{key} — marketing edit guard — 400 invalid id, body,
// text, channel key; 403; 404 campaign; 409 posted.
ApiReply handle_put_marketing_campaigns_copies(CoreState& core, std::string_view id_segment,
                                               std::string_view key,
                                               const std::optional<Json>& body);
// POST …/copies/{key}/approve — marketing approve guard — 400 invalid id, `text` not a string,
// no actor, channel key, no text; 403; 404 user, campaign, copy; 409 the words named not the
// copy's (ai/shown_words.hpp), posted, approved.
ApiReply handle_post_marketing_campaigns_copies_approve(CoreState& core,
                                                        std::string_view id_segment,
                                                        std::string_view key,
                                                        const std::optional<Json>& body);
// POST …/copies/{key}/mark-posted — marketing approve guard — 400 invalid id, no actor, channel
// key; 403; 404 user, campaign, copy; 409 posted, new words taken over from the engine, not
// approved.
ApiReply handle_post_marketing_campaigns_copies_mark_posted(CoreState& core,
                                                            std::string_view id_segment,
                                                            std::string_view key,
                                                            const std::optional<Json>& body);
// POST …/copies/{key}/attach-image — marketing edit guard — 400 invalid id, body, no change,
// channel key, not an image, job not a finished design inside the generations folder; 403; 404
// campaign, asset, job; 409 posted.
ApiReply handle_post_marketing_campaigns_copies_attach_image(CoreState& core,
                                                             std::string_view id_segment,
                                                             std::string_view key,
                                                             const std::optional<Json>& body);

}  // namespace loomaris::marketing
