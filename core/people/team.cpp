/*
 * Serves the team roster, the salary bands and the grants that let a user see pay. Roster and band
 * writes pass the edit guard and the module check before the body is read, then are validated
 * before any SQL runs. Members go out through write_team_member, which drops the pay fields when
 * told the viewer may not see them; can_view_team_pay makes that choice. A member can be saved
 * only with a band that exists, so bands have to be added first.
 */
#include "people/team.hpp"

#include "base/dates.hpp"
#include "base/request_readers.hpp"
#include "base/value_bounds.hpp"
#include "db/without_waiting.hpp"
#include "frame/settings.hpp"
#include "json/stored_json.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "people/permissions.hpp"
#include "people/session.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::people {

namespace {

// The order is a contract with map_team_members_row, which reads by position: salary_minor is 4,
// user_id is 9, created_at is 11. A column added in the middle shifts the later indexes there.
const std::string kMemberColumns =
    "id, display_name, designation, band, salary_minor, currency, joined_date, "
    "designer_assignable, designs_count, user_id, status, created_at";

// Ninety days in seconds, at 86400 seconds a day.
constexpr int64_t kProbationSeconds = 90 * 86400;

// Expects a row selected with kMemberColumns. Columns that may be null are read as optionals, so a
// salary that was never set stays distinct from a salary of 0.
TeamMember map_team_members_row(const db::Statement& row) {
  TeamMember m;
  m.id = row.get_int64(0);
  m.display_name = row.get_text(1);
  m.designation = row.get_text(2);
  m.band = row.get_text(3);
  m.salary_minor = row.get_opt_int64(4);
  m.currency = row.get_opt_text(5);
  m.joined_date = row.get_opt_text(6);
  m.designer_assignable = row.get_int64(7) != 0;
  m.designs_count = row.get_int64(8);
  m.user_id = row.get_opt_int64(9);
  m.status = row.get_text(10);
  m.created_at = row.get_text(11);
  return m;
}

// Keeps the key in the reply with an explicit null when there is no value.
template <typename T>
Json opt_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Worked out for each reply and not stored, so it follows any change of the joining date. A member
// who joined on 2024-01-01 gets 2024-03-31. A missing or unreadable date gives null.
Json probation_ends(const std::optional<std::string>& joined) {
  if (!joined) return nullptr;
  auto secs = parse_iso_datetime_secs(*joined);
  if (!secs) return nullptr;
  int64_t end = *secs + kProbationSeconds;
  int64_t days = end / 86400;
  // Division rounds toward zero, which is a day too late for moments before 1970. With end at -1
  // the quotient is 0 and the remainder -1, so the step down gives day -1, 1969-12-31.
  if (end % 86400 < 0) --days;
  return format_iso_date(civil_from_days(days));
}

std::optional<std::string> string_member(const Json& body, const char* key) {
  return json::get_string(body, key);
}

// Turns a missing row into not_found, so callers always hold a real member.
TeamMember require_member(db::Connection& db, int64_t id) {
  auto member = get_team_member(db, id);
  if (!member) throw CoreError::not_found("team member", id);
  return std::move(*member);
}

// Reads the member again after the write, so the reply shows what was stored, such as trimmed
// names and a shortened date. The person who made the edit is also the viewer whose pay rights
// decide the fields.
ApiReply member_reply(CoreState& core, int64_t id, const std::optional<User>& actor,
                      uint16_t status) {
  bool visible = can_view_team_pay(core, actor);
  return ApiReply{status, team_member_to_json(require_member(core.db, id), visible)};
}

}  // namespace

// The statement text is built once, on the first call. An unknown id gives none, and the caller
// chooses the error.
std::optional<TeamMember> get_team_member(db::Connection& db, int64_t id) {
  static const std::string sql = "SELECT " + kMemberColumns + " FROM team_members WHERE id = ?1";
  return db.query_row(sql, map_team_members_row, id);
}

// Hidden pay fields are left out altogether, not sent as null, so a reader can tell hidden from
// unset by whether the key is there. The keys are written in alphabetical order; a new one belongs
// in its place.
void write_team_member(json::StreamWriter& out, const TeamMember& m, bool pay_visible) {
  out.begin_object();
  out.key("band").value(m.band);
  out.key("created_at").value(m.created_at);
  if (pay_visible) out.key("currency").value(m.currency);
  out.key("designation").value(m.designation);
  out.key("designer_assignable").value(m.designer_assignable);
  out.key("designs_count").value(m.designs_count);
  out.key("display_name").value(m.display_name);
  out.key("id").value(m.id);
  out.key("joined_date").value(m.joined_date);
  out.key("probation_ends").value(probation_ends(m.joined_date));
  if (pay_visible) out.key("salary_minor").value(m.salary_minor);
  out.key("status").value(m.status);
  out.key("user_id").value(m.user_id);
  out.end_object();
}

