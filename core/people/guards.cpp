/*
 * Decides whether the user a request names may perform an area's action, and words the refusal
 * when not. A GuardRule constant describes each area that one module and action pair can express,
 * and its check function passes that rule to run_body_guard, which digs the id out of a JSON body,
 * or to run_actor_guard, which is handed the id. Both runners load the user, ask user_can and
 * return the user for the caller to use. Backup, quality checks and order moves carry tests of
 * their own. A refusal is an exception, so a check has to run before the change it guards.
 */
#include "people/guards.hpp"

#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "people/permissions.hpp"

namespace loomaris::people {

namespace {

// What a guard asks and how it words its refusals. A denial text holds "{u}"
// and "{r}" where the username and the role go.
struct GuardRule {
  // Module and action are the pair user_can is asked about and must match its spelling: an action
  // it does not list is denied even to the CEO.
  std::string_view module;
  std::string_view action;
  // A non-null text also means the runners throw rather than return an empty optional. The check
  // functions that return a plain User dereference the result and depend on this, so their rules
  // must keep a text here.
  const char* missing_actor;  // null: the actor is optional
  std::string_view denial;
};

// Scans the template once and appends to a separate string, so a username that itself contains
// "{r}" is copied as it is and not expanded. With username user1 and role Designer, "{u} ({r})
// cannot" becomes "user1 (Designer) cannot".
std::string fill_denial(std::string_view denial, const User& user) {
  std::string out;
  for (size_t i = 0; i < denial.size();) {
    if (denial.substr(i, 3) == "{u}") {
      out += user.username;
      i += 3;
    } else if (denial.substr(i, 3) == "{r}") {
      out += user.role;
      i += 3;
    } else {
      // Copying byte by byte keeps multi-byte characters such as the dash intact. Near the end
      // substr yields fewer than three characters, which match neither mark and land here.
      out += denial[i++];
    }
  }
  return out;
}

// Turns an id that names no user into a not-found error, so the guards can go on with a real user.
// The disabled flag is not looked at: user_can does that, and a guard that skips user_can must
// test it itself.
User load_guarded_user(db::Connection& db, int64_t id) {
  auto user = get_user(db, id);
  if (!user) throw CoreError::not_found("user", id);
  return std::move(*user);
}

// A missing body and a body without a usable actor_id give the same empty result; both count as a
// request that names nobody.
std::optional<int64_t> body_actor(const Json* body) {
  if (!body) return std::nullopt;
  return json::get_i64(*body, "actor_id");
}

// The missing actor is settled first, from the rule alone and before any user is loaded. An empty
// result therefore means that nobody was named, not that someone was refused.
std::optional<User> run_body_guard(db::Connection& db, const Json* body, const GuardRule& rule) {
  auto actor = body_actor(body);
  if (!actor) {
    if (rule.missing_actor) throw validation_refusal(rule.missing_actor);
    return std::nullopt;
  }
  User user = load_guarded_user(db, *actor);
  // A disabled user fails here whatever the role, and gets the area's ordinary denial text.
  if (!user_can(user, rule.module, rule.action)) {
    throw CoreError::refusal(CoreErrorKind::Forbidden, fill_denial(rule.denial, user));
  }
  return user;
}

// Takes the same steps in the same order as run_body_guard but raises its refusals through other
// CoreError constructors. A change to the checks in one belongs in the other too, or the areas
// drift apart.
std::optional<User> run_actor_guard(db::Connection& db, std::optional<int64_t> actor,
                                    const GuardRule& rule) {
  if (!actor) {
    if (rule.missing_actor) throw CoreError::validation(rule.missing_actor);
    return std::nullopt;
  }
  User user = load_guarded_user(db, *actor);
  if (!user_can(user, rule.module, rule.action)) {
    throw CoreError::forbidden(fill_denial(rule.denial, user));
  }
  return user;
}

// The pointer refers into the caller's optional and is valid only while that lives.
const Json* body_ptr(const std::optional<Json>& body) {
  return body ? &*body : nullptr;
}

// Designer and Pattern Master pass because role_modules in permissions.cpp lists tech_packs for
// them. The text merely describes that table, so a change there needs a matching change here.
const GuardRule kTechPackEdit{
    "tech_packs", "edit", nullptr,
    "{u} ({r}) cannot edit a tech pack — editing belongs to the CEO, Project Manager, Designer "
    "and Pattern Master"};
const GuardRule kTechPackApprove{
    "tech_packs", "approve",
    "field 'actor_id' is required: only the CEO and the Project Manager can approve a tech pack",
    "only the CEO and the Project Manager can approve or send a tech pack"};
// Asks the same pair as kTechPackApprove, so whoever may approve a tech pack may also send an RFQ
// packet; just the wording differs.
const GuardRule kRfqSend{
    "tech_packs", "approve",
    "field 'actor_id' is required: only the CEO and the Project Manager can send an RFQ packet",
    "only the CEO and the Project Manager can approve or send an RFQ packet"};
// No role in role_modules holds costing, which leaves the CEO and the Project Manager.
const GuardRule kCostingEdit{
    "costing", "edit", nullptr,
    "{u} ({r}) cannot edit cost sheets — the core grants costing edits to the CEO and the "
    "Project Manager"};
const GuardRule kCostingApprove{
    "costing", "approve",
    "field 'actor_id' is required: only the CEO and the Project Manager can approve a cost sheet",
    "only the CEO and the Project Manager can approve a cost sheet"};
constexpr std::string_view kProductionEditDenial =
    "{u} ({r}) cannot edit production — the core grants production edits to the CEO, the Project "
    "Manager and the Merchandiser";
const GuardRule kProductionEdit{"production", "edit", nullptr, kProductionEditDenial};
// A Merchandiser holds production and passes kProductionEdit, yet fails here, because user_can
// grants that role approve for vendors alone.
const GuardRule kBulkOverride{
    "production", "approve",
    "overriding the sample-before-bulk gate names its actor — field 'actor_id' is required",
    "only the CEO and the Project Manager can override the sample-before-bulk gate"};
const GuardRule kVersionMove{
    "production", "approve",
    "moving an order to a new pack version names its actor — only the CEO and the Project "
    "Manager can do it",
    "only the CEO and the Project Manager can move an order to a new pack version"};
const GuardRule kTeamRosterEdit{"team", "edit", nullptr,
                                "this account cannot edit the team roster"};
const GuardRule kSizeChartEdit{
    "size_charts", "edit", nullptr,
    "{u} ({r}) cannot edit size charts — the size guide is kept by the CEO and the Project "
    "Manager; other roles can view it but not change it"};
const GuardRule kStockEdit{
    "stock", "edit", nullptr,
    "{u} ({r}) cannot edit stock — the core grants stock edits to the CEO, the Project Manager "
    "and the Warehouse Manager"};
const GuardRule kOrdersEdit{
    "orders", "edit", nullptr,
    "{u} ({r}) cannot edit orders — the core grants order edits to the CEO, the Project "
    "Manager, the Merchandiser and Showroom Staff"};
const GuardRule kSocialEdit{
    "social", "edit", nullptr,
    "{u} ({r}) cannot edit social posts — the core grants social edits to the CEO, the Project "
    "Manager and the Marketer"};
// A Marketer holds social and may edit posts, but approve is refused to that role, so a Marketer
// cannot approve a draft.
const GuardRule kSocialApprove{
    "social", "approve",
    "field 'actor_id' is required: only the CEO and the Project Manager can approve social posts",
    "{u} ({r}) cannot approve social posts — approval is CEO and Project Manager work; the "
    "person who drafts a post does not approve it"};
const GuardRule kRndEdit{
    "rnd", "edit", nullptr,
    "{u} ({r}) cannot edit the R&D Lab — the core grants R&D edits to the CEO, the Project "
    "Manager and the Marketer"};
const GuardRule kMarketingEdit{
    "marketing", "edit", nullptr,
    "{u} ({r}) cannot edit marketing — the core grants marketing edits to the CEO, the Project "
    "Manager and the Marketer"};
const GuardRule kMarketingApprove{
    "marketing", "approve",
    "field 'actor_id' is required: only the CEO and the Project Manager can approve marketing "
    "copy",
    "{u} ({r}) cannot approve marketing copy — approval is CEO and Project Manager work; the "
    "person who drafts a copy does not approve it"};

const char* const kBackupDenial = "backup, restore and the support bundle are the CEO's actions";

// Tests is_ceo directly, because user_can would let a Project Manager through for backup actions
// other than restore. Bypassing user_can is also why the disabled flag is tested here. A request
// that names no actor passes.
void run_backup_guard(db::Connection& db, const Json* body) {
  auto actor = body_actor(body);
  if (!actor) return;
  User user = load_guarded_user(db, *actor);
  if (!user.is_ceo || user.disabled)
    throw CoreError::refusal(CoreErrorKind::Forbidden, kBackupDenial);
}

}  // namespace

std::optional<User> check_tech_pack_edit(db::Connection& db, const Json& body) {
  return run_body_guard(db, &body, kTechPackEdit);
}
User check_tech_pack_approve(db::Connection& db, const Json& body) {
  // The result holds a user whenever this line gets one back: kTechPackApprove has a missing_actor
  // text, so the runner throws when no actor is named.
  return *run_body_guard(db, &body, kTechPackApprove);
}
User check_rfq_send(db::Connection& db, const Json& body) {
  return *run_body_guard(db, &body, kRfqSend);
}
std::optional<User> check_costing_edit(db::Connection& db, const Json& body) {
  return run_body_guard(db, &body, kCostingEdit);
}
std::optional<User> check_team_roster_edit(db::Connection& db, const Json& body) {
  return run_body_guard(db, &body, kTeamRosterEdit);
}
void check_backup_ceo(db::Connection& db, const Json& body) {
  run_backup_guard(db, &body);
}

// These overloads take a body that may be absent. An absent one becomes a null pointer and is
// treated like a body without actor_id, so the edit guards let it pass and the approve guards
// refuse it.
std::optional<User> check_tech_pack_edit(db::Connection& db, const std::optional<Json>& body) {
  return run_body_guard(db, body_ptr(body), kTechPackEdit);
}
User check_tech_pack_approve(db::Connection& db, const std::optional<Json>& body) {
  return *run_body_guard(db, body_ptr(body), kTechPackApprove);
}
User check_rfq_send(db::Connection& db, const std::optional<Json>& body) {
  return *run_body_guard(db, body_ptr(body), kRfqSend);
}
std::optional<User> check_costing_edit(db::Connection& db, const std::optional<Json>& body) {
  return run_body_guard(db, body_ptr(body), kCostingEdit);
}
User check_costing_approve(db::Connection& db, const std::optional<Json>& body) {
  return *run_body_guard(db, body_ptr(body), kCostingApprove);
}
std::optional<User> check_team_roster_edit(db::Connection& db, const std::optional<Json>& body) {
  return run_body_guard(db, body_ptr(body), kTeamRosterEdit);
}
std::optional<User> check_production_edit(db::Connection& db, const std::optional<Json>& body) {
  return run_body_guard(db, body_ptr(body), kProductionEdit);
}
void check_backup_ceo(db::Connection& db, const std::optional<Json>& body) {
  run_backup_guard(db, body_ptr(body));
}

std::optional<User> check_size_chart_edit(db::Connection& db, std::optional<int64_t> actor_id) {
  return run_actor_guard(db, actor_id, kSizeChartEdit);
}
std::optional<User> check_stock_edit(db::Connection& db, std::optional<int64_t> actor_id) {
  return run_actor_guard(db, actor_id, kStockEdit);
}
std::optional<User> check_orders_edit(db::Connection& db, std::optional<int64_t> actor_id) {
  return run_actor_guard(db, actor_id, kOrdersEdit);
}
std::optional<User> check_social_edit(db::Connection& db, std::optional<int64_t> actor_id) {
  return run_actor_guard(db, actor_id, kSocialEdit);
}
User check_social_approve(db::Connection& db, std::optional<int64_t> actor_id) {
  return *run_actor_guard(db, actor_id, kSocialApprove);
}
std::optional<User> check_rnd_edit(db::Connection& db, std::optional<int64_t> actor_id) {
  return run_actor_guard(db, actor_id, kRndEdit);
}
std::optional<User> check_marketing_edit(db::Connection& db, std::optional<int64_t> actor_id) {
  return run_actor_guard(db, actor_id, kMarketingEdit);
}
User check_marketing_approve(db::Connection& db, std::optional<int64_t> actor_id) {
  return *run_actor_guard(db, actor_id, kMarketingApprove);
}

User check_bulk_override(db::Connection& db, std::optional<int64_t> actor_id) {
  return *run_actor_guard(db, actor_id, kBulkOverride);
}

// The label's inspector may hold any role: a check needs a person, not a permission.
User check_production_qc(db::Connection& db, std::optional<int64_t> actor_id) {
  if (!actor_id) {
    throw CoreError::validation(
        "recording QC names the person who checked — field 'actor_id' is required");
  }
  User user = load_guarded_user(db, *actor_id);
  // user_can is not asked here, so this is the one test that stops a disabled account.
  if (user.disabled) {
    throw CoreError::forbidden(user.username +
                               " is disabled — a disabled account cannot record "
                               "a quality check");
  }
  return user;
}

User check_production_version_move(db::Connection& db, std::optional<int64_t> actor_id) {
  return *run_actor_guard(db, actor_id, kVersionMove);
}

// A Merchandiser may move an order to shipped or to another stage but not to cancelled, since
// approve is refused to that role for production. A Warehouse Manager passes for shipped alone,
// through a role test that repeats the disabled check because it bypasses user_can.
void check_production_move(db::Connection& db, std::optional<int64_t> actor_id,
                           std::string_view target) {
  if (!actor_id) return;
  auto user = get_user(db, *actor_id);
  if (!user) throw CoreError::not_found("user", *actor_id);
  bool allowed = false;
  if (target == "cancelled") {
    allowed = user_can(*user, "production", "approve");
  } else if (target == "shipped") {
    // The warehouse takes the goods in, so it may mark them shipped.
    allowed = user_can(*user, "production", "edit") ||
              (!user->disabled && user->role == "Warehouse Manager");
  } else {
    // The target is not validated here: any text other than the two above is judged by the edit
    // right.
    allowed = user_can(*user, "production", "edit");
  }
  if (!allowed) {
    throw CoreError::forbidden(user->username + " (" + user->role +
                               ") cannot move a production order to " + std::string(target));
  }
}

}  // namespace loomaris::people
