// The answers the areas above give to the hooks of the areas below them
// (base/upward_hook.hpp): the router layer sees every area, so it is the one
// place that joins them.
#pragma once

namespace loomaris::api {

// Fills every upward hook. The route table calls it once, when it is first
// built, before any request reaches a handler.
void wire_area_hooks();

}  // namespace loomaris::api
