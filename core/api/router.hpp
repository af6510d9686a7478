// The one entry of the request API under /api/v1.
//
// The route table is hand-written: the router checks the prefix and runs the
// sign-in gate, then offers the request to each area's matcher in turn
// (route_table.cpp lists them). An area matcher compares the method, the number
// of segments and each fixed segment exactly, and calls its handler with the
// raw variable segments, the raw query or the body as its table says.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/api_reply.hpp"
#include "api/core_state.hpp"
#include "json/json.hpp"

namespace loomaris::api {

// One request as the matchers see it. Segments are views of the received path.
struct Route {
  std::string_view method;
  std::vector<std::string_view> segments;  // the segments after "api" and "v1"
  std::string_view raw_query;
  std::optional<Json> body;

  // Exact method, exact segment count, each fixed segment byte for byte;
  // "{}" stands for a variable segment (any non-empty text).
  bool is(std::string_view wanted_method, std::initializer_list<std::string_view> pattern) const;
  std::string_view seg(size_t index) const { return segments.at(index); }
  // Hands the body over to the handler.
  std::optional<Json> take_body() { return std::move(body); }
};

// An area's matcher: the handler's reply when one of its routes matches, else none.
using AreaMatcher = std::optional<ApiReply> (*)(CoreState&, Route&);

// Never throws a CoreError or a Refusal: every outcome is a reply.
ApiReply route_api_request(CoreState& core, std::string_view method, std::string_view path,
                           std::optional<Json> body);

// The non-empty pieces between "/" separators, left to right.
std::vector<std::string_view> split_path_segments(std::string_view route_path);

// The area matchers, in route_table.cpp.
const std::vector<AreaMatcher>& area_matchers();

}  // namespace loomaris::api