// Goes through the stream writer and parses the result back, so single replies and the list share
// one definition of a member's fields.
Json team_member_to_json(const TeamMember& m, bool pay_visible) {
  json::StreamWriter out;
  write_team_member(out, m, pay_visible);
  return json::parse_strict(out.take());
}

// Fills gaps with defaults and leaves the judging to validate_team_member: a missing name,
// designation or band becomes empty text, which is refused there. A missing status becomes
// "active" and a missing designs_count becomes 0. This holds for a PUT as well, so leaving status
// out of an update makes a member who had left active again.
TeamMemberInput read_team_member_input(const Json& body) {
  TeamMemberInput in;
  in.display_name = string_member(body, "display_name").value_or("");
  in.designation = string_member(body, "designation").value_or("");
  in.band = string_member(body, "band").value_or("");
  in.salary_minor = whole_number_field(body, "salary_minor");
  in.currency = string_member(body, "currency");
  in.joined_date = string_member(body, "joined_date");
  // Only a JSON true sets the flag; a missing key, 1 or "true" all count as false.
  auto flag = body.find("designer_assignable");
  in.designer_assignable = flag != body.end() && flag->is_boolean() && flag->get<bool>();
  in.designs_count = whole_number_field(body, "designs_count").value_or(0);
  in.user_id = json::get_i64(body, "user_id");
  in.status = string_member(body, "status").value_or("active");
  return in;
}

// Stops at the first problem, in the order below. The returned name, designation and band are the
// trimmed ones, and callers must store these, since the input keeps the text as sent.
std::tuple<std::string, std::string, std::string> validate_team_member(db::Connection& db,
                                                                       const TeamMemberInput& in) {
  std::string name(text::trim_unicode_ws(in.display_name));
  std::string designation(text::trim_unicode_ws(in.designation));
  std::string band(text::trim_unicode_ws(in.band));
  if (name.empty()) throw CoreError::validation("a team member needs a name");
  if (designation.empty()) throw CoreError::validation("a team member needs a designation");
  if (band.empty()) {
    throw CoreError::validation(
        "a designation cannot be saved without a salary band — add the band first, then the "
        "person");
  }
  // The members table holds the band as plain text with no foreign key, so this lookup is what
  // ties a member to a real band. The match is exact, including case: "senior" does not find
  // "Senior".
  if (db.query_int64("SELECT count(*) FROM team_role_bands WHERE name = ?1", band) == 0) {
    throw CoreError::validation("salary band " + text::quote_value(band) +
                                " does not exist — add it to the role-band table first");
  }
  // The salary is optional, and a member without one passes both this check and the bound below.
  if (in.salary_minor && *in.salary_minor < 0) {
    throw CoreError::validation("a salary figure cannot be negative");
  }
  if (in.salary_minor) check_money_bound("salary_minor", *in.salary_minor);
  // Checks only that the date can be read; shortening it is left to trim_joined_date when the row
  // is written.
  if (in.joined_date && !parse_iso_datetime_secs(*in.joined_date)) {
    throw CoreError::validation("joining date " + text::quote_value(*in.joined_date) +
                                " is not a date (YYYY-MM-DD)");
  }
  // A member need not have a user account, but a linked one must exist.
  if (in.user_id && !get_user(db, *in.user_id)) {
    throw CoreError::not_found("user", *in.user_id);
  }
  if (in.status != "active" && in.status != "left") {
    throw CoreError::validation("status must be \"active\" or \"left\", got " +
                                text::quote_value(in.status));
  }
  return {name, designation, band};
}

// Keeps the first ten characters after trimming, which cuts off a time of day:
// "2024-05-01T09:30:00" is stored as "2024-05-01".
std::optional<std::string> trim_joined_date(const std::optional<std::string>& date) {
  if (!date) return std::nullopt;
  return std::string(text::prefix_code_points(text::trim_unicode_ws(*date), 10));
}

// The flag is kept per user id, apart from the user's role, so it stays stored when the role
// changes.
bool read_pay_visibility_grant(db::Connection& db, int64_t user_id) {
  return settings::read_flag(db, settings::kPayVisibleGrant, user_id);
}

// The first rule that fits decides. No viewer at all counts as allowed, so a caller that needs a
// signed-in user must settle that first, as handle_get_team_members does. A disabled viewer is
// refused before role or grant is looked at.
bool can_view_team_pay(CoreState& core, const std::optional<User>& viewer) {
  if (!viewer) return true;
  if (viewer->disabled) return false;
  if (user_can(*viewer, "team", "view_pay")) return true;
  // A grant matters for this role only; one stored for a user with another role changes nothing
  // here.
  if (viewer->role == "Project Manager") return read_pay_visibility_grant(core.db, viewer->id);
  return false;
}

