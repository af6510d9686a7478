// The shape in which every area declares its routes: a table of rows, each a
// method, a path pattern and a handler, grouped in areas that share their
// first path segment and the sign-in gate's rule. The router walks the rows;
// adding a route is adding a row.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris {

// What the sign-in gate does with the changing requests (every method but
// "GET", and the GET rows that write) of an area while workspace sign-in is on.
enum class SignInRule {
  // A change needs the signed-in user, who becomes its acting user.
  ActorRequired,
  // The sign-in requests themselves: passed untouched, before the setting is read.
  SignInRequests,
  // Passed untouched once the setting is read: the area needs nobody signed in.
  NoActorNeeded,
};

// One matched request as its row's handler sees it: the rest segments (after
// "api" and "v1", views of the received path), the raw query and the body
// after the sign-in gate.
struct RouteRequest {
  std::vector<std::string_view> segments;
  std::string_view raw_query;
  std::optional<Json> body;

  std::string_view seg(size_t index) const { return segments.at(index); }
  // Hands the body over to the handler.
  std::optional<Json> take_body() { return std::move(body); }
};

// A handler that runs under the core lock, on the state, like nearly all.
using RouteHandler = ApiReply (*)(CoreState&, RouteRequest&);
// A handler that makes a network or engine call: it gets the shared handle,
// is called with the lock let go, and takes it itself around each step that
// reads or writes the state, re-checking what may have changed meanwhile.
using SharedRouteHandler = ApiReply (*)(SharedCore&, RouteRequest&);

// Whether a GET row changes stored data. A GET that writes (a file and its
// row) passes the sign-in gate as every changing request does.
enum class GetEffect { ReadsOnly, Writes };

// How a changing request of a row meets the database. Another program may
// have the workspace open, and the core lock serialises this program only: so
// the router begins the write transaction (BEGIN IMMEDIATE) before the gate
// and the handler read anything, and every check that decides the change is
// read inside the transaction that makes it.
enum class RequestTransaction {
  // The gate and the handler run in one write transaction of the router's
  // (the handler's own transactions nest in it as savepoints).
  Router,
  // The handler begins and ends its own transactions, reading its deciding
  // rows inside them: it makes a file and its row agree across a commit, or
  // copies, replaces or vacuums the database, none of which can sit inside an
  // open transaction.
  Handler,
};

struct RouteRow {
  std::string_view method;  // "DELETE", "GET", "POST" or "PUT", compared exactly
  // The rest segments joined by "/", each fixed one compared byte for byte;
  // "{}" stands for a variable segment (any non-empty text): "users/{}/disable".
  std::string_view pattern;
  RouteHandler handler;  // exactly one of the two is set
  SharedRouteHandler shared_handler = nullptr;
  GetEffect get_effect = GetEffect::ReadsOnly;
  // Shared rows (which let the lock go for their calls) always take Handler.
  RequestTransaction transaction = RequestTransaction::Router;
};

struct RouteArea {
  std::string_view prefix;  // the first segment of every row's pattern
  SignInRule sign_in;
  std::span<const RouteRow> rows;
};

}  // namespace loomaris
