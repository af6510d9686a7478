// Module switches: a switched-off module keeps its data and can be read, but
// every changing request of it is refused until it is switched on again.
#pragma once

#include <optional>
#include <string_view>

#include "api/api_reply.hpp"
#include "api/core_state.hpp"
#include "json/json.hpp"

namespace loomaris::people {

bool read_module_switched_off(db::Connection& db, std::string_view module_key);

// The module gate for a changing handler, by its area name (`marketing`,
// `social`, `orders`, `production`, `vendors`, `team-hiring`, `rnd`). An area
// outside the table passes. Throws a 403 "module_switched_off" Refusal.
void require_module_on(api::CoreState& core, std::string_view area);

api::ApiReply handle_get_modules(api::CoreState& core);
api::ApiReply handle_post_modules_toggle(api::CoreState& core, std::string_view key,
                                         std::optional<Json> body);

}  // namespace loomaris::people