// The actor is judged before the target user is looked up, so someone other than the CEO gets the
// same refusal whether or not the id exists. The refusal is logged before it is thrown.
void set_pay_visibility_grant(db::Connection& db, const User& actor, int64_t user_id,
                              bool visible) {
  if (actor.disabled || !actor.is_ceo) {
    insert_audit_log_text(db, actor.id, "permission.denied",
                          "pay-visibility grants are the CEO's to give");
    throw CoreError::forbidden("only the CEO can grant pay visibility");
  }
  if (!get_user(db, user_id)) throw CoreError::not_found("user", user_id);
  settings::write_flag(db, settings::kPayVisibleGrant, user_id, visible);
  insert_audit_log_text(db, actor.id, "team.pay_visibility",
                        std::string("pay visibility ") + (visible ? "granted" : "revoked") +
                            " for user " + text::int_to_text(user_id));
}

// With sign-in on, the viewer is the session's user and the query's actor is ignored; with nobody
// signed in, the list is still sent but without pay. With sign-in off, the viewer comes from the
// actor parameter, and an id that matches no user is not_found.
ApiReply handle_get_team_members(CoreState& core, std::string_view raw_query) {
  bool visible = false;
  if (read_sign_in_setting(core.db)) {
    // A read: it never waits for another program's write lock to end a stale session.
    if (auto session = db::without_waiting(core.db, [&] { return load_session_user(core.db); })) {
      visible = can_view_team_pay(core, session->user);
    }
  } else {
    std::optional<User> viewer;
    if (auto actor = parse_query_id(raw_query, "actor")) {
      viewer = get_user(core.db, *actor);
      if (!viewer) throw CoreError::not_found("user", *actor);
    }
    visible = can_view_team_pay(core, viewer);
  }
  // The cached statement text is the same for all viewers; pay is held back while writing, not in
  // the query.
  db::Statement st =
      core.db.cached("SELECT " + kMemberColumns + " FROM team_members ORDER BY display_name");
  json::StreamWriter out;
  out.begin_object();
  out.key("members").begin_array();
  while (st.step()) write_team_member(out, map_team_members_row(st), visible);
  out.end_array();
  // Sent beside the list so that a client knows the answer even when there are no members.
  out.key("pay_visible").value(visible);
  out.end_object();
  // The finished text is sent as it is, without building a JSON tree for the whole roster.
  return ok_text_reply(out.take());
}

// The guard comes before the module check and the body, so a caller who may not edit is told that
// first, whatever else is wrong. The guard also gives back the actor, who decides below whether
// the reply shows pay.
ApiReply handle_post_team_members(CoreState& core, std::optional<Json> body) {
  auto actor = check_team_roster_edit(core.db, body);
  require_module_on(core, "team-hiring");
  const Json& object = require_body_object(body);
  TeamMemberInput in = read_team_member_input(object);
  auto [name, designation, band] = validate_team_member(core.db, in);
  // id and created_at are left to the database, which is why the new row is read back for the
  // reply.
  core.db.execute(
      "INSERT INTO team_members (display_name, designation, band, salary_minor, currency, "
      "joined_date, designer_assignable, designs_count, user_id, status) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
      name, designation, band, in.salary_minor, in.currency, trim_joined_date(in.joined_date),
      in.designer_assignable, in.designs_count, in.user_id, in.status);
  // Must be taken before any other insert on this connection, since an audit row, for example,
  // would replace the value.
  int64_t id = core.db.last_insert_rowid();
  bool visible = can_view_team_pay(core, actor);
  auto created = get_team_member(core.db, id);
  if (!created) throw CoreError::internal("team member vanished after create");
  return ApiReply{201, team_member_to_json(*created, visible), {}};
}

ApiReply handle_put_team_members(CoreState& core, std::string_view id_text,
                                 std::optional<Json> body) {
  int64_t id = parse_path_id(id_text);
  auto actor = check_team_roster_edit(core.db, body);
  require_module_on(core, "team-hiring");
  const Json& object = require_body_object(body);
  TeamMemberInput in = read_team_member_input(object);
  // Loaded before validation: an unknown id stops here as not_found, and the stored pay is needed
  // for the next step.
  TeamMember stored = require_member(core.db, id);
  // A PUT carries the whole record, except that an absent salary or currency is kept.
  if (!object.contains("salary_minor")) in.salary_minor = stored.salary_minor;
  // The test is whether the key was sent, not what it holds. An editor whose replies leave pay out
  // can thus send the record back without wiping it.
  if (!object.contains("currency")) in.currency = stored.currency;
  // Runs after the stored values are filled in, so a kept salary is checked as well.
  auto [name, designation, band] = validate_team_member(core.db, in);
  core.db.execute(
      "UPDATE team_members SET display_name = ?1, designation = ?2, band = ?3, salary_minor = ?4, "
      "currency = ?5, joined_date = ?6, designer_assignable = ?7, designs_count = ?8, "
      "user_id = ?9, status = ?10 WHERE id = ?11",
      name, designation, band, in.salary_minor, in.currency, trim_joined_date(in.joined_date),
      in.designer_assignable, in.designs_count, in.user_id, in.status, id);
  return member_reply(core, id, actor, 200);
}

