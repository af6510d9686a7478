// Custom days: one-off special days a user adds to the calendar, keyed
// "custom-{id}", and removed with their posts of every year. A custom day's
// date must lie in the calendar's years (2000–2100): a day outside them could
// never be shown. The built-in days cannot be removed.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::social {

// POST /social/days — social edit guard — 400 body, name, date ("field 'date'
// must be a real ISO date (YYYY-MM-DD) — got '{}'", the years); 403 module,
// denied; 404 user. 201 {"day": the new day's calendar entry}.
ApiReply handle_post_social_days(CoreState& core, const std::optional<Json>& body);

// DELETE /social/days/{id} — social edit guard — 400 invalid id; 403 module,
// denied; 404 day, user; 409 a built-in day. 200 {"deleted": id}.
ApiReply handle_delete_social_days(CoreState& core, std::string_view id_segment,
                                   const std::optional<Json>& body);

}  // namespace loomaris::social
