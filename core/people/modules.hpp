// Module switches: a switched-off module keeps its data and can be read, but
// every changing request of it is refused until it is switched on again.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::people {

bool read_module_switched_off(db::Connection& db, std::string_view module_key);

// The module gate for a changing handler, by its area name (`marketing`,
// `social`, `orders`, `production`, `vendors`, `team-hiring`, `rnd`). An area
// outside the table passes. Throws a 403 "module_switched_off" Refusal that
// names the module as the screens do ("Social Media is switched off …").
void require_module_on(CoreState& core, std::string_view area);

// GET /modules — no guard — no refusals.
ApiReply handle_get_modules(CoreState& core);
// POST /modules/{key}/toggle — the CEO only when an actor is named, checked here — 400 body;
// 403 not the CEO; 404 user or unknown module.
ApiReply handle_post_modules_toggle(CoreState& core, std::string_view key,
                                    std::optional<Json> body);

}  // namespace loomaris::people