// Bands with the same sort_order, such as the default 0, fall back to order by name.
ApiReply handle_get_team_role_bands(CoreState& core) {
  db::Statement st = core.db.cached(
      "SELECT id, name, salary_minor, currency, sort_order FROM team_role_bands "
      "ORDER BY sort_order, name");
  Json bands = Json::array();
  while (st.step()) {
    Json band = Json::object();
    band["id"] = st.get_int64(0);
    band["name"] = st.get_text(1);
    band["salary_minor"] = st.get_int64(2);
    band["currency"] = opt_json(st.get_opt_text(3));
    band["sort_order"] = st.get_int64(4);
    bands.push_back(std::move(band));
  }
  Json out = Json::object();
  out["role_bands"] = std::move(bands);
  return ok_reply(std::move(out));
}

// Takes the same guard and module check as a roster edit; the actor is not needed afterwards, as
// the reply does not depend on the viewer.
ApiReply handle_post_team_role_bands(CoreState& core, std::optional<Json> body) {
  check_team_roster_edit(core.db, body);
  require_module_on(core, "team-hiring");
  const Json& object = require_body_object(body);
  std::string name_sent = require_text_field(object, "name");
  int64_t salary = require_int_field(object, "salary_minor");
  auto currency = string_member(object, "currency");
  int64_t sort_order = json::get_i64(object, "sort_order").value_or(0);
  if (salary < 0) throw CoreError::validation("a salary band's figure cannot be negative");
  check_money_bound("salary_minor", salary);
  std::string name(text::trim_unicode_ws(name_sent));
  // The name column is unique, so looking first turns a duplicate into a conflict with a readable
  // message instead of a failed insert. The trimmed name is compared, so " Senior " clashes with
  // "Senior".
  if (core.db.query_int64("SELECT count(*) FROM team_role_bands WHERE name = ?1", name) > 0) {
    throw CoreError::conflict("a salary band named " + text::quote_value(name) + " already exists");
  }
  core.db.execute(
      "INSERT INTO team_role_bands (name, salary_minor, currency, sort_order) "
      "VALUES (?1, ?2, ?3, ?4)",
      name, salary, currency, sort_order);
  Json out = Json::object();
  out["id"] = core.db.last_insert_rowid();
  out["name"] = name_sent;
  out["salary_minor"] = salary;
  out["currency"] = opt_json(currency);
  out["sort_order"] = sort_order;
  return ApiReply{201, std::move(out)};
}

// Lists the stored flag for each user, whatever the role. It is not the same as being able to see
// pay: a CEO may show false here, and a grant counts only for the role named in can_view_team_pay.
ApiReply handle_get_team_pay_grants(CoreState& core) {
  Json grants = Json::array();
  for (const auto& user : list_users(core.db)) {
    Json g = Json::object();
    g["user_id"] = user.id;
    g["username"] = user.username;
    g["role"] = user.role;
    g["pay_visible"] = read_pay_visibility_grant(core.db, user.id);
    grants.push_back(std::move(g));
  }
  Json out = Json::object();
  out["grants"] = std::move(grants);
  return ok_reply(std::move(out));
}

// Checks the shape of the request and that the actor exists; whether that actor is the CEO is
// decided in set_pay_visibility_grant, which also looks up the target user.
ApiReply handle_put_team_pay_grants(CoreState& core, std::string_view id_text,
                                    std::optional<Json> body) {
  int64_t id = parse_path_id(id_text);
  const Json& object = require_body_object(body);
  auto actor_id = json::get_i64(object, "actor_id");
  if (!actor_id) {
    throw validation_refusal("field 'actor_id' is required: only the CEO can grant pay visibility");
  }
  auto actor = get_user(core.db, *actor_id);
  if (!actor) throw CoreError::not_found("user", *actor_id);
  require_module_on(core, "team-hiring");
  auto visible_it = object.find("visible");
  // Must be a real true or false. Unlike designer_assignable, a missing or other value is refused
  // and not read as false, so a malformed request cannot revoke a grant.
  if (visible_it == object.end() || !visible_it->is_boolean()) {
    throw validation_refusal("missing or non-boolean field: visible");
  }
  bool visible = visible_it->get<bool>();
  set_pay_visibility_grant(core.db, *actor, id, visible);
  Json out = Json::object();
  out["user_id"] = id;
  out["pay_visible"] = visible;
  return ok_reply(std::move(out));
}

}  // namespace loomaris::people
