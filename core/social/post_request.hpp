// The opening the post routes that need a body object share, in this order:
// the day named by the path, the body as an object, the module switch, the
// body's year.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::social {

struct PostRequest {
  int64_t day_id = 0;
  const Json& body;
  int64_t year = 0;
};

// Refusals: "invalid id: {}", "request body must be a JSON object", the module
// switch, "year {} is out of range".
PostRequest read_post_request(CoreState& core, std::string_view id_segment,
                              const std::optional<Json>& body);

}  // namespace loomaris::social
