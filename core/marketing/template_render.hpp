// Rendering a message template for one style: {style} is the style's name,
// {price} its sale price as grouped text, {brand} the brand and {date} a date
// for display. Whatever cannot be stated becomes "◆", so nobody sends a
// made-up price or date. The render reads only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::marketing {

// The mark for every value that cannot be stated.
inline constexpr std::string_view kUnconfirmedMark = "\u25c6";

// Every occurrence of `pattern`, left to right without overlap, replaced by `value`.
std::string replace_text(std::string_view text, std::string_view pattern, std::string_view value);

// POST /message-templates/{id}/render — no guard — 400 invalid id, body, negative price;
// 404 template, then style.
ApiReply handle_post_message_templates_render(CoreState& core, std::string_view id_segment,
                                              const std::optional<Json>& body);

}  // namespace loomaris::marketing
