/*
 * Answers whether a user may perform an action on a module, from the user's flags, the role and
 * the fixed tables below. user_can is the single decision point here; the query handler only
 * reports its answer. load_acting_user applies a narrower test, that the user exists and is
 * enabled, and records a refusal in the audit log through deny_with_audit.
 */
#include "people/permissions.hpp"

#include <array>
#include <utility>
#include <vector>

#include "base/request_readers.hpp"
#include "people/audit.hpp"
#include "text/number_text.hpp"

namespace loomaris::people {

namespace {

constexpr std::array<std::string_view, 11> kActions = {
    "view",     "edit",     "erase",    "delete",    "approve",  "restore",
    "edit_ceo", "transfer", "view_pay", "create_pm", "manage_pm"};

// Pairs refused to a Project Manager, who otherwise passes for nearly everything.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kCeoOnlyPairs = {{
    {"users", "create_pm"},
    {"users", "edit_ceo"},
    {"users", "manage_pm"},
    {"audit", "erase"},
    {"account", "delete"},
    {"backup", "restore"},
    {"workspace", "delete"},
    {"ownership", "transfer"},
}};

struct RoleModules {
  std::string_view role;
  std::vector<std::string_view> modules;
};

// The table is built once, on the first call, and shared from then on.
const std::array<RoleModules, 7>& role_modules() {
  static const std::array<RoleModules, 7> table = {{
      {"Designer", {"ai_studio", "samples", "tech_packs"}},
      {"Pattern Master", {"tech_packs", "samples"}},
      {"Merchandiser", {"product_flow", "tna", "vendors", "orders", "sourcing", "production"}},
      {"Marketer", {"marketing", "social", "rnd"}},
      {"Warehouse Manager", {"warehouse", "stock", "dispatch"}},
      {"Accountant", {"budget", "accounting", "dues"}},
      {"Showroom Staff", {"training", "orders", "sales"}},
  }};
  return table;
}

bool is_action(std::string_view action) {
  for (auto a : kActions) {
    if (a == action) return true;
  }
  return false;
}

bool is_ceo_only(std::string_view module, std::string_view action) {
  for (const auto& [m, a] : kCeoOnlyPairs) {
    if (m == module && a == action) return true;
  }
  return false;
}

bool role_has_module(std::string_view role, std::string_view module) {
  for (const auto& entry : role_modules()) {
    if (entry.role != role) continue;
    for (auto m : entry.modules) {
      if (m == module) return true;
    }
    // Each role has one entry, so the search can stop here.
    return false;
  }
  return false;
}

}  // namespace

// The order of the tests decides the result. A Merchandiser asking to edit orders passes through
// role_modules, asking to approve orders fails, and asking to approve vendors succeeds.
bool user_can(const User& user, std::string_view module, std::string_view action) {
  if (user.disabled) return false;
  // Comes before the CEO test, so a misspelt action is denied to everyone.
  if (!is_action(action)) return false;
  if (user.is_ceo) return true;
  // Pay is closed to all but the CEO on every module, which a table of pairs could not express.
  if (action == "view_pay") return false;
  if (is_ceo_only(module, action)) return false;
  if (user.role == "Project Manager") return true;
  // Must stand before the view rule, which would otherwise open the dashboard to every role.
  if (module == "dashboard") return false;
  // Viewing needs no entry in role_modules, so even a role missing from that table may view.
  if (action == "view") return true;
  if (role_has_module(user.role, module)) {
    if (action == "approve") return user.role == "Merchandiser" && module == "vendors";
    return true;
  }
  return false;
}

// Returns the error instead of throwing it, so the caller must write throw. The audit row is
// inserted first, with the message as its detail.
CoreError deny_with_audit(db::Connection& db, std::optional<int64_t> user_id,
                          const std::string& message) {
  insert_audit_log_text_opt(db, user_id, "permission.denied", message);
  return CoreError::forbidden(message);
}

// Without an id the result is empty and nothing is checked; the caller decides whether an actor is
// needed.
std::optional<User> load_acting_user(db::Connection& db, std::optional<int64_t> actor_id) {
  if (!actor_id) return std::nullopt;
  auto user = get_user(db, *actor_id);
  if (!user) throw CoreError::not_found("user", *actor_id);
  if (user->disabled)
    throw deny_with_audit(db, *actor_id, "a disabled user cannot perform actions");
  return user;
}

ApiReply handle_get_users_me_can(CoreState& core, std::string_view raw_query) {
  auto actor_text = query_param(raw_query, "actor");
  auto module = query_param(raw_query, "module");
  auto verb = query_param(raw_query, "verb");
  if (!actor_text || !module || !verb) {
    throw validation_refusal("query parameters 'actor', 'module' and 'verb' are required");
  }
  auto actor = text::parse_i64(*actor_text);
  if (!actor) throw validation_refusal("query parameter 'actor' must be an id");
  auto user = get_user(core.db, *actor);
  if (!user) throw CoreError::not_found("user", *actor);
  Json out = Json::object();
  // An unknown verb is answered with false rather than refused, as is any verb for a disabled
  // user.
  out["can"] = user_can(*user, *module, *verb);
  out["actor_id"] = *actor;
  out["module"] = std::string(*module);
  out["verb"] = std::string(*verb);
  return ok_reply(std::move(out));
}

}  // namespace loomaris::people
