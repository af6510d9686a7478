// The one entry of the request API under /api/v1.
//
// The router cuts the path, runs the sign-in gate with the rule of the area
// that the first segment names, and walks that area's rows (route_table.cpp
// gathers them): a row matches on its exact method, its segment count and each
// fixed segment byte for byte, and its handler gets the raw variable segments,
// the raw query or the body as the row passes them.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"
#include "frame/route_rows.hpp"

namespace loomaris::api {

// Takes the core lock for the gate, the match and a row's handler, and lets
// go of it before a shared row's handler. Every refusal and failure the core
// answers is a reply; it throws only what the lock throws (PoisonedLock, or
// the unexpected failure that poisons it).
ApiReply route_api_request(SharedCore& core, std::string_view method, std::string_view path,
                           std::optional<Json> body);

// The non-empty pieces between "/" separators, left to right.
std::vector<std::string_view> split_path_segments(std::string_view route_path);

// Every prefix of the request API with all its rows, whichever areas declare
// them (route_table.cpp).
std::span<const RouteArea> route_areas();
// The route areas as the business areas declare them, a prefix once per
// area that answers rows under it.
std::span<const RouteArea> declared_route_areas();

// The area whose prefix is the first rest segment, or none.
const RouteArea* find_route_area(const std::vector<std::string_view>& rest);
// That area's sign-in rule; a request outside every area needs the signed-in actor.
SignInRule sign_in_rule_for(const std::vector<std::string_view>& rest);

// Whether a request may change stored data: every method but GET and HEAD,
// and a GET whose row writes (get_effect). A host that guards changes from
// other web pages guards these.
bool request_may_write(std::string_view method, std::string_view path);

// Whether a row's pattern matches the rest segments.
bool pattern_matches(std::string_view pattern, const std::vector<std::string_view>& rest);

}  // namespace loomaris::api
