/*
 * Maps rows of the users table to User records and to JSON through one field list, and holds the
 * fixed role names that role input is matched against. The readers build their SELECT from that
 * list and read rows back through it, so columns, row order and JSON keys come from one place. The
 * role functions share one static list, which serves both the matching and the wording of
 * messages.
 */
#include "people/user.hpp"

#include "db/record_table.hpp"
#include "text/unicode.hpp"

namespace loomaris::people {

namespace {

// The users table; the password hash is a column only, never shown.
struct UserTable {
  using Record = User;
  static constexpr std::string_view table = "users";
  // A field added here reaches the SELECT, the row reader and the JSON together; one that must not
  // be shown needs stored_only.
  static constexpr auto fields = std::tuple{
      db::field("id", &User::id),
      db::field("username", &User::username),
      db::field("role", &User::role),
      db::field("password_hash", &User::password_hash).stored_only(),
      db::field("must_change", &User::must_change),
      db::field("disabled", &User::disabled),
      db::field("is_ceo", &User::is_ceo),
      db::field("created_at", &User::created_at),
  };
};

}  // namespace

const std::vector<std::string>& role_names() {
  static const std::vector<std::string> names = {
      "CEO",      "Project Manager",   "Designer",   "Pattern Master", "Merchandiser",
      "Marketer", "Warehouse Manager", "Accountant", "Showroom Staff", "Viewer"};
  return names;
}

std::string role_list_text() {
  std::string out;
  for (const auto& name : role_names()) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// Returns the spelling held in role_names, not the text sent, so callers can compare roles with
// ==.
std::optional<std::string> parse_role(std::string_view text) {
  std::string_view trimmed = text::trim_unicode_ws(text);
  if (text::ascii_iequals(trimmed, "pm")) return std::string("Project Manager");
  for (const auto& name : role_names()) {
    if (text::ascii_iequals(trimmed, name)) return name;
  }
  return std::nullopt;
}

void write_user(json::StreamWriter& out, const User& user) {
  db::write_json<UserTable>(out, user);
}

Json user_to_json(const User& user) {
  return db::to_json<UserTable>(user);
}

std::optional<User> get_user(db::Connection& db, int64_t id) {
  static const std::string sql = db::select_from<UserTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<UserTable>, id);
}

std::optional<User> get_user_by_username(db::Connection& db, std::string_view username) {
  static const std::string sql = db::select_from<UserTable>() + " WHERE username = ?1";
  return db.query_row(sql, db::read_row<UserTable>, username);
}

std::vector<User> list_users(db::Connection& db) {
  static const std::string sql = db::select_from<UserTable>() + " ORDER BY id";
  return db.query_rows(sql, db::read_row<UserTable>);
}

int64_t count_ceo_accounts(db::Connection& db) {
  // Counts by the is_ceo flag, not the role text; disabled accounts count too.
  return db.query_int64("SELECT count(*) FROM users WHERE is_ceo = 1");
}

}  // namespace loomaris::people
