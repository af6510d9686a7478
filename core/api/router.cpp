#include "api/router.hpp"

#include "ai/model_pack_status.hpp"
#include "api/sign_in_gate.hpp"

namespace loomaris::api {

bool Route::is(std::string_view wanted_method,
               std::initializer_list<std::string_view> pattern) const {
  if (method != wanted_method || segments.size() != pattern.size()) return false;
  size_t i = 0;
  for (std::string_view part : pattern) {
    if (part != "{}" && segments[i] != part) return false;
    ++i;
  }
  return true;
}

std::vector<std::string_view> split_path_segments(std::string_view route_path) {
  std::vector<std::string_view> segments;
  size_t start = 0;
  while (start < route_path.size()) {
    size_t slash = route_path.find('/', start);
    if (slash == std::string_view::npos) slash = route_path.size();
    if (slash > start) segments.push_back(route_path.substr(start, slash - start));
    start = slash + 1;
  }
  return segments;
}

namespace {

ApiReply not_found(std::string_view method, std::string_view path) {
  return error_reply(404, "not_found",
                     "unknown route: " + std::string(method) + " " + std::string(path));
}

}  // namespace

ApiReply route_api_request(CoreState& core, std::string_view method, std::string_view path,
                           std::optional<Json> body) {
  size_t question = path.find('?');
  std::string_view route_path = path.substr(0, question);
  Route route;
  route.method = method;
  route.raw_query = question == std::string_view::npos ? std::string_view() : path.substr(question + 1);

  auto all = split_path_segments(route_path);
  if (all.size() < 2 || all[0] != "api" || all[1] != "v1") return not_found(method, path);
  route.segments.assign(all.begin() + 2, all.end());

  try {
    GateOutcome gate = check_api_auth(core, method, route.segments, std::move(body));
    if (auto* refusal = std::get_if<ApiReply>(&gate)) return std::move(*refusal);
    route.body = std::move(std::get<0>(gate));

    // The one route without a handler: the model library's status, whatever the query and body.
    if (route.is("GET", {"models"})) return ok_reply(ai::model_pack_status(*core.models));
    for (AreaMatcher matcher : area_matchers()) {
      if (auto reply = matcher(core, route)) return std::move(*reply);
    }
  } catch (const CoreError& error) {
    return error_to_reply(error);
  } catch (Refusal& refusal) {
    return refusal.take_reply();
  }
  return not_found(method, path);
}

}  // namespace loomaris::api
