#include "api/router.hpp"

#include "api/sign_in_gate.hpp"
#include "db/sqlite.hpp"
#include "db/without_waiting.hpp"

namespace loomaris::api {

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

bool pattern_matches(std::string_view pattern, const std::vector<std::string_view>& rest) {
  size_t index = 0;
  size_t start = 0;
  while (start <= pattern.size()) {
    size_t slash = pattern.find('/', start);
    if (slash == std::string_view::npos) slash = pattern.size();
    std::string_view part = pattern.substr(start, slash - start);
    if (index >= rest.size()) return false;
    if (part != "{}" && rest[index] != part) return false;
    ++index;
    start = slash + 1;
  }
  return index == rest.size();
}

const RouteArea* find_route_area(const std::vector<std::string_view>& rest) {
  if (rest.empty()) return nullptr;
  for (const RouteArea& area : route_areas()) {
    if (area.prefix == rest[0]) return &area;
  }
  return nullptr;
}

SignInRule sign_in_rule_for(const std::vector<std::string_view>& rest) {
  const RouteArea* area = find_route_area(rest);
  return area ? area->sign_in : SignInRule::ActorRequired;
}

namespace {

ApiReply not_found(std::string_view method, std::string_view path) {
  return error_reply(404, "not_found",
                     "unknown route: " + std::string(method) + " " + std::string(path));
}

const RouteRow* find_row(const RouteArea& area, std::string_view method,
                         const std::vector<std::string_view>& rest) {
  for (const RouteRow& row : area.rows) {
    if (row.method == method && pattern_matches(row.pattern, rest)) return &row;
  }
  return nullptr;
}

// Whether the router runs the row's gate and handler in one write
// transaction: a row that changes data (every method but GET, and a GET that
// writes) and runs under the lock, unless its handler keeps its own.
bool in_router_transaction(const RouteRow* row, std::string_view method) {
  if (!row || !row->handler || row->transaction != RequestTransaction::Router) return false;
  return method != "GET" || row->get_effect == GetEffect::Writes;
}

// Carries a failure reply out of the router's write transaction, so that the
// transaction rolls back instead of committing.
struct FailedRequest {
  ApiReply reply;
};

// Whether a request of `method` answered by `row` (none: no such route) may
// write: every method but GET and HEAD, and a GET that writes.
bool row_may_write(std::string_view method, const RouteRow* row) {
  if (method != "GET" && method != "HEAD") return true;
  return row && row->get_effect == GetEffect::Writes;
}

// The refusal of a change that needs no write turn to be decided, read from
// what is stored without waiting: the sign-in gate's (a body that is not a
// JSON object among them; the gate speaks before an unknown route's 404, as
// it does after the wait) and an unknown route. None when the request may go
// on to wait its turn, and also when the gate's reading met another
// program's lock: the gate inside the write transaction then decides, as it
// does for every change (a session whose user is gone or disabled is refused
// here all the same, its row ended in a later write turn). What a
// handler refuses (a missing member, and with sign-in off a body that is not
// an object, which a row that takes no body discards) is read in its turn.
std::optional<ApiReply> refusal_before_the_turn(CoreState& core, std::string_view method,
                                                std::string_view path, SignInRule rule,
                                                const RouteRow* row,
                                                const std::optional<Json>& body) {
  std::optional<ApiReply> refused;
  try {
    refused = db::without_waiting(core.db, [&] {
      return gate_refusal(core, method, rule, body, row ? row->get_effect : GetEffect::ReadsOnly);
    });
  } catch (const CoreError& error) {
    refused = error_to_reply(error);
  }
  if (refused) {
    if (refused->status == CoreError::busy().status()) return std::nullopt;
    return refused;
  }
  if (!row) return not_found(method, path);
  return std::nullopt;
}

}  // namespace

bool request_may_write(std::string_view method, std::string_view path) {
  if (method != "GET" && method != "HEAD") return true;
  auto all = split_path_segments(path.substr(0, path.find('?')));
  if (all.size() < 2 || all[0] != "api" || all[1] != "v1") return false;
  std::vector<std::string_view> rest(all.begin() + 2, all.end());
  const RouteArea* area = find_route_area(rest);
  return row_may_write(method, area ? find_row(*area, "GET", rest) : nullptr);
}

ApiReply route_api_request(SharedCore& shared, std::string_view method, std::string_view path,
                           std::optional<Json> body) {
  size_t question = path.find('?');
  std::string_view route_path = path.substr(0, question);
  RouteRequest request;
  request.raw_query =
      question == std::string_view::npos ? std::string_view() : path.substr(question + 1);

  auto all = split_path_segments(route_path);
  if (all.size() < 2 || all[0] != "api" || all[1] != "v1") return not_found(method, path);
  request.segments.assign(all.begin() + 2, all.end());

  const RouteArea* area = find_route_area(request.segments);
  const SignInRule rule = area ? area->sign_in : SignInRule::ActorRequired;
  const RouteRow* row = nullptr;
  const RouteRow* looked_up = area ? find_row(*area, method, request.segments) : nullptr;
  if (row_may_write(method, looked_up)) {
    // A refusal is a refusal while another program writes too: what is
    // refused from what is stored answers at once, not busy after the wait.
    if (auto refused = shared.with_lock([&](CoreState& core) {
          return refusal_before_the_turn(core, method, path, rule, looked_up, body);
        })) {
      return std::move(*refused);
    }
    // A change waits its turn for another program's write lock outside the
    // core lock, so that this program's reads meanwhile are not held up.
    try {
      shared.wait_for_write_turn();
    } catch (const CoreError& error) {
      return error_to_reply(error);
    }
  }
  ApiReply reply = shared.with_lock([&](CoreState& core) -> ApiReply {
    try {
      // The row is looked up first so that the gate knows a GET that writes;
      // an unknown route still meets the gate before its 404, and a refused
      // request leaves `row` unset, so no shared handler runs after it.
      const RouteRow* matched = looked_up;
      auto gate_and_handler = [&]() -> ApiReply {
        GateOutcome gate = check_api_auth(core, method, rule, std::move(body),
                                          matched ? matched->get_effect : GetEffect::ReadsOnly);
        if (auto* refusal = std::get_if<ApiReply>(&gate)) return std::move(*refusal);
        row = matched;
        if (!row) return not_found(method, path);
        request.body = std::move(std::get<0>(gate));
        if (row->handler) return row->handler(core, request);
        return ApiReply{};
      };
      // The gate's reading of the acting user decides the change as much as
      // the handler's checks, so it is inside the transaction too.
      if (in_router_transaction(matched, method)) {
        return db::in_write_transaction(core.db, [&]() -> ApiReply {
          ApiReply answer;
          try {
            answer = gate_and_handler();
          } catch (const CoreError& error) {
            answer = error_to_reply(error);
          }
          // A 5xx is the program failing, not a refusal: nothing the request
          // wrote may stay behind a reply that says it failed.
          if (answer.status >= 500) throw FailedRequest{std::move(answer)};
          return answer;
        });
      }
      return gate_and_handler();
    } catch (const CoreError& error) {
      return error_to_reply(error);
    } catch (FailedRequest& failed) {
      return std::move(failed.reply);
    }
  });
  if (!row || row->handler) return reply;
  try {
    return row->shared_handler(shared, request);
  } catch (const CoreError& error) {
    return error_to_reply(error);
  }
}

}  // namespace loomaris::api
